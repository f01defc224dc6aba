// Data objects and components that the tests of the data object core and of the binding share.
#pragma once

#include "core/DataObj.h"

// Holds a reference that refuses the checked Free of what it points to, once its constraint is in
// force (RegisterLockConstraint).
class TLockProbe : public TDataObject {
  KIV_CLASS(TLockProbe, TDataObject)
 public:
  explicit TLockProbe(TComponent* AOwner) : TDataObject(AOwner) {}
  TDataObject* FTarget = nullptr;
  void SetTarget(TDataObject* V) { SetConstraintRef(FTarget, V); }
};
inline TClass TLockProbe::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TLockProbe>().Property("Target", &TLockProbe::FTarget, &TLockProbe::SetTarget).Build();
  return &Info;
}

// Registers the lock's deny-delete constraint unless it is in force already (the unit's restart
// drops it; several fixtures of one program may ask).
inline void RegisterLockConstraint() {
  TClass Lock = TLockProbe::StaticClass();
  if (GetCtType(Lock, GetPropInfo(Lock, "Target")) == ctNone)
    RegisterConstraint(Lock, "Target", ctDenyDelete);
}

// A component that can be put into the loading state, as a stream puts what it reads.
class TLoadingStub : public TComponent {
 public:
  explicit TLoadingStub(TComponent* AOwner) : TComponent(AOwner) {}
  void SetLoading(bool On) { SetStateFlag(csLoading, On); }
};
