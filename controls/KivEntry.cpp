// The bound check box, memo and date edit.
#include "controls/KivEntry.h"

#include "controls/ControlsInternal.h"

using KivControlsImpl::TFlagScope;

namespace {
// Writes Text through the binding's link; a text that does not convert is told and the pass does
// not run. A path without writer takes nothing; the pass still runs and shows the value again.
void WriteBack(TComponent* Control, const TKivBinding& Binding, const String& Text) {
  // A binding that has no property link ends the call here: nothing is written and no error is
  // told.
  TPropertyDataViewLink* Link = Binding.PropertyLink();
  if (!Link) return;
  TDataObject* Obj = Binding.SelectorData();
  // An unresolved path counts as one without writer, so it ends here too. With no object the test
  // is skipped and the text still goes to SetDisplayText.
  if (Obj && !PathWritable(Obj, Link->GetPropertyName())) return Link->Modified();
  try {
    Link->SetDisplayText(Text);
  } catch (const Exception&) {
    // Handled here so that the exception does not leave Click, Change or DateChange; the control's
    // text or state is not touched, so what was entered stays visible.
    Application->HandleException(Control);
  }
}
}  // namespace

// Takes one name off the path per turn. For "Owner.Name" the first turn finds the dot at 5, looks
// up "Owner" and steps into the object it holds; the second turn has "Name" with no dot and
// returns that property. Holder is set only on success, so a caller must not read it after a null
// result. A null Obj, an empty path or a trailing dot ends in null.
PPropInfo ResolvePropertyPath(TPersistent* Obj, const String& Path, TPersistent** Holder) {
  String Rest = Path;
  while (Obj && !Rest.empty()) {
    size_t Dot = Rest.find('.');
    PPropInfo Prop = GetPropInfo(Obj, std::string_view(Rest).substr(0, Dot));
    if (!Prop) return nullptr;
    if (Dot == String::npos) {
      if (Holder) *Holder = Obj;
      return Prop;
    }
    // Checked before the value is read as an object: a name followed by a dot must be of class
    // kind.
    if (PropKind(Prop) != tkClass) return nullptr;
    // A null here, from an empty reference or an object that is no TPersistent, ends the loop, and
    // the path counts as unresolved.
    Obj = DynCast<TPersistent>(GetObjectProp(Obj, Prop));
    Rest = Rest.substr(Dot + 1);
  }
  return nullptr;
}

// Only the last property needs a writer; the object properties on the way are just read.
bool PathWritable(TPersistent* Obj, const String& Path) {
  PPropInfo Prop = ResolvePropertyPath(Obj, Path);
  return Prop && Prop->HasWriter;
}

// --- TKivCheckBox -------------------------------------------------------------------------------
TClass TKivCheckBox::StaticClass() {
  // Built once, at the first call. Later calls return the same address, so Finalize unregisters
  // the very classes that Initialize registered.
  static const TClassInfo Info =
      TClassBuilder<TKivCheckBox>()
          .Publish({"Alignment", "AllowGrayed", "Caption", "Color", "Ctl3D"})
          .Property("DataSelector", &TKivCheckBox::DataSelector, &TKivCheckBox::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentCtl3D", "ParentFont",
                    "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &TKivCheckBox::PropertyName, &TKivCheckBox::SetPropertyName)
          .Publish({"ShowHint", "TabOrder", "TabStop", "Visible", "OnClick", "OnDragDrop", "OnDragOver",
                    "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                    "OnMouseMove", "OnMouseUp", "OnStartDrag"})
          .Build();
  return &Info;
}

TKivCheckBox::TKivCheckBox(TComponent* AOwner)
    : TCustomCheckBox(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivCheckBox::DataChange)) {}

void TKivCheckBox::Destroy() {
  // Let go before the inherited Destroy, because the binding's callback, DataChange, works on the
  // inherited part of the control.
  FBinding.Release();
  TCustomCheckBox::Destroy();
}

void TKivCheckBox::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  // Handed over at each pass, since the selector may have moved to another object since the last
  // one.
  FBinding.Watch(FBinding.SelectorData());
  bool HasObject = false;
  String Text = FBinding.PropertyLink()->GetDisplayText(HasObject);
  // Click returns early while this flag is set; without it, showing a value could write it back to
  // the object.
  TFlagScope Quiet(this, FQuiet);
  // A value that is neither (another kind of property) shows grayed where grayed is allowed.
  SetState(Text == "True"                  ? cbChecked
           : Text == "False" || !HasObject ? cbUnchecked
           : AllowGrayed()                 ? cbGrayed
                                           : cbUnchecked);
}

void TKivCheckBox::Loaded() {
  TCustomCheckBox::Loaded();
  // Only a form being designed shows its value at once; otherwise the box waits for the link to
  // call DataChange.
  if (InState(csDesigning)) DataChange(this);
}

void TKivCheckBox::Click() {
  // The inherited Click may run a handler that frees the box, so Gone is tested before any member
  // is read.
  TControlWatch Call(this);
  TCustomCheckBox::Click();
  if (Call.Gone() || !FBinding.Bound() || FQuiet || State() == cbGrayed) return;
  // Read after the handler has run, so a state it changed is the one written. Grayed has no
  // Boolean text and was turned away above.
  WriteBack(this, FBinding, Checked() ? "True" : "False");
}

void TKivCheckBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomCheckBox::Notification(AComponent, Operation);
  if (FBinding.Removed(AComponent, Operation)) {
    // Clearing the box after its object has gone is not an entry, so the flag keeps it from being
    // written.
    TFlagScope Quiet(this, FQuiet);
    SetState(cbUnchecked);
  }
}

// --- TKivMemo -----------------------------------------------------------------------------------
TClass TKivMemo::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivMemo>()
          .Publish({"Align", "Alignment", "BorderStyle", "Color", "Ctl3D"})
          .Property("DataSelector", &TKivMemo::DataSelector, &TKivMemo::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "ImeMode", "ImeName", "MaxLength",
                    "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &TKivMemo::PropertyName, &TKivMemo::SetPropertyName)
          .Publish({"ReadOnly",    "ScrollBars", "ShowHint",    "TabOrder",    "TabStop",   "Visible",
                    "WantReturns", "WantTabs",   "WordWrap",    "OnChange",    "OnClick",   "OnDblClick",
                    "OnDragDrop",  "OnDragOver", "OnEndDrag",   "OnEnter",     "OnExit",    "OnKeyDown",
                    "OnKeyPress",  "OnKeyUp",    "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"})
          .Build();
  return &Info;
}

TKivMemo::TKivMemo(TComponent* AOwner)
    : TCustomMemo(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivMemo::DataChange)) {}

void TKivMemo::Destroy() {
  FBinding.Release();
  TCustomMemo::Destroy();
}

String TKivMemo::GetDisplayText() {
  return FBinding.DisplayText();
}

void TKivMemo::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  FBinding.Watch(FBinding.SelectorData());
  TFlagScope Quiet(this, FQuiet);  // the value read back needs no writing
  SetText(GetDisplayText());
}

void TKivMemo::Loaded() {
  TCustomMemo::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivMemo::Change() {
  TControlWatch Call(this);
  TCustomMemo::Change();
  if (Call.Gone() || !FBinding.Bound() || FQuiet) return;
  // The whole text is written at each change. The pass that follows comes back to DataChange,
  // where FQuiet keeps SetText from starting another write.
  WriteBack(this, FBinding, Text());
}

void TKivMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMemo::Notification(AComponent, Operation);
  if (FBinding.Removed(AComponent, Operation)) {
    TFlagScope Quiet(this, FQuiet);
    // The old object's text is replaced by what the binding shows without an object, again under
    // the flag.
    SetText(FBinding.NoObjectText());
  }
}

// --- TKivDateEdit -------------------------------------------------------------------------------
TClass TKivDateEdit::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivDateEdit>()
          .Publish({"AutoSelect", "AutoSize", "BorderStyle", "Color", "Ctl3D"})
          .Property("DataSelector", &TKivDateEdit::DataSelector, &TKivDateEdit::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "ImeMode", "ImeName", "ParentColor",
                    "ParentCtl3D", "ParentFont", "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &TKivDateEdit::PropertyName, &TKivDateEdit::SetPropertyName)
          .Publish({"ReadOnly",    "ShowHint",     "TabOrder",   "TabStop",    "Visible",    "OnChange",
                    "OnClick",     "OnDateChange", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                    "OnEnter",     "OnExit",       "OnKeyDown",  "OnKeyPress", "OnKeyUp",    "OnMouseDown",
                    "OnMouseMove", "OnMouseUp",    "OnStartDrag"})
          .Build();
  return &Info;
}

TKivDateEdit::TKivDateEdit(TComponent* AOwner)
    : TCustomDateEdit(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivDateEdit::DataChange)) {
  // An emptied box is no date to write: it is refused as any text that is none.
  SetAllowEmpty(false);
}

void TKivDateEdit::Destroy() {
  FBinding.Release();
  TCustomDateEdit::Destroy();
}

void TKivDateEdit::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  FBinding.Watch(FBinding.SelectorData());
  bool HasObject = false;
  String Text = FBinding.PropertyLink()->GetDisplayText(HasObject);
  TDateTime D;
  // Without an object the text is not parsed, even if it would read as a date. D is used only when
  // the conversion succeeded.
  if (HasObject && TryStrToDate(Text, D)) {
    SetDate(D);
  } else {
    TControlWatch Call(this);
    ClearDate();  // OnChange, whose handler may free the box
    // Set after ClearDate, which would otherwise wipe it. An object whose text is no date just
    // leaves the box empty.
    if (!HasObject && !Call.Gone()) SetText(FBinding.NoObjectText());
  }
}

void TKivDateEdit::Loaded() {
  TCustomDateEdit::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivDateEdit::DateChange() {
  TControlWatch Call(this);
  TCustomDateEdit::DateChange();
  // The inherited call may have freed the box, so this test comes before the binding is used.
  if (Call.Gone() || !FBinding.Bound()) return;
  TDataObject* Obj = FBinding.SelectorData();
  // A date property takes the number of days; a text property the date as it is shown.
  PPropInfo Prop = ResolvePropertyPath(Obj, PropertyName());
  // With no object or an unresolved path Prop is null, and the date goes out as text. The test is
  // by kind, so any floating-point property gets the number: day 45000 is written as "45000".
  bool Number = Prop && PropKind(Prop) == tkFloat;
  WriteBack(this, FBinding, Number ? FloatToStr(Date().Value) : DateToStr(Date()));
}

void TKivDateEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDateEdit::Notification(AComponent, Operation);
  if (FBinding.Removed(AComponent, Operation)) {
    // Kept as the last step, because the OnChange handler may free the box.
    ClearDate();
  }
}

// --- The unit -----------------------------------------------------------------------------------
namespace KivEntry {
namespace {
// Initialize and Finalize both take their classes from this list, so a class added here is
// registered and unregistered alike.
std::vector<TClass> Classes() {
  return {TKivCheckBox::StaticClass(), TKivMemo::StaticClass(), TKivDateEdit::StaticClass()};
}
}  // namespace
void Initialize() {
  RegisterUnitClasses(Classes());
}
void Finalize() {
  for (TClass C : Classes()) UnRegisterClass(C);
}
}  // namespace KivEntry
