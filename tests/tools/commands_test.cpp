// The commands of kivtool on a small book whose every figure is known: the exact tsv, csv and
// journal output, REF and PATH resolution, writing through set, and converting between the forms.
#include <sys/file.h>

#include "platform/rtl/Cp932.h"
#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {
// The test framework builds a new fixture for each test, so a test may overwrite File or add files
// beside it without disturbing the next one.
class CommandsTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    File = Path("book.kiv");  // the scratch folder exists only from here on
    Book.Write(File);
  }
  // Expected texts name objects by placeholders such as {cash}, which are filled from Book.Names
  // here. The names belong to the book written to File, so a test that writes another TSmallBook
  // has to take its names from that object.
  std::string Expect(const std::string& Text) const { return Fill(Text, Book.Names); }

  TSmallBook Book;
  std::string File;
};

// Each level is indented by two spaces, and a data name follows after a tab where there is one.
// The journal lines (TAllotNote) hang under their accounts and not under their slips: the three
// slips each touch cash once, so {cash} shows three notes while {s1} to {s3} show none.
TEST_F(CommandsTest, TreeListsEveryObjectInPreOrder) {
  TRun R = Run({"tree", File});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.Out, Expect("TAccountBook {B}\tテスト帳簿\n"
                          "  TFiscLedger {L}\t元帳\n"
                          "    TFiscProperty FiscProperty\t資産\n"
                          "      TFiscProperty {cash}\t現金\n"
                          "        TAllotNote (unnamed)\n"
                          "        TAllotNote (unnamed)\n"
                          "        TAllotNote (unnamed)\n"
                          "      TFiscProperty {dep}\t預金\n"
                          "        TFiscProperty {ord}\t普通預金\n"
                          "          TAllotNote (unnamed)\n"
                          "      TDeprecProperty {veh}\t車両\n"
                          "      TInvisibleProperty {soft}\tソフト\n"
                          "    TFiscLoss {lossG}\t経費\n"
                          "      TFiscLoss {sup}\t消耗品費\n"
                          "        TAllotNote (unnamed)\n"
                          "    TFiscDebt {debtG}\t負債\n"
                          "      TFiscDebt {loan}\t借入金\n"
                          "    TFiscCapital {capG}\t資本\n"
                          "      TFiscPrivateCapital {cap}\t元入金\n"
                          "    TFiscProfit {profG}\t収益\n"
                          "      TFiscProfit {sales}\t売上\n"
                          "        TAllotNote (unnamed)\n"
                          "  TFiscIncome {inc}\t所得\n"
                          "  TSlipFolder {folder}\n"
                          "    TSlip {s1}\n"
                          "    TSlip {s2}\n"
                          "    TSlip {s3}\n"
                          "  TSubjectRefList {list}\n"
                          "    TSubjectRefContainer (unnamed)\n"));
}

// A group row sums its sub-accounts: assets open at 1000 + 5000 + 300000 + 150000 = 456000, and
// 456000 + 3000.25 - 2300 gives 456700.25. The ledger nets to 0 because both sides total 1000.25 +
// 300 + 2000 = 3300.25. The income row has no postings of its own, and its value is revenue less
// expenses: 1000.25 - 300 = 700.25.
TEST_F(CommandsTest, BalanceTsvHasEveryAccountWithExactAmounts) {
  TRun R = Run({"balance", File, "--tsv"});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, Expect("OID\tClass\tDataName\tCode\tDrCr\tInitialCarryOver\tDrValue\tCrValue\tValue\n"
                          "{L}\tTFiscLedger\t元帳\t\tdcDebtor\t0\t3300.25\t3300.25\t0\n"
                          "FiscProperty\tTFiscProperty\t資産\t\tdcDebtor\t456000\t3000.25\t2300\t456700.25\n"
                          "{cash}\tTFiscProperty\t現金\t101\tdcDebtor\t1000\t1000.25\t2300\t-299.75\n"
                          "{dep}\tTFiscProperty\t預金\t110\tdcDebtor\t5000\t2000\t0\t7000\n"
                          "{ord}\tTFiscProperty\t普通預金\t111\tdcDebtor\t5000\t2000\t0\t7000\n"
                          "{veh}\tTDeprecProperty\t車両\t160\tdcDebtor\t300000\t0\t0\t300000\n"
                          "{soft}\tTInvisibleProperty\tソフト\t170\tdcDebtor\t150000\t0\t0\t150000\n"
                          "{lossG}\tTFiscLoss\t経費\t\tdcDebtor\t0\t300\t0\t300\n"
                          "{sup}\tTFiscLoss\t消耗品費\t510\tdcDebtor\t0\t300\t0\t300\n"
                          "{debtG}\tTFiscDebt\t負債\t\tdcCreditor\t6000\t0\t0\t6000\n"
                          "{loan}\tTFiscDebt\t借入金\t310\tdcCreditor\t6000\t0\t0\t6000\n"
                          "{capG}\tTFiscCapital\t資本\t\tdcCreditor\t450000\t0\t0\t450000\n"
                          "{cap}\tTFiscPrivateCapital\t元入金\t401\tdcCreditor\t450000\t0\t0\t450000\n"
                          "{profG}\tTFiscProfit\t収益\t\tdcCreditor\t0\t0\t1000.25\t1000.25\n"
                          "{sales}\tTFiscProfit\t売上\t601\tdcCreditor\t0\t0\t1000.25\t1000.25\n"
                          "{inc}\tTFiscIncome\t所得\t\tdcCreditor\t0\t0\t0\t700.25\n"));
}

// The four added columns are debit, credit, net change and running balance. Cash goes from 1000 to
// 2000.25 in January, then loses 300 + 2000 in February and ends at -299.75, which December still
// carries although nothing is posted in it.
TEST_F(CommandsTest, BalanceMonthAddsTheMonthsFigures) {
  struct TCase {
    const char* Month;
    const char* Cash;    // the four monthly columns of 現金
    const char* Ledger;  // and of the ledger
  };
  const TCase Cases[] = {
      {"0", "0\t0\t1000\t1000", "0\t0\t0\t0"},  // the carry-over
      {"1", "1000.25\t0\t1000.25\t2000.25", "1000.25\t1000.25\t0\t0"},
      {"2", "0\t2300\t-2300\t-299.75", "2300\t2300\t0\t0"},  // 29 February counts in February
      {"12", "0\t0\t0\t-299.75", "0\t0\t0\t0"},
  };
  for (const TCase& C : Cases) {
    TRun R = Run({"balance", "--month", C.Month, "--tsv", File});
    ASSERT_EQ(R.Code, 0) << R.Err;
    auto L = Lines(R.Out);
    // One header and the 16 accounts in tree order, which puts the ledger at index 1 and cash at
    // index 3.
    ASSERT_EQ(L.size(), 17u);
    EXPECT_EQ(L[0],
              "OID\tClass\tDataName\tCode\tDrCr\tInitialCarryOver\tDrValue\tCrValue\tValue\t"
              "MonthlyDrValue\tMonthlyCrValue\tMonthlyIncValue\tMonthlyCarry");
    // The yearly part is the same text for every month; the chosen month changes just the four
    // cells appended from the case.
    EXPECT_EQ(L[1], Expect("{L}\tTFiscLedger\t元帳\t\tdcDebtor\t0\t3300.25\t3300.25\t0\t") + C.Ledger)
        << C.Month;
    EXPECT_EQ(L[3],
              Expect("{cash}\tTFiscProperty\t現金\t101\tdcDebtor\t1000\t1000.25\t2300\t-299.75\t") + C.Cash)
        << C.Month;
  }
}

// Display columns of a text holding only ASCII and characters of two columns.
int Columns(const std::string& S) {
  int W = 0;
  // The index moves by the length of a whole character, so the loop has no step of its own. The
  // text must be well-formed UTF-8, since a stray continuation byte would be counted as a
  // character of two columns.
  for (size_t I = 0; I < S.size();) {
    // The byte has to be unsigned: where plain char is signed, every byte from 0x80 up would be
    // negative and pass as ASCII in the next test.
    unsigned char B = S[I];
    // The lead byte tells the length in UTF-8. For 元帳 both lead bytes lie between 0xE0 and 0xEF,
    // so six bytes are read as two characters and four columns.
    int Len = B < 0x80 ? 1 : B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : 2;
    W += Len == 1 ? 1 : 2;
    I += Len;
  }
  return W;
}

TEST_F(CommandsTest, ReadableBalanceAlignsColumnsByDisplayWidth) {
  TRun R = Run({"balance", File});
  ASSERT_EQ(R.Code, 0) << R.Err;
  auto L = Lines(R.Out);
  // Two lines precede the rows here, against one in the tsv form, so the ledger is at index 2,
  // cash at 4 and the income account at 17.
  ASSERT_EQ(L.size(), 18u);  // title, rule, 16 rows
  // The last column is right-aligned, so every line ends in the same column.
  for (const auto& Line : L) EXPECT_EQ(Columns(Line), Columns(L[0])) << Line;
  EXPECT_NE(L[2].find("元帳"), std::string::npos);
  // Asking rfind to search from position 0 tests whether the line starts with the text. Six spaces
  // are three levels of two: ledger, assets, deposits, ordinary deposit.
  EXPECT_EQ(L[6].rfind("      普通預金", 0), 0u) << L[6];  // three levels down
  EXPECT_NE(L[4].find("-299.75"), std::string::npos);
  // The readable form groups thousands, whereas the tsv form writes the same amount as 456700.25.
  EXPECT_NE(L[3].find("456,700.25"), std::string::npos);
  EXPECT_NE(L[17].find("所得"), std::string::npos);
}

// A summary holding a comma and quotes is enclosed in quotes with its inner quotes doubled, while
// plain ones such as 備品 stay bare. The Line column restarts at 1 in each slip, and lines are not
// sorted by side: slip 2 has its credit line first.
TEST_F(CommandsTest, JournalCsvHasOneRowPerLineQuotedAsRfc4180) {
  TRun R = Run({"journal", "--csv", File});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, Expect("SlipNo,Line,Date,Summary,SlipClass,Account,AccountCode,AccountOID,DrCr,Amount\n"
                          "1,1,2024-01-05,\"売上, \"\"特売\"\"\",TSlip,現金,101,{cash},dcDebtor,1000.25\n"
                          "1,2,2024-01-05,\"売上, \"\"特売\"\"\",TSlip,売上,601,{sales},dcCreditor,1000.25\n"
                          "2,1,2024-02-10,備品,TSlip,現金,101,{cash},dcCreditor,300\n"
                          "2,2,2024-02-10,備品,TSlip,消耗品費,510,{sup},dcDebtor,300\n"
                          "3,1,2024-02-29,振替,TSlip,現金,101,{cash},dcCreditor,2000\n"
                          "3,2,2024-02-29,振替,TSlip,普通預金,111,{ord},dcDebtor,2000\n"));
}

TEST_F(CommandsTest, ReadableJournalShowsEachSlipWithItsLines) {
  TRun R = Run({"journal", File});
  ASSERT_EQ(R.Code, 0) << R.Err;
  auto L = Lines(R.Out);
  // Three slips of one heading and two lines each, so the headings are at 0, 3 and 6. Those are
  // left out of the width comparison below because a summary may have any length.
  ASSERT_EQ(L.size(), 9u);
  EXPECT_EQ(L[0], "No. 1  2024-01-05  TSlip  売上, \"特売\"");
  EXPECT_EQ(L[1].rfind("    Dr  現金", 0), 0u);
  // The amount ends the line and "1,000.25" has eight characters, so the last eight bytes are
  // compared.
  EXPECT_EQ(L[2].substr(L[2].size() - 8), "1,000.25");
  for (int I : {1, 2, 4, 5, 7, 8}) EXPECT_EQ(Columns(L[I]), Columns(L[1])) << L[I];
}

// The vehicle opens at 300000 and drops by the full 180000 to 120000, although just 60 % of that,
// 108000, counts as a loss. The software would lose 200000 but opens at 150000, so its total stops
// at 150000.
TEST_F(CommandsTest, DepreciationTsvFollowsTheCalculator) {
  TRun R = Run({"depreciation", "--tsv", File});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(
      R.Out,
      Expect(
          "OID\tClass\tDataName\tMode\tDurable\tDeprecTerm\tAcValue\tBaseValue\tDeprecRate\t"
          "NormalDeprecValue\tSpecialDeprecValue\tTotalDeprecValue\tOccRatio\tLossDeprecValue\tCarringValue\n"
          // straight-line on 90 %: 180,000 a year; 60 % business use
          "{veh}\tTDeprecProperty\t車両\tdmLinear\t5\t12\t1000000\t900000\t0."
          "2\t180000\t0\t180000\t60\t108000\t120000\n"
          // intangible: the whole value is the base, and the carrying value stops at 0
          "{soft}\tTInvisibleProperty\tソフト\tdmLinear\t5\t12\t1000000\t1000000\t0."
          "2\t200000\t0\t150000\t100\t150000\t0\n"));
  TRun Readable = Run({"depreciation", File});
  ASSERT_EQ(Readable.Code, 0) << Readable.Err;
  auto L = Lines(Readable.Out);
  // Two heading lines and one row for each of the two assets, with the vehicle at index 2.
  ASSERT_EQ(L.size(), 4u);
  EXPECT_NE(L[2].find("定額法"), std::string::npos);
  EXPECT_NE(L[2].find("1,000,000"), std::string::npos);
}

TEST_F(CommandsTest, CheckFindsNothingInAConsistentBook) {
  TRun R = Run({"check", File});
  // Findings of check go to standard output and not to the error stream, so both are shown when
  // this fails.
  EXPECT_EQ(R.Code, 0) << R.Out << R.Err;
  EXPECT_EQ(R.Out, "");
}

TEST_F(CommandsTest, CheckReportsEachKindOfInconsistency) {
  std::string Broken = Path("broken.kiv");
  // A book of its own is needed, because the messages below quote names that have to match the
  // objects in this very file.
  TSmallBook B;
  B.Write(Broken, true);
  TRun R = Run({"check", Broken});
  EXPECT_EQ(R.Code, 1);
  auto L = Lines(R.Out);
  // Exactly five lines are required, so a finding beyond the five looked for below fails the test
  // as well.
  ASSERT_EQ(L.size(), 5u) << R.Out;
  // Looks through every line, which leaves the order of the findings open.
  auto Has = [&](const std::string& Text) {
    for (const auto& Line : L)
      if (Line.find(Text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(Has("journal line without a slip: TAllotNote #1 of TFiscLoss " + B.Names["sup"])) << R.Out;
  EXPECT_TRUE(Has("slip does not balance: TSlip " + B.Names["s4"] + " No. 4, Sum 500")) << R.Out;
  EXPECT_TRUE(
      Has("slip outside the slip folder: TSlip " + B.Names["stray"] + " No. 9, owned by TAccountBook"))
      << R.Out;
  EXPECT_TRUE(Has("duplicate slip number 2: 2 slips (" + B.Names["s2"] + ", " + B.Names["s5"] + ")"))
      << R.Out;
  EXPECT_TRUE(Has("reference cell without subject: TSubjectRefContainer #1 of TSubjectRefList")) << R.Out;
}

// Debits are written positive and credits negative, so each transaction adds up to zero: the
// opening one is 1000 + 5000 + 300000 + 150000 - 6000 - 450000. Groups get no opening line, as
// their figure is already in the sub-accounts: 預金 is absent and 普通預金 carries the 5000. The income
// account is not exported, while Equity:Suspense is declared even though no slip here uses it.
TEST_F(CommandsTest, ExportLedgerWritesOpeningBalancesAndOneTransactionPerSlip) {
  TRun R = Run({"export-ledger", File});
  EXPECT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out,
            "; テスト帳簿, テスト商店, year 2024\n"
            "; amounts in yen; debits are positive, credits negative\n"
            "\n"
            "commodity JPY\n"
            "\n"
            "account Assets  ; kind: TFiscProperty\n"
            "account Assets:現金  ; kind: TFiscProperty, code: 101\n"
            "account Assets:預金  ; kind: TFiscProperty, code: 110\n"
            "account Assets:預金:普通預金  ; kind: TFiscProperty, code: 111\n"
            "account Assets:車両  ; kind: TDeprecProperty, code: 160\n"
            "    ; deprec.AcquisitionDate: 2024-01-01\n"
            "    ; deprec.AcValue: 1000000\n"
            "    ; deprec.UserBaseValue: 0\n"
            "    ; deprec.Mode: dmLinear\n"
            "    ; deprec.Durable: 5\n"
            "    ; deprec.DeprecTerm: 12\n"
            "    ; deprec.SpecialDeprecValue: 0\n"
            "    ; deprec.OccRatio: 60\n"
            "    ; deprec.Volume: 1\n"
            "    ; deprec.Summary:\n"
            "account Assets:ソフト  ; kind: TInvisibleProperty, code: 170\n"
            "    ; deprec.AcquisitionDate: 2024-01-01\n"
            "    ; deprec.AcValue: 1000000\n"
            "    ; deprec.UserBaseValue: 0\n"
            "    ; deprec.Mode: dmLinear\n"
            "    ; deprec.Durable: 5\n"
            "    ; deprec.DeprecTerm: 12\n"
            "    ; deprec.SpecialDeprecValue: 0\n"
            "    ; deprec.OccRatio: 100\n"
            "    ; deprec.Volume: 1\n"
            "    ; deprec.Summary:\n"
            "account Expenses  ; kind: TFiscLoss\n"
            "account Expenses:消耗品費  ; kind: TFiscLoss, code: 510\n"
            "account Liabilities  ; kind: TFiscDebt\n"
            "account Liabilities:借入金  ; kind: TFiscDebt, code: 310\n"
            "account Equity  ; kind: TFiscCapital\n"
            "account Equity:元入金  ; kind: TFiscPrivateCapital, code: 401\n"
            "account Income  ; kind: TFiscProfit\n"
            "account Income:売上  ; kind: TFiscProfit, code: 601\n"
            "account Equity:Opening balances\n"
            "account Equity:Suspense\n"
            "\n"
            "2024-01-01 Opening balances\n"
            "    Assets:現金  1000 JPY\n"
            "    Assets:預金:普通預金  5000 JPY\n"
            "    Assets:車両  300000 JPY\n"
            "    Assets:ソフト  150000 JPY\n"
            "    Liabilities:借入金  -6000 JPY\n"
            "    Equity:元入金  -450000 JPY\n"
            "\n"
            "2024-01-05 (1) 売上, \"特売\"\n"
            "    Assets:現金  1000.25 JPY\n"
            "    Income:売上  -1000.25 JPY\n"
            "\n"
            "2024-02-10 (2) 備品\n"
            "    Assets:現金  -300 JPY\n"
            "    Expenses:消耗品費  300 JPY\n"
            "\n"
            "2024-02-29 (3) 振替\n"
            "    Assets:現金  -2000 JPY\n"
            "    Assets:預金:普通預金  2000 JPY\n"
            "\n");
}

// --- get and set -----------------------------------------------------------------------------------

TEST_F(CommandsTest, GetResolvesEveryFormOfRef) {
  // Ref may hold placeholders and is filled before the call; Path and Text are used as written.
  struct TCase {
    std::string Ref, Path, Text;
  };
  const TCase Cases[] = {
      {"Owner", "Year", "2024"},
      {"owner", "DataName", "テスト帳簿"},       // "Owner" in any case
      {"{L}", "DataName", "元帳"},               // owned by the root
      {"{l}", "DataName", "元帳"},               // ignoring case
      {"{cash}", "Code", "101"},                 // found anywhere
      {"{L}.FiscProperty", "DataName", "資産"},  // as a stored reference
      {"{L}.Owner", "DataName", "元帳"},
      {"{dep}.{ord}", "CarriedValue", "5,000"},
      {"Owner", "UserAttribute.ShopName", "テスト商店"},  // through an object property
      {"Owner", "UserAttribute", "(TUserAttribute)"},
      {"{cash}", "Value", "-300"},  // as a label shows it: whole yen
      {"{veh}", "Deprec.TotalDeprecValue", "180,000"},
      {"{veh}", "DrCr", "dcDebtor"},
      {"{list}", "CollectionName", "一覧"},
  };
  for (const TCase& C : Cases) {
    std::string Ref = Expect(C.Ref);
    // The {l} row stands for the ledger's name with its first letter in lower case. The comma
    // joins both assignments under the one condition. This relies on the ledger's name starting
    // with N; with another letter the reference would name something else.
    if (C.Ref == "{l}") Ref = Expect("{L}"), Ref[0] = 'n';
    TRun R = Run({"get", File, Ref, C.Path});
    EXPECT_EQ(R.Code, 0) << C.Ref << " " << C.Path << ": " << R.Err;
    // get prints a value as it is displayed and not as the tsv reports do: 5000 comes out as
    // 5,000, and the cash balance of -299.75 as -300.
    EXPECT_EQ(R.Out, C.Text + "\n") << C.Ref << " " << C.Path;
  }
}

TEST_F(CommandsTest, GetRejectsRefsAndPathsThatNameNothing) {
  struct TCase {
    std::string Ref, Path, Error;
  };
  // A dotted REF fails on its first part before the second is looked at, so N0000.FiscProperty
  // complains about N0000. A PATH ending in a dot asks for a property with an empty name, which is
  // a different error from an empty PATH.
  const TCase Cases[] = {
      {"N0000", "DataName", "no object named 'N0000'"},
      {"", "DataName", "empty REF"},
      {"N0000.FiscProperty", "DataName", "no object named 'N0000'"},
      {"{L}.Nothing", "DataName", "owns no object named 'Nothing'"},
      {"{cash}.{L}", "DataName", "owns no object named"},  // B must be owned by A directly
      {"Owner", "NoSuchProperty", "TAccountBook has no property 'NoSuchProperty'"},
      {"Owner", "Year.Value", "TAccountBook.Year is not an object"},
      {"Owner", "UserAttribute.Nope", "TUserAttribute has no property 'Nope'"},
      {"Owner", "", "empty property PATH"},
      {"Owner", "UserAttribute.", "has no property ''"},
  };
  for (const TCase& C : Cases) {
    TRun R = Run({"get", File, Expect(C.Ref), C.Path});
    EXPECT_EQ(R.Code, 1) << C.Ref << " " << C.Path;
    // Standard output stays empty on failure, so a script reading it cannot take an error text for
    // a value. The message is a single line that starts with the program's name.
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err.rfind("kivtool: ", 0), 0u) << R.Err;
    EXPECT_NE(R.Err.find(C.Error), std::string::npos) << R.Err;
    EXPECT_EQ(Lines(R.Err).size(), 1u) << R.Err;
  }
}

TEST_F(CommandsTest, SetWritesThroughThePathAndSavesToOut) {
  std::string Out = Path("out.kiv");
  // The new value starts with a minus sign and still has to be taken as a value, not as an option.
  TRun R = Run({"set", File, Expect("{cash}"), "CarriedValue", "-1500.5", "-o", Out});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(Run({"get", Out, Expect("{cash}"), "Value"}).Out, "-2,800\n");         // -1500.5 + 1000.25 - 2300
  EXPECT_EQ(Run({"get", File, Expect("{cash}"), "CarriedValue"}).Out, "1,000\n");  // the input is untouched

  // From here on each set has no -o and writes back into Out, so every step works on the file the
  // previous step saved.
  ASSERT_EQ(Run({"set", Out, Expect("{L}.FiscProperty"), "DataName", "資産の部"}).Code, 0);  // default: FILE
  EXPECT_EQ(Run({"get", Out, Expect("{L}.FiscProperty"), "DataName"}).Out, "資産の部\n");
  ASSERT_EQ(Run({"set", Out, "Owner", "UserAttribute.UserName", "山田"}).Code, 0);
  EXPECT_EQ(Run({"get", Out, "Owner", "UserAttribute.UserName"}).Out, "山田\n");
  // An enumeration is set by the name of its value, and get returns the same name.
  ASSERT_EQ(Run({"set", Out, Expect("{veh}"), "Deprec.Mode", "dmExp"}).Code, 0);
  EXPECT_EQ(Run({"get", Out, Expect("{veh}"), "Deprec.Mode"}).Out, "dmExp\n");
}

// Each case runs twice, once with a separate output file and once in place, because a failed set
// must neither create the one nor touch the other.
TEST_F(CommandsTest, SetThatCannotWriteSavesNothing) {
  struct TCase {
    std::string Ref, Path, Text, Error;
    bool BadValue;  // reported against FILE, REF and PATH
  };
  const TCase Cases[] = {
      {"{cash}", "CarriedValue", "1,000", "'1,000' は浮動小数点数ではありません",
       true},  // as an edit box refuses it
      {"Owner", "Year", "abc", "'abc' は整数ではありません", true},
      {"Owner", "DataName", "帳簿😀", "文字 U+1F600 は Shift-JIS で表せません", true},
      {"{cash}", "Value", "5", "TFiscProperty.Value is read-only", false},
      {"{veh}", "Deprec.Mode", "dmNone", "'dmNone' is not a value of TDeprecMode", false},
      {"{veh}", "Deprec.DeprecTerm", "13", "償却期間が間違っています", true},
      {"{cash}", "Nothing", "1", "has no property 'Nothing'", false},
      {"Nobody", "DataName", "x", "no object named 'Nobody'", false},
  };
  // Taken before the first run and compared byte for byte after each case, so even rewriting the
  // file with equal contents in another layout would be noticed.
  std::string Before = ReadFile(File);
  for (const TCase& C : Cases) {
    std::string Out = Path("never.kiv");
    TRun R = Run({"set", File, Expect(C.Ref), C.Path, C.Text, "-o", Out});
    EXPECT_EQ(R.Code, 1) << C.Path;
    EXPECT_NE(R.Err.find(C.Error), std::string::npos) << R.Err;
    EXPECT_EQ(R.Err.find(Out), std::string::npos) << "the output file is not at fault: " << R.Err;
    // For a refused value the message must start with the file, REF and PATH in that order. The
    // other cases have already failed on the property, the name or the object, so just the error
    // text is checked for them.
    if (C.BadValue) {
      EXPECT_EQ(R.Err.rfind("kivtool: " + File + ": " + Expect(C.Ref) + " " + C.Path + ": ", 0), 0u) << R.Err;
    }
    // All cases share this one path, which works because none of them may create the file.
    EXPECT_FALSE(std::filesystem::exists(Out)) << C.Path;
    TRun InPlace = Run({"set", File, Expect(C.Ref), C.Path, C.Text});
    EXPECT_EQ(InPlace.Code, 1) << C.Path;
    EXPECT_EQ(ReadFile(File), Before) << C.Path;
  }
}

// A read that reported anything skipped what it could not take: a command that writes refuses to
// save what is left, unless asked to; check fails on such a file.
TEST_F(CommandsTest, CommandsThatWriteRefuseATreeReadWithWarnings) {
  std::string Text = Path("book.txt");
  ASSERT_EQ(Run({"convert", File, Text}).Code, 0);
  std::string Good = ReadFile(Text);
  // One byte that is no Shift-JIS in the book's name, and the whole text form saved as UTF-8.
  std::string OneBad = Good;
  // The searched text is 12 characters long, so At is the first byte of the name, just after the
  // opening quote.
  size_t At = OneBad.find("DataName = '") + 12;
  // 0x81 opens a two-byte character and 0x7F cannot close one. Together they replace the two bytes
  // of the name's first character, so the length and the characters after it stay as they were and
  // a single warning results.
  OneBad[At] = '\x81';
  OneBad[At + 1] = '\x7F';
  struct TCase {
    const char* Name;
    std::string Bytes;
    // The first case expects exactly one warning, in the singular. The UTF-8 case leaves the
    // number open and checks just the plural wording.
    const char* Count;
  } Cases[] = {
      {"onebad.txt", OneBad, "1 reading warning,"},
      {"utf8.txt", Cp932Decode(Good), "reading warnings,"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string F = Path(C.Name), Out = Path("out.kiv");
    WriteFile(F, C.Bytes);
    // The three ways to write: set in place, set to another file, and convert. After each, the
    // input must be unchanged and Out must not exist.
    const std::vector<std::vector<std::string>> Writers = {{"set", F, "Owner", "Year", "2025"},
                                                           {"set", F, "Owner", "Year", "2025", "-o", Out},
                                                           {"convert", F, Out}};
    for (const auto& Args : Writers) {
      TRun R = Run(Args);
      EXPECT_EQ(R.Code, 1) << Args[0];
      EXPECT_NE(R.Err.find(C.Count), std::string::npos) << R.Err;
      EXPECT_NE(R.Err.find("nothing is written (--ignore-read-errors writes what was read)"),
                std::string::npos);
      EXPECT_EQ(ReadFile(F), C.Bytes);
      EXPECT_FALSE(std::filesystem::exists(Out));
    }
    TRun Check = Run({"check", F});
    EXPECT_EQ(Check.Code, 1);
    EXPECT_NE(Check.Out.find("reading errors"), std::string::npos) << Check.Out;
    // Asked for: what was read is written.
    EXPECT_EQ(Run({"convert", F, Out, "--ignore-read-errors"}).Code, 0);
    EXPECT_EQ(Run({"set", F, "Owner", "Year", "2025", "--ignore-read-errors"}).Code, 0);
    EXPECT_EQ(Run({"get", F, "Owner", "Year"}).Out, "2025\n");
    // The next case expects Out to be missing after its refused runs, so the file written on
    // request has to go.
    std::filesystem::remove(Out);
  }
}

// One fault that makes many cells fail (a journal line without a slip, under every account above
// it and in every monthly column) is told once, with the count of the others.
TEST_F(CommandsTest, OneFaultInManyCellsIsToldOnce) {
  std::string Broken = Path("broken.kiv");
  // A temporary book will do, since no object name is needed in what follows.
  TSmallBook().Write(Broken, true);
  TRun R = Run({"balance", Broken, "--month", "3"});
  EXPECT_EQ(R.Code, 1);
  auto L = Lines(R.Err);
  // The first line reports one failing cell in full, and the second gives the number of further
  // cells with the same message. The exit code is 1 all the same.
  ASSERT_EQ(L.size(), 2u) << R.Err;
  EXPECT_NE(L[0].find("MonthlyDrValue: 伝票のない仕訳データです"), std::string::npos) << L[0];
  EXPECT_EQ(L[1].rfind("kivtool: warning: the same in ", 0), 0u) << L[1];
  EXPECT_NE(L[1].find(" more cells: 伝票のない仕訳データです"), std::string::npos) << L[1];
}

// The four yearly columns of balance against the model's own properties read on the same tree, for
// trees the accounts of a book do not usually make: every figure is the model's, and a column the
// model cannot compute is empty with the model's message, in the light read and in the whole tree.
TEST_F(CommandsTest, BalanceColumnsAreTheModelsOwnOnOddTrees) {
  struct TCase {
    const char* Name;
    // A plain function pointer, so the cases must be lambdas without captures; whatever they
    // change has to come in through the three parameters.
    void (*Odd)(TFiscLedger* Ledger, TFiscSubject* Cash, TSlip* Slip);
  } Cases[] = {
      {"as made", [](TFiscLedger*, TFiscSubject*, TSlip*) {}},
      {"a slip among an account's children",
       [](TFiscLedger*, TFiscSubject* Cash, TSlip*) { new TSlip(Cash); }},
      {"an income account inside the revenue group",
       [](TFiscLedger* L, TFiscSubject*, TSlip*) { new TFiscIncome(L->GetProfit()); }},
      {"an income account inside the capital group",
       [](TFiscLedger* L, TFiscSubject*, TSlip*) { new TFiscIncome(L->GetCapital()); }},
      {"lines without a slip and of the other side",
       [](TFiscLedger* L, TFiscSubject* Cash, TSlip* Slip) {
         Post(Cash, dcCreditor, Currency(7), nullptr);
         Post(L->GetDebt(), dcDebtor, Currency(40), Slip);
         Post(L, dcCreditor, Currency(3), Slip);
       }},
  };
  // In the order of the report, since the comparison below pairs them with the cells by position.
  // This array hides the function of the same name inside this test.
  const char* Columns[] = {"InitialCarryOver", "DrValue", "CrValue", "Value"};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // This local tree hides the fixture's Book. Objects made with an owner are released along with
    // it, so the test deletes none of them itself.
    auto* Book = new TAccountBook(nullptr);
    Book->SetYear(2024);
    auto* Ledger = new TFiscLedger(Book);
    auto* Assets = new TFiscProperty(Ledger);
    auto* Cash = new TFiscProperty(Assets);
    Cash->SetCarriedValue(Currency(1000));
    auto* Bank = new TFiscProperty(Assets);
    auto* Loans = new TFiscDebt(Assets);  // a sub-account of the other side
    Loans->SetCarriedValue(Currency(250));
    new TFiscLoss(Ledger);
    new TFiscDebt(Ledger);
    auto* Capitals = new TFiscCapital(Ledger);
    new TFiscPrivateCapital(Capitals);
    auto* Sales = new TFiscProfit(new TFiscProfit(Ledger));
    new TFiscIncome(Book);
    auto* Folder = new TSlipFolder(Book);
    // The slip starts without an owner and gets its date first; binding it to the folder then
    // places it in the tree.
    auto* Slip = new TSlip(nullptr);
    Slip->SetDate(EncodeDate(2024, 3, 1));
    Folder->BindSlip(Slip);
    Post(Cash, dcDebtor, Currency::FromScaled(12345), Slip);
    Post(Sales, dcCreditor, Currency::FromScaled(12345), Slip);
    Post(Bank, dcCreditor, Currency(500), Slip);
    Post(Loans, dcDebtor, Currency(500), Slip);
    // The oddity is added last, on top of the finished ordinary book, so it comes after the
    // regular postings and before any figure is taken.
    C.Odd(Ledger, Cash, Slip);

    // Each row's cells as the model gives them: the amount, or the message of its error.
    std::vector<std::vector<std::string>> Want;
    // A std::function is used because the lambda calls itself by name. It visits a subject before
    // its children, which is the order of the report's rows.
    std::function<void(TFiscSubject*)> Collect = [&](TFiscSubject* S) {
      std::vector<std::string> Row{S->Name()};
      // The try block is the loop's body, so a column that throws leaves its message in the row
      // and the remaining columns are still read.
      for (const char* Column : Columns) try {
          Row.push_back(CurrToStr(GetCurrProp(S, GetPropInfo(S->ClassType(), Column))));
        } catch (const Exception& E) {
          Row.push_back("error: " + E.Message());
        }
      Want.push_back(Row);
      // Journal lines and slips among the children get no row. The type test must precede the
      // cast, as one of the cases puts a slip under an account.
      for (int I = 0; I < S->GetComponentCount(); ++I)
        if (S->ComponentAt(I)->Is<TFiscSubject>() && !S->ComponentAt(I)->Is<TAllotNote>())
          Collect(static_cast<TFiscSubject*>(S->ComponentAt(I)));
    };
    Collect(Ledger);
    // The income account belongs to the book and not to the ledger, so the walk above does not
    // reach it. It comes last, as in the report.
    Collect(Book->GetIncome());
    std::string F = Path("odd.kiv");
    // The tree is gone after this call, so the wanted figures have to be collected before it.
    SaveAndFree(Book, F);

    for (const char* Read : {"", "tree"}) {
      SCOPED_TRACE(*Read ? Read : "default");
      setenv("KIVTOOL_READ", Read, 1);
      TRun R = Run({"balance", F, "--tsv"});
      // Cleared before any assertion that can leave the test, so the setting cannot leak into
      // later runs.
      unsetenv("KIVTOOL_READ");
      auto Rows = Lines(R.Out);
      ASSERT_EQ(Rows.size(), Want.size() + 1) << R.Out;
      bool Failed = false;
      for (size_t I = 0; I < Want.size(); ++I) {
        std::vector<std::string> Cells;
        std::stringstream Line(Rows[I + 1]);
        for (std::string Cell; std::getline(Line, Cell, '\t');) Cells.push_back(Cell);
        // getline yields no cell after a final tab, so a row whose last column is empty comes out
        // one cell short. Resizing restores it and keeps the indexing below within range.
        Cells.resize(9);
        EXPECT_EQ(Cells[0], Want[I][0]);
        for (size_t K = 0; K < 4; ++K) {
          // Slot 0 of a wanted row is the name, and the report has five descriptive columns before
          // the amounts. For CrValue, K is 2, so slot 3 is compared with cell 7.
          const std::string& Expected = Want[I][K + 1];
          if (Expected.rfind("error: ", 0) == 0) {
            Failed = true;
            EXPECT_EQ(Cells[5 + K], "") << Want[I][0] << " " << Columns[K];
            // Seven characters are the length of the "error: " mark, which leaves the model's own
            // message.
            EXPECT_NE(R.Err.find(Expected.substr(7)), std::string::npos) << R.Err;
          } else {
            Currency Got;
            // The cell is parsed and formatted again, so amounts are compared and not their
            // notation.
            EXPECT_TRUE(TryStrToCurr(Cells[5 + K], Got) && CurrToStr(Got) == Expected)
                << Want[I][0] << " " << Columns[K] << ": " << Cells[5 + K] << " for " << Expected;
          }
        }
      }
      // A single failed cell makes the exit code 1, yet every row is still printed, as the row
      // count above requires.
      EXPECT_EQ(R.Code, Failed ? 1 : 0) << R.Err;
    }
  }
}

// Two sets of the same file at once take turns: the second waits for the lock of the first, then
// reads the file that the first saved. Here the test is the first: it holds the lock while the
// tool starts, and saves a changed book the way a set does, by renaming it over the file.
TEST_F(CommandsTest, SetsOfOneFileAtOnceKeepBothChanges) {
  std::string Changed = Path("changed.kiv");
  ASSERT_EQ(Run({"set", File, "Owner", "DataName", "first", "-o", Changed}).Code, 0);
  // Read access is enough for flock. The close-on-exec flag matters: a flock lock belongs to the
  // open file, so an inherited descriptor would keep the lock alive in the child, which would then
  // wait for itself forever.
  int Lock = open(File.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(Lock, 0);
  ASSERT_EQ(flock(Lock, LOCK_EX), 0);
  std::string Program = KIVTOOL_PATH;
  std::vector<std::string> Args = {Program, "set", File, "Owner", "Year", "2030"};
  std::vector<char*> Argv;
  // The pointers lead into the strings of Args, which must therefore stay unchanged until the
  // spawn. The array ends with a null pointer, as posix_spawn requires.
  for (auto& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  // Started directly, because the test has to go on while the tool is still running.
  ASSERT_EQ(posix_spawn(&Pid, Program.c_str(), nullptr, nullptr, Argv.data(), environ), 0);
  usleep(300 * 1000);
  int Status = 0;
  // With WNOHANG a result of 0 means that the child has not ended yet. It is not reaped here, so
  // the blocking wait below can still collect its status.
  EXPECT_EQ(waitpid(Pid, &Status, WNOHANG), 0) << "the second set did not wait";
  // The rename comes before the lock is released. The lock is on the old file, while the path now
  // leads to the new one, so the tool must read through the path again after its wait or the name
  // "first" would be lost.
  ASSERT_EQ(rename(Changed.c_str(), File.c_str()), 0);
  // Closing the sole descriptor of this open file releases the lock and lets the waiting set
  // continue.
  close(Lock);
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Run({"get", File, "Owner", "DataName"}).Out, "first\n");
  EXPECT_EQ(Run({"get", File, "Owner", "Year"}).Out, "2030\n");
}

// --- convert ---------------------------------------------------------------------------------------

TEST_F(CommandsTest, ConvertChoosesEachFormByExtension) {
  std::string Text = Path("book.txt"), Upper = Path("book.TXT"), Back = Path("back.kiv");
  ASSERT_EQ(Run({"convert", File, Text}).Code, 0);
  // The two paths differ in case alone, so this needs a file system that tells upper and lower
  // case apart.
  ASSERT_EQ(Run({"convert", Text, Upper}).Code, 0);
  ASSERT_EQ(Run({"convert", Upper, Back}).Code, 0);
  EXPECT_EQ(ReadFile(Text).rfind("object " + Book.Names["B"] + ": TAccountBook\r\n", 0), 0u);
  EXPECT_EQ(ReadFile(Upper)[0], '\xFF');  // only ".txt" in lower case is the text form
  // From binary to text and back through two further conversions, the file must be the same byte
  // for byte, so the text form may lose nothing of this book.
  EXPECT_EQ(ReadFile(Back), ReadFile(File));
  std::string Tree = Run({"tree", File}).Out;
  EXPECT_EQ(Run({"tree", Text}).Out, Tree);
  EXPECT_EQ(Run({"balance", "--tsv", Text}).Out, Run({"balance", "--tsv", File}).Out);
}

TEST_F(CommandsTest, ConvertToAPlaceThatCannotBeWrittenLeavesNothing) {
  // No folder of this path exists under the scratch folder, so the output cannot be opened. The
  // failure must be told in one line, without a second message from tidying up.
  TRun R = Run({"convert", File, Path("no/such/folder/out.kiv")});
  EXPECT_EQ(R.Code, 1);
  EXPECT_EQ(R.Err.rfind("kivtool: ", 0), 0u);
  EXPECT_EQ(Lines(R.Err).size(), 1u) << R.Err;
}
}  // namespace
