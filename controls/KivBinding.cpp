// The binding every bound control holds: link, selector, path and the watched object.
#include "controls/KivBinding.h"

#include "platform/ui/Forms.h"

// Ties a control to a selector and keeps watch on the object shown. Passes reach the control
// through the link's OnDataChange, while removals come from the control's Notification into
// Removed. Defer and Refresh share FStale, which puts off reading while the form is hidden.
// Release has to come first in the teardown; after it the link is null and there is nothing left
// to follow.
TKivBinding::TKivBinding(TControl* Control, TDataViewLink* Link, TNotifyEvent OnDataChange)
    : FControl(Control), FLink(Link) {
  FLink->OnDataChange = OnDataChange;
}

void TKivBinding::Release() {
  TControlWatch::ControlGone(FControl);
  FStale = false;
  FLink.reset();
  Watch(nullptr);
}

TPropertyDataViewLink* TKivBinding::PropertyLink() const {
  return DynCast<TPropertyDataViewLink>(FLink.get());
}

void TKivBinding::SetSelector(TCustomDataSelector* Value) {
  if (!FLink) return;
  FLink->SetSelector(Value);
  // Lets Removed hear of the selector's end and drop the pointer in time.
  if (Value) Value->FreeNotification(FControl);
}

String TKivBinding::PropertyName() const {
  TPropertyDataViewLink* Link = PropertyLink();
  return Link ? Link->GetPropertyName() : String();
}

void TKivBinding::SetPropertyName(const String& Value) {
  if (TPropertyDataViewLink* Link = PropertyLink()) Link->SetPropertyName(Value);
}

TDataObject* TKivBinding::SelectorData() const {
  TCustomDataSelector* S = Selector();
  return S ? S->Data() : nullptr;
}

String TKivBinding::DisplayText() const {
  TPropertyDataViewLink* Link = PropertyLink();
  if (!Link) return NoObjectText();
  bool HasObject = false;
  String Text = Link->GetDisplayText(HasObject);
  return HasObject ? Text : NoObjectText();
}

String TKivBinding::NoObjectText() const {
  return FControl->InState(csDesigning) ? FControl->Name() : String();
}

TDataObject* TKivBinding::Watch(TDataObject* Value) {
  // An object already being destroyed may have sent its notifications, so watching it could leave
  // a dangling pointer.
  if (Value && Value->InState(csDestroying)) Value = nullptr;
  if (Value == FShown) return FShown;
  if (FShown) FShown->RemoveFreeNotification(FControl);
  FShown = Value;
  if (FShown) FShown->FreeNotification(FControl);
  return FShown;
}

bool TKivBinding::Removed(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove || !FLink) return false;
  if (AComponent == FLink->Selector()) SetSelector(nullptr);
  if (AComponent != FShown || !FShown) return false;
  FShown = nullptr;  // half gone: its free notification is being sent, nothing to take back
  FStale = false;    // and it is not to be read when the form shows
  return true;
}

bool TKivBinding::Defer() {
  if (FControl->InState(csDesigning)) return false;
  TCustomForm* Form = FControl->ParentForm();
  // Worked out anew at each pass, so one that comes while the form is visible clears an earlier
  // mark.
  FStale = Form && !Form->Visible();
  return FStale;
}

bool TKivBinding::Refresh() {
  if (!FStale) return false;
  // Cleared before answering, so a second call finds nothing to read.
  FStale = false;
  return FLink != nullptr;
}
