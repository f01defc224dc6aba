// The ledger, which finds accounts by name or code and hands out the top-level groups, and the one
// current account book with its year, period and owner's details.
#include <vector>

#include "accounting/FiscCls.h"

// Set by the TAccountBook constructor and cleared at the end of its Destroy; while it is not null,
// a second book is refused.
TAccountBook* AcBook = nullptr;

// --- Shared helpers --------------------------------------------------------------------------------
namespace FiscCls {
TAccountBook* RequireBook() {
  if (!AcBook) throw EFiscError(FiscMsg::NoBook);
  return AcBook;
}

TFiscLedger* RequireLedger() {
  // Book and ledger are checked apart, so the error tells which of them is missing.
  TFiscLedger* Ledger = RequireBook()->GetLedger();
  if (!Ledger) throw EFiscError(FiscMsg::NoLedger);
  return Ledger;
}

TDateTime EncodeBookDate(int32_t Year, int32_t Month, int32_t Day) {
  auto InWord = [](int32_t V) { return V >= 0 && V <= 65535; };
  // Checked before the conversion: 65536 or -1 ends here as ERangeError, while month 13 passes and
  // is refused by EncodeDate.
  if (!InWord(Year) || !InWord(Month) || !InWord(Day)) throw ERangeError(RtlMsg::RangeError);
  return EncodeDate(Year, Month, Day);
}
}  // namespace FiscCls

// --- TFiscLedger -----------------------------------------------------------------------------------
namespace {
// Pre-order from Root through subject children only, with an explicit stack so that a deep tree
// read from a file cannot exhaust the call stack.
template <class Key>
TFiscSubject* SearchSubjects(const TFiscLedger* Root, const String& Wanted, Key KeyOf) {
  // Journal lines are subjects too and have an empty code unless given one, so an empty key would
  // match one of them instead of finding nothing.
  if (Wanted.empty()) return nullptr;
  std::vector<const TFiscSubject*> Stack{Root};
  while (!Stack.empty()) {
    const TFiscSubject* S = Stack.back();
    Stack.pop_back();
    if (KeyOf(S) == Wanted) return const_cast<TFiscSubject*>(S);
    for (int I = S->GetComponentCount(); I-- > 0;)
      if (auto* C = DynCast<TFiscSubject>(S->ComponentAt(I))) Stack.push_back(C);
  }
  return nullptr;
}
}  // namespace

TFiscSubject* TFiscLedger::FindSubject(const String& Name) const {
  return SearchSubjects(this, Name, [](const TFiscSubject* S) -> const String& { return S->DataName(); });
}

TFiscSubject* TFiscLedger::FindSubjectByCode(const String& Code) const {
  // The explicit return type keeps the key a reference; without it the lambda would copy a String
  // for each subject visited.
  return SearchSubjects(this, Code, [](const TFiscSubject* S) -> const String& { return S->Code(); });
}

TFiscProperty* TFiscLedger::GetFiscProperty() const {
  return FindFirstData<TFiscProperty>();
}
TFiscLoss* TFiscLedger::GetLoss() const {
  return FindFirstData<TFiscLoss>();
}
TFiscDebt* TFiscLedger::GetDebt() const {
  return FindFirstData<TFiscDebt>();
}
TFiscCapital* TFiscLedger::GetCapital() const {
  // TFiscIncome and TFiscPrivateCapital derive from TFiscCapital, so one of them standing first
  // among the direct children is the result.
  return FindFirstData<TFiscCapital>();
}
TFiscProfit* TFiscLedger::GetProfit() const {
  return FindFirstData<TFiscProfit>();
}

// --- TUserAttribute --------------------------------------------------------------------------------
TClass TUserAttribute::StaticClass() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid
  // between calls.
  static const TClassInfo Info = TClassBuilder<TUserAttribute>()
                                     .Property("HomeAddr", &TUserAttribute::HomeAddr)
                                     .Property("ShopAddr", &TUserAttribute::ShopAddr)
                                     .Property("BusinessType", &TUserAttribute::BusinessType)
                                     .Property("ShopName", &TUserAttribute::ShopName)
                                     .Property("UserName", &TUserAttribute::UserName)
                                     .Property("UserNameRuby", &TUserAttribute::UserNameRuby)
                                     .Property("HomePhoneNo", &TUserAttribute::HomePhoneNo)
                                     .Property("ShopPhoneNo", &TUserAttribute::ShopPhoneNo)
                                     .Property("GroupeName", &TUserAttribute::GroupeName)
                                     .Property("AccountantAddr", &TUserAttribute::AccountantAddr)
                                     .Property("AccountantName", &TUserAttribute::AccountantName)
                                     .Property("AccountantPhoneNo", &TUserAttribute::AccountantPhoneNo)
                                     .Build();
  return &Info;
}

// --- TAccountBook ----------------------------------------------------------------------------------
TClass TAccountBook::StaticClass() {
  // The two dates are read through their getters, which compute them in period 0, but written
  // straight to the fields. UserAttribute is written through its setter, which frees the object
  // held before.
  static const TClassInfo Info =
      TClassBuilder<TAccountBook>()
          .Property("UserAttribute", &TAccountBook::FUserAttribute, &TAccountBook::SetUserAttribute)
          .Property("Year", &TAccountBook::FYear)
          .Property("Period", &TAccountBook::FPeriod)
          .Property("StartDate", &TAccountBook::GetStartDate, &TAccountBook::FStartDate)
          .Property("EndDate", &TAccountBook::GetEndDate, &TAccountBook::FEndDate)
          .Build();
  return &Info;
}

namespace {
// Runs before the data object is constructed, so a refused book leaves nothing behind: no name,
// no place in the owner's list, no entry in the global lookup.
TComponent* CheckNoCurrentBook(TComponent* AOwner) {
  if (AcBook) throw EFiscError(FiscMsg::BookExists);
  return AOwner;
}
}  // namespace

TAccountBook::TAccountBook(TComponent* AOwner) : TDataObject(CheckNoCurrentBook(AOwner)) {
  AcBook = this;
  FUserAttribute = new TUserAttribute();
  // Period 0 makes the book cover the calendar year FYear, so the stored dates need no start
  // value.
  FPeriod = 0;
  int Y, M, D;
  DecodeDate(::Date(), Y, M, D);
  FYear = Y;
}

void TAccountBook::Destroy() {
  TAccountBook* Self = this;
  if (FUserAttribute) {
    TUserAttribute* Attr = FUserAttribute;
    // Cleared first, so that nothing run during the teardown can reach the dying object through
    // the book.
    FUserAttribute = nullptr;
    Attr->Destroy();
  }
  try {
    TDataObject::Destroy();
  } catch (...) {
    // Cleared on failure too; otherwise CheckNoCurrentBook would go on refusing a new book.
    if (AcBook == Self) AcBook = nullptr;
    throw;
  }
  if (AcBook == Self) AcBook = nullptr;  // the memory is gone: compare the saved address only
}

void TAccountBook::SetUserAttribute(TUserAttribute* Value) {
  // Writing the held object back must not destroy it: without this test the field would be left
  // pointing at a freed object.
  if (Value == FUserAttribute) return;
  TUserAttribute* Old = FUserAttribute;
  FUserAttribute = Value;
  // The old object goes last, when the field already holds Value, which may be null.
  if (Old) Old->Destroy();
}

TFiscLedger* TAccountBook::GetLedger() const {
  return FindFirstData<TFiscLedger>();
}
TFiscIncome* TAccountBook::GetIncome() const {
  return FindFirstData<TFiscIncome>();
}
TSlipFolder* TAccountBook::GetSlipFolder() const {
  return FindFirstData<TSlipFolder>();
}

TDateTime TAccountBook::GetStartDate() const {
  return FPeriod == 0 ? FiscCls::EncodeBookDate(FYear, 1, 1) : FStartDate;
}

TDateTime TAccountBook::GetEndDate() const {
  return FPeriod == 0 ? FiscCls::EncodeBookDate(FYear, 12, 31) : FEndDate;
}

TDateTime TAccountBook::StrToAcDate(const String& Text) const {
  const TDateTime Typed = StrToDate(Text);
  int Y, M, D;
  DecodeDate(Typed, Y, M, D);
  // The typed year is dropped: with FYear 2024, 5 March 2020 becomes 5 March 2024. A 29 February
  // raises the date error when FYear is no leap year.
  if (FPeriod == 0) return FiscCls::EncodeBookDate(FYear, M, D);
  // For a period from 1 April 2023 to 31 March 2024, 10 May 2024 becomes 10 May 2023 and, by the
  // next test, 10 February 2023 becomes 10 February 2024. IncMonth lowers a day that the target
  // month lacks: 29 February less twelve months gives 28 February.
  if (GetEndDate() < Typed) return IncMonth(Typed, -12);
  if (GetStartDate() > Typed) return IncMonth(Typed, 12);
  return Typed;
}
