// The slip being entered and its lines.
#include "books/SlipDraft.h"

// Holds a slip while it is typed, apart from the book. The draft's lines are its child components,
// so a line is added by constructing it and removed by destroying it. Controls reach the fields
// through the properties published in the two StaticClass methods. TakeLines fills the draft from
// an existing slip, and EntryLines checks what was typed and turns it into entries for posting.
TClass TDraftLine::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDraftLine>()
                                     .Property("Account", &TDraftLine::Account, &TDraftLine::SetAccount)
                                     .Property("Debit", &TDraftLine::Debit, &TDraftLine::SetDebit)
                                     .Property("Credit", &TDraftLine::Credit, &TDraftLine::SetCredit)
                                     .ReadOnly("AccountText", &TDraftLine::AccountText)
                                     .Build();
  return &Info;
}

TClass TSlipDraft::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSlipDraft>()
                                     .Property("Date", &TSlipDraft::Date, &TSlipDraft::SetDate)
                                     .Property("Summary", &TSlipDraft::Summary, &TSlipDraft::SetSummary)
                                     .Property("SlipNo", &TSlipDraft::SlipNo, &TSlipDraft::SetSlipNo)
                                     .ReadOnly("Difference", &TSlipDraft::Difference)
                                     .ReadOnly("DifferenceText", &TSlipDraft::DifferenceText)
                                     .Build();
  return &Info;
}

void TDraftLine::Destroy() {
  // Withdraws the free notification while the line is still whole, so the account does not go on
  // notifying a line that is gone.
  SetAccount(nullptr);
  TDataObject::Destroy();
}

void TDraftLine::SetAccount(TFiscSubject* Value) {
  if (FAccount == Value) return;
  if (FAccount) FAccount->RemoveFreeNotification(this);
  FAccount = Value;
  if (Value) Value->FreeNotification(this);
}

void TDraftLine::Notification(TComponent* AComponent, TOperation Operation) {
  TDataObject::Notification(AComponent, Operation);
  // The amounts stay, so a line that had one is no longer complete and EntryLines refuses it
  // instead of dropping it silently.
  if (Operation == opRemove && AComponent == FAccount) FAccount = nullptr;
}

String TDraftLine::AccountText() const {
  if (!FAccount) return String();
  return FAccount->Code().empty() ? FAccount->DataName() : FAccount->Code() + " " + FAccount->DataName();
}

TDraftLine* TSlipDraft::Line(int32_t Index) const {
  return DynCast<TDraftLine>(GetDatas(Index));
}

TDraftLine* TSlipDraft::AddLine() {
  return new TDraftLine(this);
}

// Counts down by asking for the count again, since each line leaves the list as it is destroyed.
void TSlipDraft::ClearLines(int32_t Blanks) {
  while (GetComponentCount() > 0) ComponentAt(GetComponentCount() - 1)->Destroy();
  for (int32_t I = 0; I < Blanks; ++I) AddLine();
}

// Leaves the date and slip number alone, for the caller to set or keep.
void TSlipDraft::TakeLines(TSlip* Slip) {
  FSummary = Slip->Summary();
  ClearLines(0);
  for (int32_t I = 0, N = Slip->GetNoteCount(); I < N; ++I) {
    TAllotNote* Note = Slip->GetNotes(I);
    TDraftLine* L = AddLine();
    L->SetAccount(Note->GetSubject());
    if (Note->GetDrCr() == dcDebtor)
      L->SetDebit(Note->GetValue());
    else
      L->SetCredit(Note->GetValue());
  }
}

Currency TSlipDraft::Difference() const {
  // Starts at zero; a debit of 1000 against credits of 300 and 200 gives 500.
  Currency D;
  for (int32_t I = 0, N = LineCount(); I < N; ++I)
    if (TDraftLine* L = Line(I)) D += L->Debit() - L->Credit();
  return D;
}

String TSlipDraft::DifferenceText() const {
  Currency D = Difference();
  return D == Currency() ? String("差額: 0（貸借一致）") : "差額: " + FormatCurr("#,##0", D);
}

namespace {
// Whether Account stands in the book's ledger now (an undo may have taken it out).
bool InBook(TFiscSubject* Account) {
  // Without a book Ledger is null; the walk up the owners stops before C is null, so nothing
  // matches and the answer is false.
  TFiscLedger* Ledger = BooksData ? BooksData->Ledger() : nullptr;
  for (TComponent* C = Account; C; C = C->Owner())
    if (C == Ledger) return true;
  return false;
}
}  // namespace

std::vector<TEntryLine> TSlipDraft::EntryLines() const {
  std::vector<TEntryLine> Lines;
  for (int32_t I = 0, N = LineCount(); I < N; ++I) {
    TDraftLine* L = Line(I);
    if (!L || L->Blank()) continue;
    String Where = IntToStr(I + 1) + "行目";
    if (!L->Account() || !InBook(L->Account())) throw EFiscError(BooksMsg::UnknownAccount + Where);
    bool HasDr = L->Debit() != Currency(), HasCr = L->Credit() != Currency();
    if (HasDr && HasCr) throw EFiscError(BooksMsg::BothSides + Where);
    if (!HasDr && !HasCr) throw EFiscError(BooksMsg::AmountMissing + Where);
    Lines.push_back({L->Account(), HasDr ? dcDebtor : dcCreditor, HasDr ? L->Debit() : L->Credit()});
  }
  return Lines;
}
