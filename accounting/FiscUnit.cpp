// The subject class registry, with the module each class comes from, and the unit's start and
// stop: the data classes that data files name, the two watched references and the account kinds.
#include <dlfcn.h>

#include "accounting/FiscCls.h"

TList<TClass>* SubjectClassList = nullptr;

// A class description is a static object of the module that defines the class, so the loader can
// tell which mapped object holds its address; the base of that mapping is the module's handle.
TModuleHandle FindClassModule(TClass Class) {
  Dl_info Info{};
  if (!Class || !dladdr(static_cast<const void*>(Class), &Info)) return nullptr;
  return Info.dli_fbase;
}

void RegisterSubjectClasses(std::span<const TClass> Classes) {
  if (!SubjectClassList) throw EFiscError(FiscMsg::NoSubjectClassList);
  for (TClass Class : Classes) {
    if (!Class) continue;
    if (SubjectClassList->IndexOf(Class) >= 0)
      throw EFiscSubjectError(Class->ClassName + FiscMsg::DoubleRegistration);
    SubjectClassList->Add(Class);
  }
}

void RegisterSubjectClasses(std::initializer_list<TClass> Classes) {
  RegisterSubjectClasses(std::span<const TClass>(Classes.begin(), Classes.size()));
}

void UnRegisterModuleSubjectClasses(TModuleHandle Module) {
  if (!SubjectClassList) return;
  for (int I = SubjectClassList->Count(); I-- > 0;)
    if (!Module || FindClassModule(SubjectClassList->Get(I)) == Module) SubjectClassList->Delete(I);
}

namespace {
std::span<const TClass> DataClasses() {
  static const TClass Classes[] = {
      TAccountBook::StaticClass(),
      TSubjectRefList::StaticClass(),
      TSubjectRefContainer::StaticClass(),
      TAllotNote::StaticClass(),
      TSlip::StaticClass(),
      TSlipFolder::StaticClass(),
      TFiscSubject::StaticClass(),
      TFiscProperty::StaticClass(),
      TFiscLoss::StaticClass(),
      TFiscDebt::StaticClass(),
      TFiscCapital::StaticClass(),
      TFiscProfit::StaticClass(),
      TFiscIncome::StaticClass(),
      TFiscPrivateCapital::StaticClass(),
      TFiscLedger::StaticClass(),
  };
  return Classes;
}

// Constraints outlive the unit's stop, so a restart finds its own still in force.
void RegisterOnce(TClass Class, const char* Property, TConstraintType Type) {
  if (GetCtType(Class, GetPropInfo(Class, Property)) != Type) RegisterConstraint(Class, Property, Type);
}
}  // namespace

namespace FiscCls {
void Initialize() {
  RegisterUnitDataClasses(DataClasses());
  try {
    delete SubjectClassList;
    SubjectClassList = new TList<TClass>();
    RegisterOnce(TAllotNote::StaticClass(), "Slip", ctDenyDelete);
    RegisterOnce(TSubjectRefContainer::StaticClass(), "Subject", ctCascadeDelete);
    RegisterSubjectClasses({TFiscSubject::StaticClass(), TFiscProperty::StaticClass(),
                            TFiscLoss::StaticClass(), TFiscDebt::StaticClass(), TFiscCapital::StaticClass(),
                            TFiscProfit::StaticClass(), TFiscIncome::StaticClass(),
                            TFiscPrivateCapital::StaticClass(), TFiscLedger::StaticClass()});
  } catch (...) {
    Finalize();
    throw;
  }
}

void Finalize() {
  delete SubjectClassList;
  SubjectClassList = nullptr;
  UnregisterUnitDataClasses(DataClasses());
}
}  // namespace FiscCls
