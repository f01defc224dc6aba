// The bound look-up: the referred object's text in the box, the candidates collected every time
// the list opens, and the choice written through the reference's path.
#include "controls/KivLookup.h"

#include "controls/KivEntry.h"

namespace {
// Whether Obj is still Owner or below it, compared by address only: nothing is read from Obj
// before it is known to be alive.
bool StillBelow(const TComponent* Owner, const TObject* Obj, int Depth) {
  for (int32_t I = 0, N = Owner->GetComponentCount(); I < N; ++I) {
    const TComponent* C = Owner->ComponentAt(I);
    if (C == Obj) return true;
    if (Depth > 0 && StillBelow(C, Obj, Depth - 1)) return true;
  }
  return false;
}
}  // namespace

TClass TKivLookup::StaticClass() {
  using L = TKivLookup;
  static const TClassInfo Info =
      TClassBuilder<L>()
          .Publish({"Color", "Ctl3D"})
          .Property("DataSelector", &L::DataSelector, &L::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "DropDownCount", "Enabled", "Font", "ImeMode", "ImeName"})
          .Property("KeyField", &L::KeyField, &L::SetKeyField)
          .Property("ListAllLevels", &L::ListAllLevels, &L::SetListAllLevels)
          .Default(0)
          .Property("ListField", &L::ListField, &L::SetListField)
          .Property("ListSelector", &L::ListSelector, &L::SetListSelector)
          .Publish({"ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &L::PropertyName, &L::SetPropertyName)
          .Publish({"ReadOnly", "ShowHint"})
          .Property("ShowKeyField", &L::ShowKeyField, &L::SetShowKeyField)
          .Default(0)
          .Publish({"TabOrder", "TabStop", "Visible", "OnChange"})
          .Property("OnChooseObject", &L::OnChooseObject)
          .Publish({"OnClick", "OnCloseUp", "OnDblClick", "OnDragDrop", "OnDragOver", "OnDropDown",
                    "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnSelect",
                    "OnStartDrag"})
          .Build();
  return &Info;
}

TKivLookup::TKivLookup(TComponent* AOwner)
    : TCustomComboBox(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivLookup::DataChange)),
      FListBinding(this, new TDataViewLink(this)) {}  // holds the list's selector; no callback

void TKivLookup::Destroy() {
  FListBinding.Release();
  FBinding.Release();
  TCustomComboBox::Destroy();
}

void TKivLookup::SetListField(const String& Value) {
  if (FListField == Value) return;
  FListField = Value;
  if (!InState(csLoading)) DataChange(this);
}

TDataObject* TKivLookup::ReferredObject() {
  TDataObject* Obj = FBinding.SelectorData();
  PPropInfo Prop = ResolvePropertyPath(Obj, PropertyName());
  if (!Prop || PropKind(Prop) != tkClass) return nullptr;
  TPersistent* Holder = nullptr;
  ResolvePropertyPath(Obj, PropertyName(), &Holder);
  return DynCast<TDataObject>(GetObjectProp(Holder, Prop));
}

String TKivLookup::ObjectText(TDataObject* Obj) {
  if (!Obj) return String();
  return FListField.empty() ? Obj->Name() : GetPropertyText(Obj, FListField);
}

void TKivLookup::ShowValue() {
  String Text = FBinding.SelectorData() ? ObjectText(ReferredObject()) : FBinding.NoObjectText();
  SetItemIndex(-1);
  SetText(Text);
}

void TKivLookup::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  TControlWatch Call(this);
  FBinding.Watch(FBinding.SelectorData());
  ShowValue();
  if (Call.Gone()) return;
  if (DroppedDown()) SetDroppedDown(false);
}

void TKivLookup::Loaded() {
  TCustomComboBox::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

// The filter may free the box, the list's selector or its owner: false then, and collecting stops.
bool TKivLookup::AddCandidates(TDataObject* Owner, TCustomDataSelector* Selector, int Depth) {
  TControlWatch Call(this);
  TDataObject* Top = FListBinding.Shown();
  for (int32_t I = 0; I < Owner->GetDataCount(); ++I) {
    auto* Obj = DynCast<TDataObject>(Owner->ComponentAt(I));
    if (!Obj) continue;
    // Below the first level the selector's filter decides alone.
    bool Accept = Depth == 0 ? Selector->SelectItem(Obj) : true;
    if (Call.Gone() || ListSelector() != Selector || FListBinding.Shown() != Top) return false;
    if (Depth > 0 && Selector->OnFilterItem && !Selector->InState(csDesigning)) {
      Selector->OnFilterItem(Selector, Obj, Accept);
      if (Call.Gone() || ListSelector() != Selector || FListBinding.Shown() != Top) return false;
    }
    if (Accept) {
      String Key = FKeyField.empty() ? String() : GetPropertyText(Obj, FKeyField);
      String Text = ObjectText(Obj);
      AddItem(FShowKeyField && !Key.empty() ? Key + " " + Text : Text, Obj, Key);
    }
    if (FListAllLevels && !AddCandidates(Obj, Selector, Depth + 1)) return false;
  }
  return true;
}

void TKivLookup::FillCandidates() {
  TControlWatch Call(this);
  ClearItems();
  TCustomDataSelector* Selector = ListSelector();
  TDataObject* Owner = FListBinding.Watch(Selector ? Selector->Data() : nullptr);
  if (!Owner) return;
  if (!AddCandidates(Owner, Selector, 0) || Call.Gone()) return;
  TDataObject* Current = ReferredObject();
  for (int32_t I = 0; I < ItemCount(); ++I)
    if (ItemObject(I) == Current) MarkItem(I);
}

TDataObject* TKivLookup::Candidate(int32_t Index) {
  if (Index < 0 || Index >= ItemCount() || !FListBinding.Shown()) return nullptr;
  TObject* Obj = ItemObject(Index);
  return StillBelow(FListBinding.Shown(), Obj, FListAllLevels ? 1 << 20 : 0) ? static_cast<TDataObject*>(Obj)
                                                                             : nullptr;
}

void TKivLookup::DropDown() {
  TControlWatch Call(this);
  FillCandidates();
  if (Call.Gone()) return;
  TCustomComboBox::DropDown();
}

void TKivLookup::Select() {
  TControlWatch Call(this);
  TCustomComboBox::Select();
  if (Call.Gone()) return;
  if (TDataObject* Obj = Candidate(ItemIndex())) {
    ChooseObject(Obj);
  } else if (!Call.Gone()) {
    ShowValue();  // the candidate went meanwhile: nothing chosen
  }
}

void TKivLookup::SetHost(TLookupHost* Value) {
  FHost = Value;
  SetWantTabs(Value != nullptr);
}

void TKivLookup::ChooseObject(TDataObject* Chosen) {
  TControlWatch Call(this);
  TDataObject* Target = FBinding.SelectorData();
  if (!Target && Chosen && FHost) {
    Target = FHost->LookupTarget(this);  // may free this box; its pass shows the new object
    if (Call.Gone()) return;
    if (Target != FBinding.SelectorData()) Target = nullptr;  // the object must be the one shown
  }
  if (!Target || !Chosen) return ShowValue();
  try {
    if (OnChooseObject) {
      OnChooseObject(this, Target, Chosen);
    } else {
      TPersistent* Holder = nullptr;
      PPropInfo Prop = ResolvePropertyPath(Target, PropertyName(), &Holder);
      TClass Declared = Prop && PropKind(Prop) == tkClass ? Prop->PropType->ClassType() : nullptr;
      if (Declared && Prop->HasWriter && Chosen->InheritsFrom(Declared)) {
        // Through the property text where the name finds the object, as a stored reference does;
        // else the reference is set as such, since the text would find none and clear it.
        auto* Comp = DynCast<TComponent>(Holder);
        TComponent* Owner = Comp ? Comp->Owner() : nullptr;
        if (Owner && !Chosen->Name().empty() && Owner->FindComponent(Chosen->Name()) == Chosen)
          SetPropertyText(Target, PropertyName(), Chosen->Name());
        else
          SetObjectProp(Holder, Prop, Chosen);
      }
    }
  } catch (const Exception&) {
    if (Call.Gone()) throw;
    Application->HandleException(this);
  }
  if (Call.Gone() || !FBinding.Bound()) return;
  FBinding.Link()->Modified();  // a pass from the top, this box included
}

void TKivLookup::DoExit() {
  TControlWatch Call(this);
  TCustomComboBox::DoExit();
  if (!Call.Gone() && FBinding.Bound()) ShowValue();  // typed and left: the value stays
  if (!Call.Gone() && FHost) FHost->LookupDone(this, 0, {});
}

void TKivLookup::KeyDown(uint16_t& Key, TShiftState Shift) {
  bool WasDropped = DroppedDown();
  uint16_t Pressed = Key;
  TControlWatch Call(this);
  if (FHost && Key == VK_TAB && WasDropped && ListIndex() >= 0 &&
      ListIndex() < int32_t(ShownItems().size())) {
    // Tab out of a narrowed list takes the entry marked, as Enter does.
    ChooseItem(ShownItems()[size_t(ListIndex())]);
    if (Call.Gone()) return;
    WasDropped = false;
  }
  TCustomComboBox::KeyDown(Key, Shift);
  if (Call.Gone()) return;
  if (FHost && (Pressed == VK_RETURN || Pressed == VK_TAB || (Pressed == VK_ESCAPE && !WasDropped))) {
    Key = 0;
    if (Pressed == VK_ESCAPE) ShowValue();
    if (!Call.Gone() && FHost) FHost->LookupDone(this, Pressed, Shift);
    return;
  }
  // Enter that chose nothing, and Escape with the list closed, give back the value's text.
  if ((Pressed == VK_RETURN && WasDropped) || (Key == VK_ESCAPE && !WasDropped)) {
    if (Key == VK_ESCAPE) Key = 0;
    ShowValue();
  }
}

void TKivLookup::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  bool ListGone = FListBinding.Removed(AComponent, Operation);
  if (FBinding.Removed(AComponent, Operation)) SetText(FBinding.NoObjectText());
  if (ListGone) {
    // The candidates' owner goes, and they with it.
    SetDroppedDown(false);
    ClearItems();
  }
}

// --- The unit -----------------------------------------------------------------------------------
namespace KivLookup {
void Initialize() {
  const TClass Classes[] = {TKivLookup::StaticClass()};
  RegisterUnitClasses(Classes);
}
void Finalize() {
  UnRegisterClass(TKivLookup::StaticClass());
}
}  // namespace KivLookup
