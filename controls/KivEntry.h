// Bound controls that enter one value of a selector's object: a check box for a Boolean path, a
// memo for a multi-line text and a date edit for a date. Each writes through the property text of
// the path, as the bound edit does: the write, then a pass from the top. A text that does not
// convert goes to the application's error handler; the object keeps its value and the control
// what was entered. A read-only path, or no object, writes nothing, and the pass shows the value.
#pragma once

#include "binding/Kiv.h"
#include "controls/KivBinding.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Memo.h"

// The property a path ends in and the object that holds it, or null when the path does not
// resolve on Obj (no object on the way, a name that is no property).
PPropInfo ResolvePropertyPath(TPersistent* Obj, const String& Path, TPersistent** Holder = nullptr);
// Whether writing Path on Obj would change anything: the path resolves to a property with a writer.
bool PathWritable(TPersistent* Obj, const String& Path);

// --- TKivCheckBox -------------------------------------------------------------------------------
// Checked when the path reads "True", unchecked otherwise; a click writes "True" or "False".
class TKivCheckBox : public TCustomCheckBox {
  KIV_CLASS(TKivCheckBox, TCustomCheckBox)
 public:
  explicit TKivCheckBox(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  // The link's callback: the box shows the value (no write-back).
  void DataChange(TObject* Sender);
  void Loaded() override;
  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }

 protected:
  // Raises OnClick, then writes the new state through the link.
  void Click() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKivBinding FBinding;
  bool FQuiet = false;  // the state changes without being written back
};

// --- TKivMemo -----------------------------------------------------------------------------------
// A memo bound like the edit: every change of its text is written back, line ends as stored.
class TKivMemo : public TCustomMemo {
  KIV_CLASS(TKivMemo, TCustomMemo)
 public:
  explicit TKivMemo(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  // The link's text when there is an object; the control's name in design state; else empty.
  String GetDisplayText();
  void DataChange(TObject* Sender);
  void Loaded() override;
  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }

 protected:
  void Change() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKivBinding FBinding;
  bool FQuiet = false;
};

// --- TKivDateEdit -------------------------------------------------------------------------------
// A date path shown and typed in the locale's short date form, with the calendar. An entered date
// is written as the number of days a date property takes (as its date text into a text property);
// a text that is no date is the conversion error, and the value stays.
class TKivDateEdit : public TCustomDateEdit {
  KIV_CLASS(TKivDateEdit, TCustomDateEdit)
 public:
  explicit TKivDateEdit(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  void DataChange(TObject* Sender);
  void Loaded() override;
  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }

 protected:
  // The date entered: written through the link.
  void DateChange() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TKivBinding FBinding;
};

// Start and stop of the unit.
namespace KivEntry {
void Initialize();
void Finalize();
}  // namespace KivEntry
