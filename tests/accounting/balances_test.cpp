// Balances and carry-over: the listed cases, the month boundaries, the errors, and the
// consequences that must hold on any book, checked over seeded generated books.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "FiscTestBook.h"

using namespace FiscTest;

namespace {

// Checks that balances, side totals, carry-overs and period sums follow from carried values and
// posted lines. The fixture builds a book for 2000 and puts one account under each of three
// groups; B is declared first because the accounts are created under its groups. A test then sets
// carried values, posts lines and reads the results back, and each test gets a fresh fixture, so
// nothing carries over. The last part replaces the hand-written figures with generated books and
// compares the computations with one another.
class FiscBalances : public ::testing::Test {
 protected:
  TTestBook B{2000};  // a leap year
  TFiscProperty* Cash = TTestBook::Account<TFiscProperty>(B.Assets, "現金");
  TFiscDebt* Loan = TTestBook::Account<TFiscDebt>(B.Debts, "借入金");
  TFiscProfit* Sales = TTestBook::Account<TFiscProfit>(B.Profits, "売上");
};

TEST_F(FiscBalances, AccountsOfEitherSide) {
  Cash->SetCarriedValue(500);
  // Neither slip here balances (1000 debit against 300 credit in this one); the account balances
  // are expected to come out all the same.
  TSlip* S1 = B.NewSlip(Day(2000, 4, 1));
  TTestBook::Line(Cash, S1, dcDebtor, 1000);
  TTestBook::Line(Cash, S1, dcCreditor, 300);
  struct Row {
    TFiscSubject* S;
    int Value, Dr, Cr, Carry;
  };
  TSlip* S2 = B.NewSlip(Day(2000, 4, 2));
  TTestBook::Line(Loan, S2, dcCreditor, 500);
  TTestBook::Line(Loan, S2, dcDebtor, 200);
  // Value counts towards the account's own side: Cash is 500 + 1000 - 300 = 1200, Loan is 500 -
  // 200 = 300. The debit and credit totals leave the carried value out.
  for (const Row& R : {Row{Cash, 1200, 1000, 300, 500}, Row{Loan, 300, 200, 500, 0}}) {
    // Reading by property name checks the published properties, not just the getters behind them.
    EXPECT_EQ(GetCurrProp(R.S, GetPropInfo(R.S, "Value")), Currency(R.Value)) << R.S->DataName();
    EXPECT_EQ(GetCurrProp(R.S, GetPropInfo(R.S, "DrValue")), Currency(R.Dr)) << R.S->DataName();
    EXPECT_EQ(GetCurrProp(R.S, GetPropInfo(R.S, "CrValue")), Currency(R.Cr)) << R.S->DataName();
    EXPECT_EQ(GetCurrProp(R.S, GetPropInfo(R.S, "InitialCarryOver")), Currency(R.Carry)) << R.S->DataName();
  }
  // A line's own amounts.
  TAllotNote* Dr = S1->GetNotes(0);
  EXPECT_EQ(Dr->GetValue(), Currency(1000));
  EXPECT_EQ(Dr->GetDrValue(), Currency(1000));
  EXPECT_EQ(Dr->GetCrValue(), Currency());
  EXPECT_EQ(Dr->GetInitialCarryover(), Currency());
  EXPECT_EQ(Dr->GetDate(), Day(2000, 4, 1));
}

TEST_F(FiscBalances, GroupsSumTheirSubAccountsBySide) {
  // Asset group 700, liability group 300: the ledger (debit side) shows 400.
  Cash->SetCarriedValue(700);
  Loan->SetCarriedValue(300);
  EXPECT_EQ(B.Assets->GetValue(), Currency(700));
  EXPECT_EQ(B.Debts->GetValue(), Currency(300));
  EXPECT_EQ(B.Ledger->GetValue(), Currency(400));
  // A sub-account of the other side is subtracted from its parent; the totals take no side.
  auto* Allowance = TTestBook::Account<TFiscDebt>(B.Assets, "貸倒引当金");
  B.Post(Cash, Allowance, 50, Day(2000, 6, 1));
  B.Post(Allowance, Cash, 20, Day(2000, 6, 2));
  EXPECT_EQ(Allowance->GetValue(), Currency(30));
  // Cash stands at 700 + 50 - 20 = 730, and the 30 of the credit-side Allowance comes off, which
  // leaves 700.
  EXPECT_EQ(B.Assets->GetValue(), Currency(700 + 30 - 30));
  // Debits are 50 on Cash and 20 on Allowance, credits 20 and 50, so both totals are 70 whatever
  // the side of the account.
  EXPECT_EQ(B.Assets->GetDrValue(), Currency(70));
  EXPECT_EQ(B.Assets->GetCrValue(), Currency(70));
  // Four lines lie below the group, but the count covers only lines attached to the account
  // itself.
  EXPECT_EQ(B.Assets->GetNoteCount(), 0);
  EXPECT_EQ(B.Assets->GetInitialCarryover(), Currency(700));
  Allowance->SetCarriedValue(5);
  EXPECT_EQ(B.Assets->GetInitialCarryover(), Currency(695));
}

TEST_F(FiscBalances, MonthsAndPeriods) {
  Cash->SetCarriedValue(10);
  // The amounts are powers of two, so a sum shows which lines went into it: 6 is the two February
  // lines, 31 the five debits to Cash.
  B.Post(Cash, Sales, 1, Day(2000, 1, 31));
  B.Post(Cash, Sales, 2, Day(2000, 2, 1));
  B.Post(Cash, Sales, 4, Day(2000, 2, 29));
  B.Post(Cash, Sales, 8, Day(2000, 12, 31));
  B.Post(Cash, Sales, 16, Day(2001, 1, 1));    // after the year
  B.Post(Sales, Cash, 32, Day(1999, 12, 31));  // before it
  // Month 0 or less stands for the carried value alone. January's carry also takes in the 1999
  // line: 10 - 32 + 1 = -21. February brings it to -15 and December to -7; the line of 2001 enters
  // none of them.
  struct Month {
    int M, Inc, Dr, Cr, Carry;
  } Months[] = {
      {0, 10, 0, 0, 10}, {-5, 10, 0, 0, 10}, {1, 1, 1, 0, 10 - 32 + 1},
      {2, 6, 6, 0, -15}, {3, 0, 0, 0, -15},  {12, 8, 8, 0, -7},
  };
  for (const Month& R : Months) {
    EXPECT_EQ(Cash->MonthlyIncValue(R.M), Currency(R.Inc)) << R.M;
    EXPECT_EQ(Cash->MonthlyDrValue(R.M), Currency(R.Dr)) << R.M;
    EXPECT_EQ(Cash->MonthlyCrValue(R.M), Currency(R.Cr)) << R.M;
    EXPECT_EQ(Cash->MonthlyCarry(R.M), Currency(R.Carry)) << R.M;
  }
  // The lines outside the year count in the balance but in no month.
  EXPECT_EQ(Cash->GetValue(), Currency(10 + 1 + 2 + 4 + 8 + 16 - 32));
  EXPECT_EQ(Cash->GetDrValue(), Currency(31));
  // Both ends of a period belong to it, so a single day finds its own line; a period that ends
  // before it begins gives zero.
  EXPECT_EQ(Cash->PeriodicalIncValue(Day(2000, 2, 29), Day(2000, 2, 29)), Currency(4));
  EXPECT_EQ(Cash->PeriodicalIncValue(Day(2000, 3, 1), Day(2000, 2, 1)), Currency());
  EXPECT_EQ(Cash->PeriodicalDrValue(Day(1999, 1, 1), Day(2001, 12, 31)), Currency(31));
  EXPECT_EQ(Cash->PeriodicalCrValue(Day(1999, 1, 1), Day(2001, 12, 31)), Currency(32));
  // Seen from the credit side the signs turn round: 31 credited less 32 debited is -1.
  EXPECT_EQ(Sales->PeriodicalIncValue(Day(1999, 1, 1), Day(2001, 12, 31)), Currency(31 - 32));
  EXPECT_EQ(Cash->DailyCarry(Day(2000, 2, 1)), Currency(10 - 32 + 1 + 2));
}

TEST_F(FiscBalances, DailyCarryBeforeTheYearDropsSubAccounts) {
  Cash->SetCarriedValue(100);
  auto* Petty = TTestBook::Account<TFiscProperty>(Cash, "小口");
  Petty->SetCarriedValue(1000);
  B.Post(Cash, Sales, 7, Day(1999, 12, 1));
  B.Post(Petty, Sales, 9, Day(1999, 12, 1));
  // Before 1 January of the book's year only the account's own carried value and lines count: 100
  // + 7. From that day on Petty's 1000 + 9 joins in, giving 1116.
  EXPECT_EQ(Cash->DailyCarry(Day(1999, 12, 15)), Currency(107));
  EXPECT_EQ(Cash->DailyCarry(Day(1999, 11, 30)), Currency(100));
  EXPECT_EQ(Cash->DailyCarry(Day(2000, 1, 1)), Currency(100 + 7 + 1000 + 9));
}

TEST_F(FiscBalances, ErrorsOfMonthsYearsAndChildren) {
  EXPECT_EQ(ErrorOf<EConvertError>([&] { Cash->MonthlyIncValue(13); }), "日付に変換できない値が渡されました");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { Cash->MonthlyCarry(13); }), "日付に変換できない値が渡されました");
  // 13 fits in sixteen bits but makes no date; 65536 does not fit at all, and the expected error
  // changes from conversion to range. The years 10000 and -1 below show the same split.
  EXPECT_EQ(ErrorOf<ERangeError>([&] { Cash->MonthlyDrValue(65536); }), "範囲ﾁｪｯｸｴﾗｰ");
  B.Book->SetYear(10000);
  EXPECT_EQ(ErrorOf<EConvertError>([&] { Cash->MonthlyCrValue(1); }), "日付に変換できない値が渡されました");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { Cash->GetDate(); }), "日付に変換できない値が渡されました");
  B.Book->SetYear(-1);
  EXPECT_EQ(ErrorOf<ERangeError>([&] { Cash->GetDate(); }), "範囲ﾁｪｯｸｴﾗｰ");
  // The year must be valid again, or date errors would hide the cast errors expected next.
  B.Book->SetYear(2000);

  // A child that is no subject: passed over by some computations, an invalid cast for the rest.
  auto* Stray = new TSlipFolder(Cash);
  Cash->SetCarriedValue(3);
  EXPECT_EQ(Cash->GetValue(), Currency(3));
  EXPECT_EQ(Cash->GetDrValue(), Currency());
  EXPECT_EQ(Cash->GetNoteCount(), 0);
  EXPECT_EQ(Cash->GetNotes(0), nullptr);
  EXPECT_EQ(Cash->GetFirstSlip(), nullptr);
  EXPECT_EQ(B.Assets->GetValue(), Currency(3));
  // Closures let each call be caught separately. Assets is in the list because its sum reaches the
  // stray child through Cash, so the error has to come up through the parent.
  const std::function<void()> Casts[] = {
      [&] { Cash->GetInitialCarryover(); },
      [&] { Cash->DailyCarry(Day(2000, 1, 1)); },
      [&] { B.Assets->DailyCarry(Day(2000, 1, 1)); },
      [&] { Cash->MonthlyCarry(1); },
      [&] { Cash->MonthlyIncValue(1); },
      [&] { Cash->MonthlyDrValue(1); },
      [&] { Cash->PeriodicalCrValue(Day(2000, 1, 1), Day(2000, 2, 1)); },
  };
  for (const auto& Call : Casts) EXPECT_EQ(ErrorOf<EInvalidCast>(Call), "無効なｸﾗｽ型ｷｬｽﾄ");
  Stray->Free();
}

TEST_F(FiscBalances, ResultsOutsideTheCurrencyRangeRaise) {
  const Currency Max = Currency::FromScaled(INT64_MAX);
  Cash->SetCarriedValue(Max);
  // One scaled unit is the smallest step, and Max has no room for it.
  B.Post(Cash, Sales, Currency::FromScaled(1), Day(2000, 1, 1));
  // The ledger would end at Max again once the credit side is subtracted, yet it must raise,
  // because the asset side overflows on the way.
  const std::function<void()> Overflows[] = {
      [&] { Cash->GetValue(); },
      [&] { B.Assets->GetValue(); },
      [&] { Cash->MonthlyCarry(1); },
      [&] { B.Ledger->GetValue(); },
      [&] { Cash->DailyCarry(Day(2000, 1, 1)); },
  };
  for (const auto& Call : Overflows) EXPECT_THROW(Call(), EIntOverflow);
  // The parts are still readable: only forming the sum raises, not storing the carried value or
  // posting the line.
  EXPECT_EQ(Cash->GetInitialCarryover(), Max);
  EXPECT_EQ(Cash->GetDrValue(), Currency::FromScaled(1));
  EXPECT_EQ(Sales->GetValue(), Currency::FromScaled(1));
}

TEST_F(FiscBalances, OwnLinesByPosition) {
  TSlip* Late = B.Post(Cash, Sales, 1, Day(2000, 5, 5));
  TTestBook::Account<TFiscProperty>(Cash, "小口");
  TSlip* Early1 = B.Post(Cash, Sales, 2, Day(2000, 3, 3));
  TSlip* Early2 = B.Post(Sales, Cash, 3, Day(2000, 3, 3));
  EXPECT_EQ(Cash->GetNoteCount(), 3);
  // Positions follow the order in which lines were added, not their dates, so the May slip comes
  // before the March ones.
  EXPECT_EQ(Cash->GetNotes(0)->Slip(), Late);
  EXPECT_EQ(Cash->GetNotes(1)->Slip(), Early1);  // the sub-account is not counted
  EXPECT_EQ(Cash->GetNotes(2)->Slip(), Early2);
  EXPECT_EQ(Cash->GetNotes(-1), nullptr);
  EXPECT_EQ(Cash->GetNotes(3), nullptr);
  EXPECT_EQ(Cash->GetFirstSlip(), Early1);  // ties go to the first line
  EXPECT_EQ(Loan->GetFirstSlip(), nullptr);
  // Loan now has a line, so the null below no longer means that the account is empty.
  B.Post(Loan, Sales, 1, Day(3000, 1, 1));
  EXPECT_EQ(Loan->GetFirstSlip(), nullptr);  // never on or after 1 January 3000
}

// --- The consequences over generated books --------------------------------------------------------
// A seeded book: groups with nested sub-accounts of random kinds and carried values, and balanced
// slips on random whole days of the year, each with a few lines of random sides and amounts.
struct TGeneratedBook {
  TTestBook B;
  std::vector<TFiscSubject*> Accounts;

  TGeneratedBook(unsigned Seed, int Year) : B(Year) {
    // A fixed seed repeats its draws from run to run, so the seed in a failure's trace is enough
    // to rebuild the book.
    std::mt19937 Rng(Seed);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    TFiscSubject* Groups[] = {B.Assets, B.Losses, B.Debts, B.Capital, B.Profits};
    for (TFiscSubject* G : Groups) Accounts.push_back(G);
    for (int I = 0; I < 30; ++I) {
      // Parents are drawn from the growing list, so accounts nest to varying depth and can sit
      // under a group of the other side. The five groups go in first, which keeps the list from
      // being empty.
      TFiscSubject* Parent = Accounts[size_t(Pick(int(Accounts.size())))];
      TFiscSubject* A;
      switch (Pick(4)) {
        case 0:
          A = new TFiscProperty(Parent);
          break;
        case 1:
          A = new TFiscDebt(Parent);
          break;
        case 2:
          A = new TFiscPrivateCapital(Parent);
          break;
        default:
          A = new TFiscLoss(Parent);
          break;
      }
      // Carried values run from -1000000 to 999999 scaled units, so negative ones are covered too.
      A->SetCarriedValue(Currency::FromScaled(int64_t(Pick(2000000)) - 1000000));
      Accounts.push_back(A);
    }
    // Pick(Days) gives 0 to Days - 1, which reaches 31 December but never leaves the year. The
    // laws below need that: a line outside the year would count in the balance but in no month.
    const int Days = IsLeapYear(Year) ? 366 : 365;
    for (int I = 0; I < 200; ++I) {
      TSlip* S = B.NewSlip(TDateTime(EncodeDate(Year, 1, 1).Value + Pick(Days)));
      // One to four lines a slip. Account, side and amount are drawn for each line, so debits and
      // credits need not match and an account may appear twice.
      for (int L = 1 + Pick(4); L-- > 0;)
        TTestBook::Line(Accounts[size_t(Pick(int(Accounts.size())))], S, Pick(2) ? dcDebtor : dcCreditor,
                        Currency::FromScaled(Pick(100000000)));
    }
  }
};

TEST(FiscBalanceLaws, HoldOnGeneratedBooks) {
  for (unsigned Seed = 1; Seed <= 12; ++Seed) {
    // Odd seeds use the leap year 2000 and even seeds 2001, six books of each.
    TGeneratedBook G(Seed, Seed % 2 ? 2000 : 2001);
    std::vector<TFiscSubject*> All = G.Accounts;
    // The ledger joins only now, so the generator never gave it lines or extra accounts, but its
    // sums are checked like the others.
    All.push_back(G.B.Ledger);
    for (TFiscSubject* S : All) {
      SCOPED_TRACE(testing::Message() << "seed " << Seed << ", " << S->ClassName());
      const Currency Value = S->GetValue();
      // The year is added up month by month from the carried value and must arrive at the balance,
      // which is computed separately.
      Currency Months = S->GetInitialCarryover();
      for (int M = 1; M <= 12; ++M) Months += S->MonthlyIncValue(M);
      EXPECT_EQ(Value, Months);
      EXPECT_EQ(S->MonthlyCarry(12), Value);
      // January is the base and each later month adds its own movement to the carry before it;
      // with December equal to Value, the whole chain is fixed.
      EXPECT_EQ(S->MonthlyCarry(1), S->GetInitialCarryover() + S->MonthlyIncValue(1));
      for (int M = 2; M <= 12; ++M)
        EXPECT_EQ(S->MonthlyCarry(M), S->MonthlyCarry(M - 1) + S->MonthlyIncValue(M));
      Currency Dr, Cr;
      for (int M = 1; M <= 12; ++M) {
        Dr += S->MonthlyDrValue(M);
        Cr += S->MonthlyCrValue(M);
      }
      // The carried value belongs to neither side, so these totals are the twelve months alone.
      EXPECT_EQ(S->GetDrValue(), Dr);
      EXPECT_EQ(S->GetCrValue(), Cr);
      // The carry of a day includes that day, so lines of 31 December are in it.
      EXPECT_EQ(S->DailyCarry(EncodeDate(G.B.Book->Year(), 12, 31)), Value);
    }
  }
}

}  // namespace
