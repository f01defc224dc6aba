// Reference lists: named lists of cells, each pointing to an account at a column and row under a
// cascade reference, so a freed account takes its cells along. The lists sum the balances.
#include "accounting/FiscCls.h"

// --- TSubjectRefContainer --------------------------------------------------------------------------
TClass TSubjectRefContainer::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TSubjectRefContainer>()
          .Property("Subject", &TSubjectRefContainer::FSubject, &TSubjectRefContainer::SetSubject)
          .Property("Col", &TSubjectRefContainer::FCol)
          .Property("Row", &TSubjectRefContainer::FRow)
          .Build();
  return &Info;
}

TSubjectRefContainer::TSubjectRefContainer(TComponent* AOwner) : TDataObject(AOwner) {
  SetName(String());
}

void TSubjectRefContainer::SetSubject(TFiscSubject* Value) {
  SetConstraintRef(FSubject, Value);
}

// --- TSubjectRefList -------------------------------------------------------------------------------
TClass TSubjectRefList::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TSubjectRefList>().Property("CollectionName", &TSubjectRefList::FCollectionName).Build();
  return &Info;
}

void TSubjectRefList::Add(const String& Name) {
  TFiscSubject* Subject = Name.empty() ? nullptr : FiscCls::RequireLedger()->FindSubject(Name);
  if (!Subject) throw EFiscSubjectError(FiscMsg::SubjectNamePrefix + Name + FiscMsg::NameNotFound);
  auto* Cell = new TSubjectRefContainer(this);
  Cell->SetSubject(Subject);
}

void TSubjectRefList::AddSubject(TFiscSubject* Subject, int32_t Col, int32_t Row) {
  if (!Subject) return;
  auto* Cell = new TSubjectRefContainer(this);
  Cell->SetSubject(Subject);
  Cell->SetCol(Col);
  Cell->SetRow(Row);
}

void TSubjectRefList::RemoveSubject(TFiscSubject* Subject) {
  if (!Subject) return;
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    auto* Cell = DynCast<TSubjectRefContainer>(ComponentAt(I));
    if (Cell && Cell->Subject() == Subject) {
      Cell->Free();
      return;
    }
  }
}

TFiscSubject* TSubjectRefList::GetSubjectByPos(int32_t Col, int32_t Row) const {
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    auto* Cell = DynCast<TSubjectRefContainer>(ComponentAt(I));
    if (Cell && Cell->Col() == Col && Cell->Row() == Row) return Cell->Subject();
  }
  return nullptr;
}

TFiscSubject* TSubjectRefList::GetSubjects(int32_t Index) const {
  return As<TSubjectRefContainer>(GetComponent(Index))->Subject();
}

int32_t TSubjectRefList::IndexOf(const TFiscSubject* Subject) const {
  if (!Subject) return -1;
  for (int I = GetComponentCount(); I-- > 0;) {
    auto* Cell = DynCast<TSubjectRefContainer>(ComponentAt(I));
    if (Cell && Cell->Subject() == Subject) return I;
  }
  return -1;
}

namespace {
// A cell read from a file whose account could not be resolved has no subject: the sum would be
// wrong without it, so it is an error rather than a silent zero.
const TFiscSubject* SummedSubject(const TSubjectRefList* List, int32_t Index) {
  const TFiscSubject* S = List->GetSubjects(Index);
  if (!S) throw EFiscSubjectError(FiscMsg::RefWithoutSubject);
  return S;
}
}  // namespace

Currency TSubjectRefList::Sum() const {
  Currency Total;
  for (int32_t I = 0, N = Count(); I < N; ++I) Total += SummedSubject(this, I)->GetValue();
  return Total;
}

Currency TSubjectRefList::CarriedSum() const {
  Currency Total;
  for (int32_t I = 0, N = Count(); I < N; ++I) Total += SummedSubject(this, I)->GetInitialCarryover();
  return Total;
}

// --- TAccountBook ----------------------------------------------------------------------------------
TSubjectRefList* TAccountBook::FindRefCollection(const String& Name) const {
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    auto* List = DynCast<TSubjectRefList>(ComponentAt(I));
    if (List && List->CollectionName() == Name) return List;
  }
  return nullptr;
}
