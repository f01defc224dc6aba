// What the bound controls share and keep to themselves: the watch on the object a control shows,
// and the marks that let a call under way learn that a handler it ran has freed its control.
#pragma once

#include "binding/Kiv.h"

namespace KivControlsImpl {

// A call under way on a control. A handler the call runs (OnChange, a filter, a pass started by a
// selection) may free the control; its teardown marks the watches that name it, and the call
// stops without touching the control again.
class TCallScope {
 public:
  explicit TCallScope(const TComponent* Control);
  ~TCallScope();
  TCallScope(const TCallScope&) = delete;
  TCallScope& operator=(const TCallScope&) = delete;
  bool Gone() const { return FGone; }

 private:
  friend void ControlGone(const TComponent* Control);
  const TComponent* FControl;
  TCallScope* FPrev;
  bool FGone = false;
};
// Called first by a bound control's teardown.
void ControlGone(const TComponent* Control);

// Sets a flag of Control for the length of a call and gives it back its value after, also when
// the call ends in an error; a control freed meanwhile is not touched.
class TFlagScope : public TCallScope {
 public:
  TFlagScope(const TComponent* Control, bool& Flag) : TCallScope(Control), FFlag(Flag), FWas(Flag) {
    Flag = true;
  }
  ~TFlagScope() {
    if (!Gone()) FFlag = FWas;
  }

 private:
  bool& FFlag;
  bool FWas;
};

// Moves Self's free-notification registration from Field to Value: a control watches the object
// it shows, so that an object freed without a pass (code that frees it directly, a tree freed
// under a selector) empties the control at once instead of leaving it pointing at freed memory.
// An object already being destroyed is not watched, and answers null.
TDataObject* Watch(TComponent* Self, TDataObject*& Field, TDataObject* Value);

// Points a control's link at a selector; the control hears when the selector is freed and lets go
// of it then.
void LinkSelector(TComponent* Control, TDataViewLink* Link, TCustomDataSelector* Value);

// Destroys what a control's Field holds (a link, its sections), the field nulled first: the
// notifications that come during the rest of the control's teardown find nothing there.
template <class T>
void DestroyField(T*& Field) {
  T* Object = Field;
  Field = nullptr;
  Object->Destroy();
}

}  // namespace KivControlsImpl
