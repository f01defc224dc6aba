// Balances and carry-over, computed on every read by walking the subtree: a subject sums its
// children with their side factor, and the journal line ends the recursion with its own amount
// and its slip's date. Nothing is cached and the walk allocates nothing.
#include "accounting/FiscCls.h"

namespace {

// The first and last day of month Month of the book's year.
void MonthBounds(int32_t Month, TDateTime& First, TDateTime& Last) {
  const int32_t Year = FiscCls::RequireBook()->Year();
  // Encoding the first day also checks Year and Month: month 13 raises the date error here, before
  // DaysInAMonth is asked for its length.
  First = FiscCls::EncodeBookDate(Year, Month, 1);
  Last = EncodeDate(Year, Month, DaysInAMonth(Year, Month));
}

// Children that must be subjects: anything else is the platform's invalid-cast error.
const TFiscSubject* SubjectChild(const TFiscSubject* S, int I) {
  return As<TFiscSubject>(S->ComponentAt(I));
}

}  // namespace

// --- TFiscSubject ----------------------------------------------------------------------------------
Currency TFiscSubject::GetValue() const {
  Currency Total = CarriedValue();
  if (OnlyPlainLines()) {
    // An account of lines alone, the browser's balance at every keystroke: the same sum, without
    // a class test per line and with this account's side asked once.
    const TDrCr Side = GetDrCr();
    for (int I = 0, N = GetComponentCount(); I < N; ++I) {
      const auto* L = static_cast<const TAllotNote*>(ComponentAt(I));
      const Currency V = L->GetValue();
      Total += L->GetDrCr() == Side ? V : -V;
    }
    return Total;
  }
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    if (auto* C = DynCast<TFiscSubject>(ComponentAt(I))) {
      const Currency V = C->GetValue();
      Total += SideFactor(C) > 0 ? V : -V;
    }
  return Total;
}

// Postings are added gross, without side factor or carried value: a debit line of 50 and a credit
// line of 30 give 50 here and 30 in GetCrValue.
Currency TFiscSubject::GetDrValue() const {
  Currency Total;
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    if (auto* C = DynCast<TFiscSubject>(ComponentAt(I))) Total += C->GetDrValue();
  return Total;
}

Currency TFiscSubject::GetCrValue() const {
  Currency Total;
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    if (auto* C = DynCast<TFiscSubject>(ComponentAt(I))) Total += C->GetCrValue();
  return Total;
}

Currency TFiscSubject::GetInitialCarryover() const {
  Currency Total = CarriedValue();
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    const TFiscSubject* C = SubjectChild(this, I);
    // A journal line answers zero here, so only the carried values of this subject and its
    // sub-accounts remain.
    const Currency V = C->GetInitialCarryover();
    Total += SideFactor(C) > 0 ? V : -V;
  }
  return Total;
}

Currency TFiscSubject::DailyCarry(TDateTime Date) const {
  Currency Total = CarriedValue();
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    const TFiscSubject* C = SubjectChild(this, I);
    // A line without a slip raises EFiscError here. A sub-account is dated 1 January of the book's
    // year, so an earlier Date leaves out its whole subtree, carried values included.
    if (C->GetDate() > Date) continue;
    const Currency V = C->DailyCarry(Date);
    Total += SideFactor(C) > 0 ? V : -V;
  }
  return Total;
}

Currency TFiscSubject::MonthlyCarry(int32_t Month) const {
  if (Month < 1) return GetInitialCarryover();
  TDateTime First, Last;
  MonthBounds(Month, First, Last);
  Currency Total = CarriedValue();
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    const TFiscSubject* C = SubjectChild(this, I);
    // No date test is needed before the call: Last is 31 January of the book's year at the
    // earliest, so no sub-account starts after it, and a line compares its own date.
    const Currency V = C->DailyCarry(Last);
    Total += SideFactor(C) > 0 ? V : -V;
  }
  return Total;
}

Currency TFiscSubject::MonthlyIncValue(int32_t Month) const {
  // Month 0 stands for the opening balance: with 100 carried and a January movement of 20, months
  // 0 and 1 give 100 and 20, and MonthlyCarry(1) gives 120 if no line is dated before the year.
  if (Month < 1) return GetInitialCarryover();
  TDateTime First, Last;
  MonthBounds(Month, First, Last);
  return PeriodicalIncValue(First, Last);
}

Currency TFiscSubject::MonthlyDrValue(int32_t Month) const {
  // The carried value is no posting, so there is nothing to report before month 1.
  if (Month < 1) return Currency();
  TDateTime First, Last;
  MonthBounds(Month, First, Last);
  return PeriodicalDrValue(First, Last);
}

Currency TFiscSubject::MonthlyCrValue(int32_t Month) const {
  if (Month < 1) return Currency();
  TDateTime First, Last;
  MonthBounds(Month, First, Last);
  return PeriodicalCrValue(First, Last);
}

Currency TFiscSubject::PeriodicalIncValue(TDateTime StartDate, TDateTime EndDate) const {
  // Starts at zero, not at the carried value, as only movement counts.
  Currency Total;
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    const TFiscSubject* C = SubjectChild(this, I);
    const Currency V = C->PeriodicalIncValue(StartDate, EndDate);
    Total += SideFactor(C) > 0 ? V : -V;
  }
  return Total;
}

Currency TFiscSubject::PeriodicalDrValue(TDateTime StartDate, TDateTime EndDate) const {
  Currency Total;
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    Total += SubjectChild(this, I)->PeriodicalDrValue(StartDate, EndDate);
  return Total;
}

Currency TFiscSubject::PeriodicalCrValue(TDateTime StartDate, TDateTime EndDate) const {
  Currency Total;
  for (int I = 0, N = GetComponentCount(); I < N; ++I)
    Total += SubjectChild(this, I)->PeriodicalCrValue(StartDate, EndDate);
  return Total;
}

// --- TAllotNote ------------------------------------------------------------------------------------
Currency TAllotNote::DailyCarry(TDateTime Date) const {
  return GetDate() > Date ? Currency() : GetValue();
}

Currency TAllotNote::PeriodicalIncValue(TDateTime StartDate, TDateTime EndDate) const {
  const TDateTime D = GetDate();
  // Both bounds belong to the period: for 1 to 31 January a slip of 31 January counts and one of 1
  // February does not.
  return D < StartDate || D > EndDate ? Currency() : GetValue();
}

Currency TAllotNote::PeriodicalDrValue(TDateTime StartDate, TDateTime EndDate) const {
  const TDateTime D = GetDate();
  // GetDrValue is already zero for a credit line, so only the date is tested.
  return D < StartDate || D > EndDate ? Currency() : GetDrValue();
}

Currency TAllotNote::PeriodicalCrValue(TDateTime StartDate, TDateTime EndDate) const {
  const TDateTime D = GetDate();
  return D < StartDate || D > EndDate ? Currency() : GetCrValue();
}
