// Slips, the slip folder and journal lines: a line is owned by its account and refers to its slip
// under a deny-delete constraint, so a slip's lines are its referrer list. Also the freeing of an
// account, which takes every slip that posts to it along in whole.
#include <climits>

#include "accounting/FiscCls.h"

// --- TAllotNote ------------------------------------------------------------------------------------
TClass TAllotNote::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TAllotNote, TFiscSubject>("TAllotNote")
                                     .Property("DrCr", &TAllotNote::GetDrCr, &TAllotNote::FDrCr)
                                     .Property("Value", &TAllotNote::GetValue, &TAllotNote::FValue)
                                     .Stored(false)
                                     .Property("V", &TAllotNote::FValue)
                                     .Property("Slip", &TAllotNote::FSlip, &TAllotNote::SetSlip)
                                     .ReadOnly("Subject", &TAllotNote::GetSubject)
                                     .Build();
  static const TClass Class = FinishClassInfo(Info);
  return Class;
}

TAllotNote::TAllotNote(TComponent* AOwner) : TFiscSubject(AOwner) {
  SetName(String());
}

void TAllotNote::Loaded() {
  TFiscSubject::Loaded();
  SetName(String());
}

void TAllotNote::Assign(TPersistent* Source) {
  auto* Src = DynCast<TAllotNote>(Source);
  if (!Src) return;
  FDrCr = Src->FDrCr;
  FValue = Src->FValue;
}

// An account tells each of its lines of every sibling that leaves it, so freeing an account of N
// lines would spend N * N rounds of the constraint checks here. A plain line refers only to its
// slip and its owner, owns nothing and has no deny-delete referrer: the removal of any other
// component can change nothing in it (its free-notification links to a destroyed component are
// already gone by then), so it returns at once. Anything else takes the data object's way.
void TAllotNote::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opRemove && Component != FSlip && Component != Owner() && GetComponentCount() == 0 &&
      GetReferrerCount() == 0 && ClassType() == StaticClass())
    return;
  TFiscSubject::Notification(Component, Operation);
}

TFiscSubject* TAllotNote::GetSubject() const {
  return DynCast<TFiscSubject>(Owner());
}

void TAllotNote::SetSlip(TSlip* Value) {
  SetConstraintRef(FSlip, Value);
}

TDateTime TAllotNote::GetDate() const {
  if (!FSlip) throw EFiscError(FiscMsg::NoteWithoutSlip);
  return FSlip->Date();
}

String TAllotNote::GetExplain() const {
  return FiscMsg::NoteExplain;
}

// --- TSlip -----------------------------------------------------------------------------------------
TClass TSlip::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSlip, TDataObject>("TSlip")
                                     .Property("Summary", &TSlip::FSummary)
                                     .Property("Date", &TSlip::FDate)
                                     .Property("SlipNo", &TSlip::FSlipNo)
                                     .ReadOnly("NoteCount", &TSlip::GetNoteCount)
                                     .ReadOnly("DrNoteCount", &TSlip::GetDrNoteCount)
                                     .ReadOnly("CrNoteCount", &TSlip::GetCrNoteCount)
                                     .Build();
  static const TClass Class = FinishClassInfo(Info);
  return Class;
}

// A constructor must not raise once the data object exists, so a book year without a
// 31 December simply does not cap the date.
TSlip::TSlip(TComponent* AOwner) : TDataObject(AOwner) {
  FDate = ::Date();
  TDateTime YearEnd;
  if (AcBook && TryEncodeDate(AcBook->Year(), 12, 31, YearEnd) && FDate >= YearEnd) FDate = YearEnd;
}

// The same for the slips of a folder: a slip class without object-valued properties that owns
// nothing is concerned by a removal only when the component is one of its referrers.
void TSlip::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opRemove && GetComponentCount() == 0 && !ClassType()->HasClassProps) {
    bool Referrer = false;
    for (int32_t I = 0, N = GetReferrerCount(); I < N && !Referrer; ++I)
      Referrer = GetReferrer(I) == Component;
    if (!Referrer) return;
  }
  TDataObject::Notification(Component, Operation);
}

int32_t TSlip::GetNoteCount() const {
  return GetReferrerCount();
}

TAllotNote* TSlip::GetNotes(int32_t Index) const {
  if (Index < 0 || Index >= GetReferrerCount()) ListIndexError(Index);
  return As<TAllotNote>(GetReferrer(Index));
}

int32_t TSlip::IndexOfNote(const TAllotNote* Note) const {
  for (int32_t I = 0, N = GetReferrerCount(); I < N; ++I)
    if (GetReferrer(I) == Note) return I;
  return -1;
}

int32_t TSlip::GetDrNoteCount() const {
  int32_t Count = 0;
  for (int32_t I = 0, N = GetNoteCount(); I < N; ++I)
    if (GetNotes(I)->GetDrCr() == dcDebtor) ++Count;
  return Count;
}

int32_t TSlip::GetCrNoteCount() const {
  int32_t Count = 0;
  for (int32_t I = 0, N = GetNoteCount(); I < N; ++I)
    if (GetNotes(I)->GetDrCr() == dcCreditor) ++Count;
  return Count;
}

Currency TSlip::Sum() const {
  Currency Total;
  for (int32_t I = 0, N = GetNoteCount(); I < N; ++I) {
    const TAllotNote* Note = GetNotes(I);
    if (Note->GetDrCr() == dcDebtor)
      Total += Note->GetValue();
    else
      Total -= Note->GetValue();
  }
  return Total;
}

void TSlip::FreeNotes() {
  while (int32_t N = GetNoteCount()) {
    GetNotes(N - 1)->Free();
    // A line's Free always leaves the list or raises; a list that did not shrink would loop.
    if (GetNoteCount() >= N) break;
  }
}

void TSlip::Free() {
  FreeNotes();
  TDataObject::Free();
}

void TSlip::Assign(TPersistent* Source) {
  auto* Src = DynCast<TSlip>(Source);
  // Copying a slip onto itself would free the very lines it is to copy.
  if (!Src || Src == this) return;
  FDate = Src->FDate;
  FSummary = Src->FSummary;
  FreeNotes();
  for (int32_t I = 0, N = Src->GetNoteCount(); I < N; ++I) {
    TAllotNote* From = Src->GetNotes(I);
    auto* Note = new TAllotNote(From->GetSubject());
    Note->Assign(From);
    Note->SetSlip(this);
  }
}

// --- TSlipFolder -----------------------------------------------------------------------------------
TClass TSlipFolder::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSlipFolder, TDataObject>("TSlipFolder")
                                     .Property("LastSlipNo", &TSlipFolder::FLastSlipNo)
                                     .ReadOnly("SlipCount", &TSlipFolder::GetSlipCount)
                                     .Build();
  static const TClass Class = FinishClassInfo(Info);
  return Class;
}

// As for accounts: a folder of many slips does not pass insertions on to them.
void TSlipFolder::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opInsert) return;
  TDataObject::Notification(Component, Operation);
}

int32_t TSlipFolder::NextSlipNo() const {
  if (FLastSlipNo == INT32_MAX) throw EIntOverflow(RtlMsg::IntOverflow);
  return FLastSlipNo + 1;
}

TSlip* TSlipFolder::GetSlip(int32_t Index) const {
  return As<TSlip>(GetComponent(Index));
}

void TSlipFolder::BindSlip(TSlip* Slip) {
  if (!Slip) throw EFiscError(FiscMsg::NoSlipGiven);
  // Taking a slip away from another owner (or binding it twice) would renumber a filed slip.
  if (Slip->Owner()) throw EFiscError(Slip->ClassName() + ":" + Slip->GetOID() + FiscMsg::SlipHasOwner);
  FLastSlipNo = NextSlipNo();
  Slip->SetSlipNo(FLastSlipNo);
  InsertComponent(Slip);
}

// --- Making and finding slips ----------------------------------------------------------------------
TSlip* MakeNewSlip(TClass SlipClass, TFiscSubject* DrSubject, TFiscSubject* CrSubject, Currency Value) {
  TSlipFolder* Folder = FiscCls::RequireBook()->GetSlipFolder();
  if (!Folder) throw EFiscError(FiscMsg::NoSlipFolder);
  TClass Class = SlipClass ? SlipClass : TSlip::StaticClass();
  if (!Class->InheritsFrom(TSlip::StaticClass()) || !Class->CreateComponent)
    throw EFiscError(Class->ClassName + FiscMsg::NotASlipClass);
  const int32_t No = Folder->NextSlipNo();
  auto* Slip = static_cast<TSlip*>(Class->CreateComponent(nullptr));
  try {
    Slip->SetDate(::Date());
    Slip->SetSlipNo(No);
    auto Post = [&](TFiscSubject* Subject, TDrCr Side) {
      auto* Note = new TAllotNote(Subject);
      Note->SetSlip(Slip);
      Note->SetDrCr(Side);
      Note->SetV(Value);
    };
    if (DrSubject) Post(DrSubject, dcDebtor);
    if (CrSubject) Post(CrSubject, dcCreditor);
  } catch (...) {
    Slip->Free();
    throw;
  }
  return Slip;
}

TSlip* FindSlip(const TFiscSubject* Subject, const TFiscSubject* Other) {
  if (!Subject) return nullptr;
  for (int I = 0, N = Subject->GetComponentCount(); I < N; ++I) {
    auto* Note = DynCast<TAllotNote>(Subject->ComponentAt(I));
    TSlip* Slip = Note ? Note->Slip() : nullptr;
    if (!Slip) continue;  // a line without slip joins nothing
    for (int32_t J = 0, M = Slip->GetNoteCount(); J < M; ++J)
      if (Slip->GetNotes(J)->GetSubject() == Other) return Slip;
  }
  return nullptr;
}

// --- Freeing an account ----------------------------------------------------------------------------
void TFiscSubject::Free() {
  while (int N = GetComponentCount()) {
    TComponent* Last = ComponentAt(N - 1);
    if (auto* Note = DynCast<TAllotNote>(Last)) {
      // The slip's Free takes this line along; a line its slip does not list goes by itself.
      TSlip* Slip = Note->Slip();
      if (Slip && Slip->IndexOfNote(Note) >= 0)
        Slip->Free();
      else
        Note->Free();
    } else if (auto* Data = DynCast<TDataObject>(Last)) {
      Data->Free();
    } else {
      Last->Free();  // not a data object: the plain free
    }
    if (GetComponentCount() >= N) break;  // nothing went: the checked Free below decides
  }
  TDataObject::Free();
}
