// Account subjects: the base class with its stored state and published computed amounts, the
// account kinds with their sides and explanations, the income account, and the subject's access
// to its own journal lines.
#include "accounting/FiscCls.h"

// Keeps an account's carried amount and code in a separately allocated part that exists only while
// one of them is set; the setters create and drop it. Journal lines are components the account
// owns, so counting, indexing and dating them are scans over its children that skip other kinds of
// child. The base class raises when asked for a side or an explanation, and the kinds supply them.
// The income account stores no result: it looks up the profit and loss groups of the current
// ledger on each call and subtracts their values.
const TTypeInfo* TypeInfoFor(TypeTag<TDrCr>) {
  static const TTypeInfo I = EnumTypeInfo("TDrCr", {"dcDebtor", "dcCreditor"});
  return &I;
}

// --- TFiscSubject ----------------------------------------------------------------------------------
TClass TFiscSubject::StaticClass() {
  // Built once on the first call; the address of this static object is what class comparisons rely
  // on. CarriedValue and Code are written through their setters, so property writes also keep the
  // rule about the optional part.
  static const TClassInfo Info =
      TClassBuilder<TFiscSubject>()
          .ReadOnly("Explain", &TFiscSubject::GetExplain)
          .ReadOnly("NoteCount", &TFiscSubject::GetNoteCount)
          .ReadOnly("DrCr", &TFiscSubject::GetDrCr)
          .ReadOnly("InitialCarryOver", &TFiscSubject::GetInitialCarryover)
          .ReadOnly("Value", &TFiscSubject::GetValue)
          .ReadOnly("DrValue", &TFiscSubject::GetDrValue)
          .ReadOnly("CrValue", &TFiscSubject::GetCrValue)
          .ReadOnly("Date", &TFiscSubject::GetDate)
          .Property("CarriedValue", &TFiscSubject::CarriedValue, &TFiscSubject::SetCarriedValue)
          .Property("Code", &TFiscSubject::Code, &TFiscSubject::SetCode)
          .Build();
  return &Info;
}

// A static string, so a reference to it stays valid whether or not an account has its part.
const String& TFiscSubject::EmptyCode() {
  static const String Empty;
  return Empty;
}

// Creates the part on demand. The reference it returns must not be kept across
// ReleaseAccountIfEmpty, which may destroy the part.
TFiscSubject::TAccountPart& TFiscSubject::Account() {
  if (!FAccount) FAccount = std::make_unique<TAccountPart>();
  return *FAccount;
}

// Both fields must be back at their defaults. With 500 carried and code "A1", setting the amount
// to zero keeps the part for the code; clearing the code as well then frees it.
void TFiscSubject::ReleaseAccountIfEmpty() {
  if (FAccount && FAccount->CarriedValue == Currency() && FAccount->Code.empty()) FAccount.reset();
}

void TFiscSubject::SetCarriedValue(Currency Value) {
  // Storing the default where no part exists changes nothing, so it returns before allocating one
  // just to drop it again.
  if (Value == Currency() && !FAccount) return;
  Account().CarriedValue = Value;
  ReleaseAccountIfEmpty();
}

void TFiscSubject::SetCode(const String& Value) {
  if (Value.empty() && !FAccount) return;
  Account().Code = Value;
  ReleaseAccountIfEmpty();
}

TFiscSubject::TFiscSubject(TComponent* AOwner) : TDataObject(AOwner) {}

TDrCr TFiscSubject::GetDrCr() const {
  AbstractErrorProc();
}
String TFiscSubject::GetExplain() const {
  AbstractErrorProc();
}

// An account itself is dated 1 January of the book's year; a journal line overrides this with the
// date of its slip.
TDateTime TFiscSubject::GetDate() const {
  return FiscCls::EncodeBookDate(FiscCls::RequireBook()->Year(), 1, 1);
}

void TFiscSubject::SetSubjectName(const String& Name) {
  // The empty name is never found, so it needs no ledger to be accepted.
  if (!Name.empty() && FiscCls::RequireLedger()->FindSubject(Name))
    throw EFiscSubjectError(FiscMsg::SubjectNamePrefix + Name + FiscMsg::NameInUse);
  SetDataName(Name);
}

int32_t TFiscSubject::GetNoteCount() const {
  int32_t Count = 0;
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    if (ComponentAt(I)->Is<TAllotNote>()) ++Count;
  return Count;
}

// Index counts journal lines, not children: with a line, a sub-account and a line as children,
// index 1 gives the third child. Out of range yields null, whereas TSlip::GetNotes raises.
TAllotNote* TFiscSubject::GetNotes(int32_t Index) const {
  if (Index < 0) return nullptr;
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    if (auto* Note = DynCast<TAllotNote>(ComponentAt(I)))
      if (Index-- == 0) return Note;
  return nullptr;
}

TSlip* TFiscSubject::GetFirstSlip() const {
  // Serves as the upper bound for the search: a slip dated on or after it is never chosen. The
  // comparison is strict, so of several slips sharing the earliest date the first one met wins.
  TDateTime Earliest = EncodeDate(3000, 1, 1);
  TSlip* Result = nullptr;
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    auto* Note = DynCast<TAllotNote>(ComponentAt(I));
    // A line without slip has no date to offer.
    if (!Note || !Note->Slip()) continue;
    if (Earliest > Note->Slip()->Date()) {
      Result = Note->Slip();
      Earliest = Result->Date();
    }
  }
  return Result;
}

// --- The account kinds -----------------------------------------------------------------------------
TClass TFiscProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscProperty>().Build();
  return &Info;
}
// Assets and expenses answer with the debtor side; debts, capital and revenue below answer with
// the creditor side.
TDrCr TFiscProperty::GetDrCr() const {
  return dcDebtor;
}
String TFiscProperty::GetExplain() const {
  return "資産に属する科目";
}

TClass TFiscLoss::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscLoss>().Build();
  return &Info;
}
TDrCr TFiscLoss::GetDrCr() const {
  return dcDebtor;
}
String TFiscLoss::GetExplain() const {
  return "経費に属する科目";
}

TClass TFiscDebt::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscDebt>().Build();
  return &Info;
}
TDrCr TFiscDebt::GetDrCr() const {
  return dcCreditor;
}
String TFiscDebt::GetExplain() const {
  return "負債に属する科目";
}

TClass TFiscCapital::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscCapital>().Build();
  return &Info;
}
TDrCr TFiscCapital::GetDrCr() const {
  return dcCreditor;
}
String TFiscCapital::GetExplain() const {
  return "資本に属する科目";
}

TClass TFiscProfit::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscProfit>().Build();
  return &Info;
}
TDrCr TFiscProfit::GetDrCr() const {
  return dcCreditor;
}
String TFiscProfit::GetExplain() const {
  return "収入（収益）に属する科目";
}

TClass TFiscLedger::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscLedger>().Build();
  return &Info;
}
TDrCr TFiscLedger::GetDrCr() const {
  return dcDebtor;
}
String TFiscLedger::GetExplain() const {
  return "総勘定元帳（科目として作成することはできない）";
}

// Only the explanation is its own; the side comes from the base class.
TClass TFiscPrivateCapital::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscPrivateCapital>().Build();
  return &Info;
}
String TFiscPrivateCapital::GetExplain() const {
  return "元入金";
}

// --- TFiscIncome ---------------------------------------------------------------------------------
TClass TFiscIncome::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFiscIncome>()
                                     .ReadOnly("Profit", &TFiscIncome::GetProfit)
                                     .ReadOnly("Loss", &TFiscIncome::GetLoss)
                                     .Build();
  return &Info;
}

String TFiscIncome::GetExplain() const {
  return "所得（利益）";
}

// Without a book or ledger there is no group to find. These are also read whenever the income
// account is asked which of its object properties points somewhere, so they must not raise.
static TFiscLedger* CurrentLedger() {
  return AcBook ? AcBook->GetLedger() : nullptr;
}

// Searched afresh on every call, so no pointer to a freed group is kept. Null means no book, no
// ledger or no such group.
TFiscProfit* TFiscIncome::GetProfit() const {
  TFiscLedger* Ledger = CurrentLedger();
  return Ledger ? Ledger->FindFirstData<TFiscProfit>() : nullptr;
}

TFiscLoss* TFiscIncome::GetLoss() const {
  TFiscLedger* Ledger = CurrentLedger();
  return Ledger ? Ledger->FindFirstData<TFiscLoss>() : nullptr;
}

Currency TFiscIncome::GetValue() const {
  // Checked first because GetProfit also returns null without a ledger, which would then be
  // reported as a missing profit group.
  FiscCls::RequireLedger();
  TFiscProfit* Profit = GetProfit();
  if (!Profit) throw EFiscError(FiscMsg::NoProfitGroup);
  TFiscLoss* Loss = GetLoss();
  if (!Loss) throw EFiscError(FiscMsg::NoLossGroup);
  // Inside either group the computation would come back here without end.
  if (FInGetValue) throw EFiscError(FiscMsg::IncomeInsideGroup);
  // Clears the flag on return and on an exception alike, so one failed computation does not block
  // later ones. It is set up after the check above, so a refused nested call leaves the outer
  // call's flag alone.
  struct TGuard {
    bool& Flag;
    explicit TGuard(bool& F) : Flag(F) { Flag = true; }
    ~TGuard() { Flag = false; }
  } Guard(FInGetValue);
  // A profit group at 1000 and a loss group at 300 give 700; the result is negative when losses
  // are larger.
  return Profit->GetValue() - Loss->GetValue();
}
