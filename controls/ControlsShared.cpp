// The watch on a shown object and the marks of calls under way, shared by the bound controls.
#include "controls/ControlsInternal.h"

namespace KivControlsImpl {

namespace {
TCallScope* Calls = nullptr;  // innermost first; one thread
}

TCallScope::TCallScope(const TComponent* Control) : FControl(Control), FPrev(Calls) {
  Calls = this;
}
TCallScope::~TCallScope() {
  Calls = FPrev;
}

void ControlGone(const TComponent* Control) {
  for (TCallScope* S = Calls; S; S = S->FPrev)
    if (S->FControl == Control) S->FGone = true;
}

TDataObject* Watch(TComponent* Self, TDataObject*& Field, TDataObject* Value) {
  if (Value && Value->InState(csDestroying)) Value = nullptr;
  if (Value == Field) return Field;
  if (Field) Field->RemoveFreeNotification(Self);
  Field = Value;
  if (Field) Field->FreeNotification(Self);
  return Field;
}

void LinkSelector(TComponent* Control, TDataViewLink* Link, TCustomDataSelector* Value) {
  Link->SetSelector(Value);
  if (Value) Value->FreeNotification(Control);
}

}  // namespace KivControlsImpl
