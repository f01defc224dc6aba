// The bound text and edit: one property of a selector's object as a caption or an edit text,
// read again on every pass, and the edit's write-back at every change of its text.
#include "controls/KivCtrls.h"

#include "controls/ControlsInternal.h"

using namespace KivControlsImpl;

namespace {
// What a control shows without an object: its own name while it is designed, else nothing.
String NoObjectText(const TComponent* Control) {
  return Control->InState(csDesigning) ? Control->Name() : String();
}

String LinkText(TPropertyDataViewLink* Link, const TComponent* Control) {
  bool HasObject = false;
  String Text = Link->GetDisplayText(HasObject);
  return HasObject ? Text : NoObjectText(Control);
}

TDataObject* SelectorData(TDataViewLink* Link) {
  return Link && Link->Selector() ? Link->Selector()->Data() : nullptr;
}
}  // namespace

// --- TKivText ----------------------------------------------------------------------------------
TClass TKivText::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivText>()
          .Publish({"Align", "Alignment"})
          .Property("AutoSize", &TKivText::AutoSize, &TKivText::SetAutoSize)
          .Default(0)
          .Publish({"Color"})
          .Property("DataSelector", &TKivText::DataSelector, &TKivText::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont",
                    "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &TKivText::PropertyName, &TKivText::SetPropertyName)
          .Publish({"Transparent", "ShowHint", "Visible", "WordWrap", "OnClick", "OnDblClick", "OnDragDrop",
                    "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"})
          .Build();
  return &Info;
}

TKivText::TKivText(TComponent* AOwner) : TCustomLabel(AOwner) {
  // Drawing needs nothing but the caption; the data's ampersands are text, not accelerators.
  // The caption is the data's: it follows a rename only while there is no object (SetName).
  SetControlStyle(TControlStyle(ControlStyle()).Include(csReplicatable).Exclude(csSetCaption));
  SetAutoSize(false);
  SetShowAccelChar(false);
  FDataLink = new TPropertyDataViewLink(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TKivText::DataChange);
}

void TKivText::Destroy() {
  ControlGone(this);
  TPropertyDataViewLink* Link = FDataLink;
  FDataLink = nullptr;  // notifications during the rest of the teardown find no link
  Link->Destroy();
  Watch(this, FShown, nullptr);
  TCustomLabel::Destroy();
}

void TKivText::SetDataSelector(TCustomDataSelector* Value) {
  FDataLink->SetSelector(Value);
  if (Value) Value->FreeNotification(this);
}

void TKivText::SetPropertyName(const String& Value) {
  FDataLink->SetPropertyName(Value);
}

String TKivText::GetDisplayText() {
  return LinkText(FDataLink, this);
}

void TKivText::DataChange(TObject*) {
  if (!FDataLink) return;
  Watch(this, FShown, SelectorData(FDataLink));
  SetCaption(GetDisplayText());
}

void TKivText::SetName(const String& NewName) {
  TCustomLabel::SetName(NewName);
  if (FDataLink && !InState(csLoading) && !SelectorData(FDataLink)) SetCaption(NoObjectText(this));
}

void TKivText::Loaded() {
  TCustomLabel::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivText::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomLabel::Notification(AComponent, Operation);
  if (Operation != opRemove || !FDataLink) return;
  if (AComponent == FDataLink->Selector()) SetDataSelector(nullptr);
  if (AComponent == FShown) {
    // Freed without a pass: the object is half gone, so show what stands for no object.
    FShown = nullptr;
    SetCaption(NoObjectText(this));
  }
}

// --- TKivEdit ----------------------------------------------------------------------------------
TClass TKivEdit::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivEdit>()
          .Publish({"AutoSelect", "AutoSize", "BorderStyle", "CharCase", "Color", "Ctl3D"})
          .Property("DataSelector", &TKivEdit::DataSelector, &TKivEdit::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "HideSelection", "ImeMode", "ImeName",
                    "MaxLength", "OEMConvert", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                    "PasswordChar", "PopupMenu"})
          .Property("PropertyName", &TKivEdit::PropertyName, &TKivEdit::SetPropertyName)
          .Publish({"ReadOnly",  "ShowHint",    "TabOrder",    "TabStop",    "Visible",
                    "OnChange",  "OnClick",     "OnDblClick",  "OnDragDrop", "OnDragOver",
                    "OnEndDrag", "OnEnter",     "OnExit",      "OnKeyDown",  "OnKeyPress",
                    "OnKeyUp",   "OnMouseDown", "OnMouseMove", "OnMouseUp",  "OnStartDrag"})
          .Build();
  return &Info;
}

TKivEdit::TKivEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetControlStyle(TControlStyle(ControlStyle()).Exclude(csSetCaption));
  FDataLink = new TPropertyDataViewLink(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TKivEdit::DataChange);
}

void TKivEdit::Destroy() {
  ControlGone(this);
  TPropertyDataViewLink* Link = FDataLink;
  FDataLink = nullptr;
  Link->Destroy();
  Watch(this, FShown, nullptr);
  TCustomEdit::Destroy();
}

void TKivEdit::SetDataSelector(TCustomDataSelector* Value) {
  FDataLink->SetSelector(Value);
  if (Value) Value->FreeNotification(this);
}

void TKivEdit::SetPropertyName(const String& Value) {
  FDataLink->SetPropertyName(Value);
}

String TKivEdit::GetDisplayText() {
  return LinkText(FDataLink, this);
}

void TKivEdit::DataChange(TObject*) {
  if (!FDataLink) return;
  Watch(this, FShown, SelectorData(FDataLink));
  SetText(GetDisplayText());
}

void TKivEdit::SetName(const String& NewName) {
  TCustomEdit::SetName(NewName);
  if (FDataLink && !InState(csLoading) && !SelectorData(FDataLink)) {
    TFlagScope Quiet(this, FQuiet);  // no object to write into
    SetText(NoObjectText(this));
  }
}

void TKivEdit::Loaded() {
  TCustomEdit::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivEdit::Change() {
  TCallScope Call(this);
  TCustomEdit::Change();
  if (Call.Gone() || !FDataLink || FQuiet) return;
  try {
    FDataLink->SetDisplayText(Text());
  } catch (const Exception&) {
    // The text did not go in (a number that is not one): the object keeps its value and the
    // edit what was typed. Reported here, so that a pass that replaced the text goes on.
    Application->HandleException(this);
  }
}

void TKivEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  if (Operation != opRemove || !FDataLink) return;
  if (AComponent == FDataLink->Selector()) SetDataSelector(nullptr);
  if (AComponent == FShown) {
    // Nothing is written back into an object that is going away.
    FShown = nullptr;
    TFlagScope Quiet(this, FQuiet);
    SetText(NoObjectText(this));
  }
}

// --- The unit ----------------------------------------------------------------------------------
namespace KivCtrls {
namespace {
std::vector<TClass> Classes() {
  return {TKivText::StaticClass(), TKivEdit::StaticClass()};
}
}  // namespace
void Initialize() {
  RegisterUnitClasses(Classes());
}
void Finalize() {
  for (TClass C : Classes()) UnRegisterClass(C);
}
}  // namespace KivCtrls
