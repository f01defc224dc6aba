// Slips, the slip folder and journal lines: a line is owned by its account and refers to its slip
// under a deny-delete constraint, so a slip's lines are its referrer list. Also the freeing of an
// account, which takes every slip that posts to it along in whole.
#include <climits>
#include <vector>

#include "accounting/FiscCls.h"

// --- TAllotNote ------------------------------------------------------------------------------------
TClass TAllotNote::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TAllotNote>()
                                     .Property("DrCr", &TAllotNote::GetDrCr, &TAllotNote::FDrCr)
                                     .Property("Value", &TAllotNote::GetValue, &TAllotNote::FValue)
                                     .Stored(false)
                                     .Property("V", &TAllotNote::FValue)
                                     .Property("Slip", &TAllotNote::FSlip, &TAllotNote::SetSlip)
                                     .ReadOnly("Subject", &TAllotNote::GetSubject)
                                     .ReadOnly("RunningBalance", &TAllotNote::RunningBalance)
                                     .Build();
  return &Info;
}

Currency TAllotNote::RunningBalance() const {
  auto* Account = DynCast<TFiscSubject>(Owner());
  if (!Account) return FDrCr == dcDebtor ? FValue : -FValue;
  Currency Total = Account->CarriedValue();
  const TDrCr Side = Account->GetDrCr();
  for (int I = 0, N = Account->GetComponentCount(); I < N; ++I) {
    auto* Line = DynCast<TAllotNote>(Account->ComponentAt(I));
    if (!Line) continue;
    Total += Line->FDrCr == Side ? Line->FValue : -Line->FValue;
    if (Line == this) break;
  }
  return Total;
}

// The address sanitizer watches the C heap only.
#if defined(__SANITIZE_ADDRESS__)
#define KIV_LINE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_LINE_BLOCKS 0
#endif
#endif
#ifndef KIV_LINE_BLOCKS
#define KIV_LINE_BLOCKS 1
#endif

#if KIV_LINE_BLOCKS
namespace {
// Lines in blocks of a mebibyte, freed ones kept for the next; all blocks are given back when the
// last line goes (a book closed), so that a closed book leaves no memory behind.
struct TLineBlocks {
  static constexpr size_t BlockSize = size_t(1) << 20;
  struct TFree {
    TFree* Next;
  };
  std::vector<char*> Blocks;
  TFree* Free = nullptr;
  char* Next = nullptr;
  char* End = nullptr;
  size_t Live = 0;

  void* Take() {
    void* P;
    if (Free) {
      P = Free;
      Free = Free->Next;
    } else {
      if (size_t(End - Next) < sizeof(TAllotNote)) {
        Blocks.reserve(Blocks.size() + 1);  // before the block, so that a failure leaks nothing
        Next = static_cast<char*>(::operator new(BlockSize));
        End = Next + BlockSize;
        Blocks.push_back(Next);
      }
      P = Next;
      Next += sizeof(TAllotNote);
    }
    ++Live;
    return P;
  }
  void Give(void* P) {
    auto* F = static_cast<TFree*>(P);
    F->Next = Free;
    Free = F;
    if (--Live > 0) return;
    for (char* B : Blocks) ::operator delete(B);
    Blocks.clear();
    Blocks.shrink_to_fit();
    Free = nullptr;
    Next = End = nullptr;
  }
};
// Never destroyed: lines may outlive the static objects at the end of the program.
TLineBlocks& LineBlocks() {
  static TLineBlocks* Blocks = new TLineBlocks;
  return *Blocks;
}
}  // namespace

void* TAllotNote::operator new(size_t Size) {
  return Size == sizeof(TAllotNote) ? LineBlocks().Take() : ::operator new(Size);
}

void TAllotNote::operator delete(void* Block, size_t Size) {
  if (Size == sizeof(TAllotNote))
    LineBlocks().Give(Block);
  else
    ::operator delete(Block);
}
#else
void* TAllotNote::operator new(size_t Size) {
  return ::operator new(Size);
}

void TAllotNote::operator delete(void* Block, size_t) {
  ::operator delete(Block);
}
#endif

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

// --- Notifications under accounts and the folder -------------------------------------------------
// An account holds thousands of lines and the folder thousands of slips, and the component model
// tells every child of each sibling that comes or goes: building an account, or freeing one (each
// of its slips leaves the folder and each line its account), would be quadratic. No data object
// reacts to an insertion, so accounts and the folder keep insertions to themselves. A removal is
// the constraints' business, but a plain line or a plain slip (below) cannot be concerned by the
// going of anything but its slip, owner or referrers: it ignores the rest, and an owner whose
// children are all plain does not pass the destruction of a plain one on at all. The links of free
// notification with a destroyed component are gone before its owner hears of it.
namespace {

// A line of the plain class that owns nothing refers only to its slip and to its owner.
bool IsPlainLine(const TComponent* C) {
  return C && C->ClassType() == TAllotNote::StaticClass() && C->GetComponentCount() == 0;
}

// A slip without object-valued properties that owns nothing is referred to only by its lines.
bool IsPlainSlip(const TComponent* C) {
  return C && C->Is<TSlip>() && !C->ClassType()->HasClassProps && C->GetComponentCount() == 0;
}

int32_t CountOthers(const TComponent* Owner, bool (*IsPlain)(const TComponent*)) {
  int32_t N = 0;
  for (int I = 0, Count = Owner->GetComponentCount(); I < Count; ++I)
    if (!IsPlain(Owner->ComponentAt(I))) ++N;
  return N;
}

// The owner's part for a destroyed plain child: true when it is done, with nothing to pass on.
// The count of other children is dropped by any change that might alter it and made afresh here.
bool PlainChildGone(TDataObject* Owner, TComponent* Component, TOperation Operation, int32_t& OtherChildren,
                    bool (*IsPlain)(const TComponent*)) {
  if (Operation == opInsert || !IsPlain(Component)) {
    OtherChildren = -1;
    return false;
  }
  // An owner without object-valued properties refers to nothing that could be that child.
  if (!Component->InState(csDestroying) || Owner->ClassType()->HasClassProps) return false;
  if (OtherChildren < 0) OtherChildren = CountOthers(Owner, IsPlain);
  if (OtherChildren > 0) return false;
  Owner->RemoveFreeNotification(Component);
  return true;
}

}  // namespace

void TFiscSubject::Notification(TComponent* Component, TOperation Operation) {
  // Insertions stop in the data object's part.
  if (PlainChildGone(this, Component, Operation, FOtherChildren, IsPlainLine)) return;
  TDataObject::Notification(Component, Operation);
}

bool TFiscSubject::OnlyPlainLines() const {
  if (GetComponentCount() == 0) return false;
  // The count is dropped at every insertion and made afresh here, once until the next.
  if (FOtherChildren < 0) FOtherChildren = CountOthers(this, IsPlainLine);
  return FOtherChildren == 0;
}

TClass TFiscSubject::ChildClass() {
  return OnlyPlainLines() ? TAllotNote::StaticClass() : nullptr;
}

void TAllotNote::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opInsert) {
    // Something joined this line: it is no longer a plain line to its account.
    if (auto* Account = DynCast<TFiscSubject>(Owner())) Account->FOtherChildren = -1;
  } else if (Component != FSlip && Component != Owner() && GetReferrerCount() == 0 && IsPlainLine(this)) {
    return;
  }
  TFiscSubject::Notification(Component, Operation);
}

void TSlip::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opInsert) {
    if (auto* Folder = DynCast<TSlipFolder>(Owner())) Folder->FOtherChildren = -1;
  } else if (IsPlainSlip(this)) {
    bool Referrer = false;
    for (int32_t I = 0, N = GetReferrerCount(); I < N && !Referrer; ++I)
      Referrer = GetReferrer(I) == Component;
    if (!Referrer) return;
  }
  TDataObject::Notification(Component, Operation);
}

void TSlipFolder::Notification(TComponent* Component, TOperation Operation) {
  // Insertions stop in the data object's part.
  if (PlainChildGone(this, Component, Operation, FOtherChildren, IsPlainSlip)) return;
  TDataObject::Notification(Component, Operation);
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
  static const TClassInfo Info = TClassBuilder<TSlip>()
                                     .Property("Summary", &TSlip::FSummary)
                                     .Property("Date", &TSlip::FDate)
                                     .Property("SlipNo", &TSlip::FSlipNo)
                                     .ReadOnly("NoteCount", &TSlip::GetNoteCount)
                                     .ReadOnly("DrNoteCount", &TSlip::GetDrNoteCount)
                                     .ReadOnly("CrNoteCount", &TSlip::GetCrNoteCount)
                                     .ReadOnly("DrTotal", &TSlip::DrTotal)
                                     .ReadOnly("CrTotal", &TSlip::CrTotal)
                                     .ReadOnly("BalanceMark", &TSlip::BalanceMark)
                                     .Build();
  return &Info;
}

Currency TSlip::DrTotal() const {
  Currency Total;
  for (int32_t I = 0, N = GetNoteCount(); I < N; ++I)
    if (TAllotNote* Note = GetNotes(I); Note->GetDrCr() == dcDebtor) Total += Note->GetValue();
  return Total;
}

Currency TSlip::CrTotal() const {
  Currency Total;
  for (int32_t I = 0, N = GetNoteCount(); I < N; ++I)
    if (TAllotNote* Note = GetNotes(I); Note->GetDrCr() == dcCreditor) Total += Note->GetValue();
  return Total;
}

String TSlip::BalanceMark() const {
  return Sum() == Currency() ? String() : String(FiscMsg::Unbalanced);
}

// A constructor must not raise once the data object exists, so a book year without a
// 31 December simply does not cap the date.
TSlip::TSlip(TComponent* AOwner) : TDataObject(AOwner) {
  FDate = ::Date();
  TDateTime YearEnd;
  if (AcBook && TryEncodeDate(AcBook->Year(), 12, 31, YearEnd) && FDate >= YearEnd) FDate = YearEnd;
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
  static const TClassInfo Info = TClassBuilder<TSlipFolder>()
                                     .Property("LastSlipNo", &TSlipFolder::FLastSlipNo)
                                     .ReadOnly("SlipCount", &TSlipFolder::GetSlipCount)
                                     .Build();
  return &Info;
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
