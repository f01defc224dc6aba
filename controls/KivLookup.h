// The bound look-up: a combo box for a reference. The box shows the text of ListField of the object
// the reference (PropertyName of DataSelector's object) holds; its list holds the candidates, the
// objects below ListSelector's object that the selector accepts (its children, or every level below
// with ListAllLevels), each shown by ListField and found by typing its ListField or KeyField.
// Choosing one writes the reference and runs a pass, or, where the model must make the change
// itself (a journal line changes account by moving to another owner), raises OnChooseObject in
// place of the write. Typing narrows the list; leaving it without a choice keeps the value.
#pragma once

#include "binding/Kiv.h"
#include "controls/KivBinding.h"
#include "platform/ui/ComboBox.h"

// Sender, the object whose reference is being chosen, the chosen candidate.
using TChooseObjectEvent = TEvent<TObject*, TDataObject* /*Target*/, TDataObject* /*Chosen*/>;

class TKivLookup;

// What a look-up that edits a cell in place (a grid placed it over the cell) reports back.
class TLookupHost {
 public:
  // The object to write a choice into when the look-up's selector holds none (a grid's new row):
  // made now, or null for none.
  virtual TDataObject* LookupTarget(TKivLookup* Lookup) = 0;
  // The look-up is done: Key is Enter, Tab or Escape with Shift, 0 when the focus left it.
  virtual void LookupDone(TKivLookup* Lookup, uint16_t Key, TShiftState Shift) = 0;

 protected:
  ~TLookupHost() = default;
};

class TKivLookup : public TCustomComboBox {
  KIV_CLASS(TKivLookup, TCustomComboBox)
 public:
  explicit TKivLookup(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  // The path of the reference on DataSelector's object.
  String PropertyName() const { return FBinding.PropertyName(); }
  void SetPropertyName(const String& Value) { FBinding.SetPropertyName(Value); }
  TCustomDataSelector* ListSelector() const { return FListBinding.Selector(); }
  void SetListSelector(TCustomDataSelector* Value) { FListBinding.SetSelector(Value); }
  // The path that shows a candidate (and the referred object); empty: its name.
  const String& ListField() const { return FListField; }
  void SetListField(const String& Value);
  // A second path typing finds a candidate by (an account's code).
  const String& KeyField() const { return FKeyField; }
  void SetKeyField(const String& Value) { FKeyField = Value; }
  bool ListAllLevels() const { return FListAllLevels; }
  void SetListAllLevels(bool Value) { FListAllLevels = Value; }
  // The list shows each candidate's KeyField before its ListField ("101 現金"), so that the key
  // it is found by is seen; the box shows ListField.
  bool ShowKeyField() const { return FShowKeyField; }
  void SetShowKeyField(bool Value) { FShowKeyField = Value; }

  // The object the reference holds now, or null.
  TDataObject* ReferredObject();
  // The text shown for an object: ListField's text, or its name.
  String ObjectText(TDataObject* Obj);
  // Fills the list with the candidates now (the drop-down does it each time it opens).
  void FillCandidates();
  // The candidate of a list entry, or null when it has been freed since the list was filled.
  TDataObject* Candidate(int32_t Index);
  // Chooses Obj as the user would: writes the reference (or raises OnChooseObject), then a pass.
  void ChooseObject(TDataObject* Obj);

  // The link's callback: the box shows the referred object's text.
  void DataChange(TObject* Sender);
  void Loaded() override;
  TPropertyDataViewLink* DataLink() const { return FBinding.PropertyLink(); }

  // While it edits a cell in place: its host, which Enter, Tab and Escape (with the list closed)
  // and the focus leaving are told to. Null: a control of its own.
  TLookupHost* Host() const { return FHost; }
  void SetHost(TLookupHost* Value);

  TChooseObjectEvent OnChooseObject;

 protected:
  void DropDown() override;
  void Select() override;
  void DoExit() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool AddCandidates(TDataObject* Owner, TCustomDataSelector* Selector, int Depth);
  void ShowValue();
  TKivBinding FBinding;      // the object shown is DataSelector's
  TKivBinding FListBinding;  // the object shown is the one the candidates were collected under
  String FListField = "DataName";
  String FKeyField;
  bool FListAllLevels = false;
  bool FShowKeyField = false;
  TLookupHost* FHost = nullptr;
};

// Start and stop of the unit.
namespace KivLookup {
void Initialize();
void Finalize();
}  // namespace KivLookup
