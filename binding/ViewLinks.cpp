// View links: how a bound control follows a selector (the change callback) and how its edits go
// back into the selected object, followed by a pass over the whole chain.
#include "binding/Kiv.h"

TClass TDataViewLink::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDataViewLink>().Build();
  return &Info;
}
TClass TPropertyDataViewLink::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPropertyDataViewLink>().Build();
  return &Info;
}
TClass TGridDataViewLink::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TGridDataViewLink>().Build();
  return &Info;
}

// --- TDataViewLink -----------------------------------------------------------------------------
TDataViewLink::TDataViewLink(TComponent* AControl) : FControl(AControl) {}

void TDataViewLink::Destroy() {
  // Leaves quietly: destroying a link calls no callback.
  if (FSelector) FSelector->RemoveViewLink(this);
  FSelector = nullptr;
  TPersistent::Destroy();
}

void TDataViewLink::SetSelector(TCustomDataSelector* Value) {
  if (Value == FSelector) return;
  if (FSelector) FSelector->RemoveViewLink(this);
  if (Value) Value->AddViewLink(this);
  FSelector = Value;
  DataChanged();
}

void TDataViewLink::DataChanged() {
  if (OnDataChange) OnDataChange(this);
}

void TDataViewLink::Modified() {
  if (FSelector) FSelector->NotifyUpdate();
}

// --- TPropertyDataViewLink ---------------------------------------------------------------------
TPropertyDataViewLink::TPropertyDataViewLink(TComponent* AControl)
    : TDataViewLink(AControl), FObjectProperty(new TObjectProperty) {}

void TPropertyDataViewLink::Destroy() {
  FObjectProperty->Destroy();
  FObjectProperty = nullptr;
  TDataViewLink::Destroy();
}

String TPropertyDataViewLink::GetPropertyName() {
  return FObjectProperty->PropertyName;
}

void TPropertyDataViewLink::SetPropertyName(const String& Value) {
  if (Value == FObjectProperty->PropertyName) return;
  FObjectProperty->PropertyName = Value;
  // While the control is read from a stream it refreshes itself once it is loaded.
  if (!(Control() && Control()->InState(csLoading))) DataChanged();
}

String TPropertyDataViewLink::GetDisplayText(bool& HasObject) {
  TDataObject* Data = Selector() ? Selector()->Data() : nullptr;
  HasObject = Data != nullptr;
  return FObjectProperty->GetDisplayText(Data);
}

void TPropertyDataViewLink::SetDisplayText(const String& Text) {
  if (!Selector()) return;
  if (TDataObject* Data = Selector()->Data())
    FObjectProperty->SetDisplayText(Data, Text);
  else
    FObjectProperty->SetDisplayText(nullptr, String());
  Modified();
}
