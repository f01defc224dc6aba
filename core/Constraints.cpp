// Reference constraints: the registry that gives a published object-valued property its constraint
// type, and the bookkeeping by which a data object records, refuses, clears or cascades the
// references that point to it.
#include <algorithm>

#include "core/DataObj.h"

const TTypeInfo* TypeInfoFor(TypeTag<TConstraintType>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TConstraintType", {"ctNone", "ctDenyDelete", "ctCascadeDelete"});
  return &Info;
}

TClass TConstraint::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TConstraint>().Build();
  return &Info;
}

TConstraint::TConstraint(TComponent* AOwner, TClass DataClass, PPropInfo PropInfo, TConstraintType CtType)
    : TComponent(AOwner), FDataClass(DataClass), FPropInfo(PropInfo), FCtType(CtType) {}

// --- The registry ------------------------------------------------------------------------------
// Exact names, letter case included: a constraint is a promise about one declared property.
static PPropInfo FindPropInfoByName(TClass Class, const String& Name) {
  if (!Class) return nullptr;
  for (PPropInfo P : Class->Props)
    if (P->Name == Name) return P;
  return nullptr;
}

static String ClassNameOf(TClass Class) {
  return Class ? Class->ClassName : String();
}

void RegisterConstraint(TClass Class, const String& PropertyName, TConstraintType CtType) {
  PPropInfo Prop = FindPropInfoByName(Class, PropertyName);
  if (!Prop || !ConstraintList)
    throw EConstraintError(String(DataObjMsg::CannotSetConstraint) + "\r\n" + ClassNameOf(Class) +
                           DataObjMsg::PublishedPrefix + PropertyName + DataObjMsg::NoSuchPropertySet);
  new TConstraint(ConstraintList, Class, Prop, CtType);
}

void UnRegisterConstraint(TClass Class, const String& PropertyName) {
  PPropInfo Prop = FindPropInfoByName(Class, PropertyName);
  if (!Prop)
    throw EConstraintError(ClassNameOf(Class) + DataObjMsg::PublishedPrefix + PropertyName +
                           DataObjMsg::NoSuchPropertyClear);
  for (int I = 0, N = ConstraintList ? ConstraintList->GetComponentCount() : 0; I < N; ++I) {
    auto* C = static_cast<TConstraint*>(ConstraintList->ComponentAt(I));
    if (C->PropInfo() == Prop) {
      C->Destroy();
      return;
    }
  }
  throw EConstraintError(String(DataObjMsg::CannotClearConstraint) + "\r\n" + ClassNameOf(Class) + "." +
                         PropertyName + DataObjMsg::NoConstraint);
}

TConstraintType GetCtType(TClass, PPropInfo PropInfo) {
  if (!PropInfo || !ConstraintList) return ctNone;
  for (int I = 0, N = ConstraintList->GetComponentCount(); I < N; ++I) {
    auto* C = static_cast<TConstraint*>(ConstraintList->ComponentAt(I));
    if (C->PropInfo() == PropInfo) return C->CtType();
  }
  return ctNone;
}

// --- Watching an object that may destroy itself -------------------------------------------------
// A cascade calls the referrer's checked Free, which may refuse (the object lives on) or raise out
// of a destruction that has already completed (the object is gone). Destroy marks the watches that
// name it, so the caller knows which.
namespace {
struct TLifeWatch {
  const TDataObject* Obj;
  TLifeWatch* Prev;
  bool Gone = false;
};
TLifeWatch* LifeWatches = nullptr;

struct TLifeWatchScope {
  TLifeWatch Watch;
  explicit TLifeWatchScope(const TDataObject* Obj) : Watch{Obj, LifeWatches} { LifeWatches = &Watch; }
  ~TLifeWatchScope() { LifeWatches = Watch.Prev; }
};
}  // namespace

void DataObjectDestroyStarts(const TDataObject* Obj) {
  for (TLifeWatch* W = LifeWatches; W; W = W->Prev)
    if (W->Obj == Obj) W->Gone = true;
}

// --- TDataObject's constraint operations ---------------------------------------------------------
PPropInfo TDataObject::GetObjectPropInfo(TDataObject* Referred) {
  TClass Class = ClassType();
  if (!Referred || !Class->HasClassProps) return nullptr;
  for (PPropInfo P : Class->Props)
    if (P->PropType->Kind == tkClass && GetObjectProp(this, P) == Referred) return P;
  return nullptr;
}

TConstraintType TDataObject::GetConstraintType(TDataObject* Referred) {
  return GetCtType(ClassType(), GetObjectPropInfo(Referred));
}

namespace {
constexpr unsigned KindBit(TConstraintType Type) {
  return 1u << Type;
}
}  // namespace

// A referrer may point to one object through several properties, each under its own constraint:
// every one of them counts, not only the first, or a destruction would leave the others dangling.
unsigned TDataObject::ConstraintsTo(TDataObject* Referred) {
  TClass Class = ClassType();
  unsigned Kinds = 0;
  if (!Referred || !Class->HasClassProps) return Kinds;
  for (PPropInfo P : Class->Props)
    if (P->PropType->Kind == tkClass && GetObjectProp(this, P) == Referred)
      Kinds |= KindBit(GetCtType(Class, P));
  return Kinds;
}

void TDataObject::AddConstraint(TDataObject* Referrer) {
  if (!Referrer) return;
  // Every type is told of the destruction, and free notification goes both ways, so that a
  // deny-delete referrer that goes first leaves the list, and one destroyed unchecked under it
  // refuses late. A deny-delete referrer is told from the referrer list (TakeLastWatcher).
  if (Referrer->ConstraintsTo(this) & KindBit(ctDenyDelete)) {
    int32_t I = GetReferrerCount();
    while (I-- > 0 && GetReferrer(I) != Referrer) {
    }
    if (I < 0) AddReferrer(Referrer);
    Referrer->FreeNotificationOneWay(this);
    SetStateFlag(csFreeNotification, true);
    return;
  }
  FreeNotification(Referrer);
}

void TDataObject::RemoveConstraint(TDataObject* Referrer) {
  for (int32_t I = 0, N = GetReferrerCount(); I < N; ++I)
    if (GetReferrer(I) == Referrer) {
      RemoveReferrerAt(uint32_t(I));
      if (FExtra->Count == 0) {
        ReleaseExtraIfEmpty();
        DropFreeNotificationFlag();
      }
      // The referrer leaves the list, not the free notification: a later destruction still
      // tells it, and it finds nothing pointing here. Of two going together neither needs it.
      if (!InState(csDestroying) && !Referrer->InState(csDestroying)) FreeNotification(Referrer);
      return;
    }
}

TComponent* TDataObject::TakeLastWatcher() {
  if (!FExtra || FExtra->Count == 0) return nullptr;
  return FExtra->Items()[--FExtra->Count];
}

void TDataObject::SetConstraintRefData(TDataObject*& Field, TDataObject* Value) {
  TDataObject* Old = Field;
  if (Old) Old->RemoveConstraint(this);
  Field = Value;  // before AddConstraint, which asks which properties point to Value
  if (Value) Value->AddConstraint(this);
  if (Old && Old != Value) KeepOtherReferences(Old);
}

void TDataObject::KeepOtherReferences(TDataObject* Old) {
  // Joining a list again is for a living object: one under destruction is notifying its
  // referrers, and each clears what points to it.
  if (!Old->InState(csDestroying) && (ConstraintsTo(Old) & KindBit(ctDenyDelete))) Old->AddConstraint(this);
}

void TDataObject::RemoveConstraintsAll() {
  TClass Class = ClassType();
  if (!Class->HasClassProps) return;
  for (PPropInfo P : Class->Props)
    if (P->PropType->Kind == tkClass)
      if (auto* Referred = DynCast<TDataObject>(GetObjectProp(this, P))) Referred->RemoveConstraint(this);
}

void TDataObject::Free() {
  if (FExtra) {
    for (int32_t I = 0; I < GetReferrerCount(); ++I) {
      TDataObject* Referrer = GetReferrer(I);
      if (Referrer->ConstraintsTo(this) & KindBit(ctDenyDelete))
        throw EDataObjectError(ClassName() + ":" + GetOID() + "は\r\n" + Referrer->ClassName() + ":" +
                               Referrer->GetOID() + "\r\n" + DataObjMsg::CannotFree);
    }
  }
  Destroying();
  RemoveConstraintsAll();
  Destroy();
}

unsigned TDataObject::ClearReferencesTo(TDataObject* Referred, bool KeepCascades) {
  TClass Class = ClassType();
  unsigned Kinds = 0;
  if (!Referred || !Class->HasClassProps) return Kinds;
  for (PPropInfo P : Class->Props) {
    if (P->PropType->Kind != tkClass || GetObjectProp(this, P) != Referred) continue;
    TConstraintType Type = GetCtType(Class, P);
    Kinds |= KindBit(Type);
    // Through the writer, so that a writer that uses SetConstraintRefData withdraws properly.
    if (!(KeepCascades && Type == ctCascadeDelete)) SetObjectProp(this, P, nullptr);
  }
  return Kinds;
}

// The referrer goes with the object it refers to. A refused Free leaves it alive: it then drops the
// reference, and the refusal travels on unless this object is itself going with its owner.
bool TDataObject::CascadeFree(TDataObject* Referred) {
  TLifeWatchScope Scope(this);
  try {
    Free();
  } catch (...) {
    if (Scope.Watch.Gone) throw;
    ClearReferencesTo(Referred, false);
    if (!InState(csDestroying)) throw;
    return true;
  }
  if (Scope.Watch.Gone) return false;
  ClearReferencesTo(Referred, false);  // an override of Free that kept the object
  return true;
}

void TDataObject::Notification(TComponent* Component, TOperation Operation) {
  // No data object reacts to an insertion, and a folder holds thousands of objects: passing every
  // insertion on to all of them would make building or reading a folder quadratic.
  if (Operation == opInsert) return;
  auto* Other = Operation == opRemove && Component != this ? DynCast<TDataObject>(Component) : nullptr;
  if (Other && !Other->InState(csDestroying)) {
    // Merely leaving its owner: no constraint acts. The component model drops the free
    // notification between the two, which a reference in either direction still needs.
    TComponent::Notification(Component, Operation);
    if (GetObjectPropInfo(Other) || Other->GetObjectPropInfo(this)) FreeNotification(Other);
    return;
  }
  if (Other) {
    RemoveConstraint(Other);  // a referrer destroyed unchecked leaves the list all the same
    // Each property that points to it acts by its own constraint: those under none or deny-delete
    // are cleared here, then a cascade frees this object, which leaves nothing to clear.
    unsigned Kinds = ClearReferencesTo(Other, true);
    if (Kinds & KindBit(ctCascadeDelete))
      if (!CascadeFree(Other)) return;  // this object is gone: touch nothing
    // A deny-delete reference refused too late to stop the destruction: say so, unless this
    // object is going with the same teardown.
    if ((Kinds & KindBit(ctDenyDelete)) && !InState(csDestroying))
      throw EConstraintError(DataObjMsg::ConstraintError);
  }
  TComponent::Notification(Component, Operation);
}
