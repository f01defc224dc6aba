// Bound controls that show one property of a selector's current object: a read-only text, an edit
// box that writes what is typed back into the object, and a tree of the objects below a
// selector's object. Each owns the view link through which it follows its selector; none keeps a
// copy of the data between passes.
//
// A control watches the object it shows (and the tree the objects of its nodes through their
// owners), so that an object freed without a pass empties the control at once: nothing here reads
// a freed object, whatever is freed first.
#pragma once

#include "binding/Kiv.h"
#include "platform/ui/BasicControls.h"

// --- TKivText ----------------------------------------------------------------------------------
// A label whose caption is the text of PropertyName of DataSelector's object. An ampersand in the
// data shows as itself, and the label keeps the size it was given unless AutoSize is set.
class TKivText : public TCustomLabel {
  KIV_CLASS(TKivText, TCustomLabel)
 public:
  explicit TKivText(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FDataLink ? FDataLink->Selector() : nullptr; }
  void SetDataSelector(TCustomDataSelector* Value);
  String PropertyName() const { return FDataLink ? FDataLink->GetPropertyName() : String(); }
  void SetPropertyName(const String& Value);
  // The link's text when there is an object; otherwise the control's name in design state and
  // the empty text at run time.
  String GetDisplayText();
  // The link's callback: the caption becomes GetDisplayText.
  void DataChange(TObject* Sender);
  void Loaded() override;
  // Without an object the name is the text in design state: a rename shows at once.
  void SetName(const String& NewName) override;

  TPropertyDataViewLink* DataLink() const { return FDataLink; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPropertyDataViewLink* FDataLink = nullptr;
  TDataObject* FShown = nullptr;  // watched
};

// --- TKivEdit ----------------------------------------------------------------------------------
// An edit box bound like TKivText; every change of its text, typed or set by a pass, is written
// back through the link, which then runs a pass over the whole selector tree. A text that does not
// convert into the property's type goes to the application's error handler: the edit keeps what
// was typed, the object its value, and no pass runs.
class TKivEdit : public TCustomEdit {
  KIV_CLASS(TKivEdit, TCustomEdit)
 public:
  explicit TKivEdit(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FDataLink ? FDataLink->Selector() : nullptr; }
  void SetDataSelector(TCustomDataSelector* Value);
  String PropertyName() const { return FDataLink ? FDataLink->GetPropertyName() : String(); }
  void SetPropertyName(const String& Value);
  String GetDisplayText();
  // The link's callback: the text becomes GetDisplayText (a different text is a change, and is
  // written back).
  void DataChange(TObject* Sender);
  void Loaded() override;
  void SetName(const String& NewName) override;

  TPropertyDataViewLink* DataLink() const { return FDataLink; }

 protected:
  // Raises OnChange, then hands the whole text to the link.
  void Change() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPropertyDataViewLink* FDataLink = nullptr;
  TDataObject* FShown = nullptr;  // watched
  bool FQuiet = false;            // the text changes without being written back
};

// Start and stop of the unit: its classes are registered so stored forms can name them.
namespace KivCtrls {
void Initialize();
void Finalize();
}  // namespace KivCtrls

// The units of KivControls, in the order they start.
inline constexpr TUnit KivControlsUnits[] = {{"KivCtrls", KivCtrls::Initialize, KivCtrls::Finalize}};
