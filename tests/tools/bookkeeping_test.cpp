// kivtool's commands for keeping a book day by day, run as shipped: new books, and for each
// command its good, refused and bad paths, where a refused or bad run leaves the file as it was.
#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {
class BookkeepingTest : public ToolTest {
 protected:
  // Runs kivtool and checks that a failed run wrote nothing: File keeps its bytes (or stays
  // missing), and no temporary file is left beside it.
  TRun RunKeeping(const std::vector<std::string>& Args, const std::string& File) {
    bool Existed = std::filesystem::exists(File);
    std::string Before = Existed ? ReadFile(File) : "";
    TRun R = Run(Args);
    if (R.Code != 0) {
      EXPECT_EQ(std::filesystem::exists(File), Existed) << R.Err;
      if (Existed) {
        EXPECT_EQ(ReadFile(File), Before) << "a failed run changed the file: " << R.Err;
      }
    }
    for (const auto& E : std::filesystem::directory_iterator(Dir))
      EXPECT_EQ(E.path().filename().string().find(".kivtmp"), std::string::npos) << E.path();
    return R;
  }
};

TEST_F(BookkeepingTest, NewWritesAnEmptyBookOfTheYear) {
  struct TCase {
    std::vector<std::string> Options;
    int Code;
    const char* Error;  // a part of stderr, or empty for success
  };
  const TCase Cases[] = {
      {{"--year", "2025", "--owner", "山田 太郎"}, 0, ""},
      {{"--year", "0"}, 2, "--year takes a whole number from 1 to 9999, not '0'"},
      {{"--year", "twenty"}, 2, "--year takes a whole number"},
      {{"--owner", "smile \xF0\x9F\x98\x80"}, 1, "book.kiv"},  // no Shift-JIS form: nothing saved
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Options.empty() ? "" : C.Options[1]);
    std::string File = Path("book.kiv");
    std::filesystem::remove(File);
    std::vector<std::string> Args{"new", File};
    Args.insert(Args.end(), C.Options.begin(), C.Options.end());
    TRun R = RunKeeping(Args, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    EXPECT_NE(R.Err.find(C.Error), std::string::npos) << R.Err;
    if (C.Code) continue;
    EXPECT_EQ(Run({"get", File, "Owner", "Year"}).Out, "2025\n");
    EXPECT_EQ(Run({"get", File, "Owner", "UserAttribute.UserName"}).Out, "山田 太郎\n");
    TRun Check = Run({"check", File});
    EXPECT_EQ(Check.Code, 0) << Check.Out << Check.Err;
    TRun Journal = Run({"journal", File});
    EXPECT_EQ(Journal.Code, 0) << Journal.Err;
    EXPECT_EQ(Journal.Out, "");
    // Every account is there, at 0.
    TRun Balance = Run({"balance", File, "--tsv"});
    EXPECT_EQ(Balance.Code, 0) << Balance.Err;
    auto L = Lines(Balance.Out);
    EXPECT_GT(L.size(), 50u);
    for (size_t I = 1; I < L.size(); ++I) EXPECT_EQ(L[I].substr(L[I].rfind('\t')), "\t0") << L[I];
  }
}

TEST_F(BookkeepingTest, NewNeverReplacesAFile) {
  std::string File = Path("book.kiv");
  WriteFile(File, "not a book");
  TRun R = RunKeeping({"new", File}, File);
  EXPECT_EQ(R.Code, 1);
  EXPECT_EQ(R.Err, "kivtool: " + File + ": the file exists; nothing is written\n");
  // Without --year the book is of this year.
  std::string Other = Path("other.txt");
  ASSERT_EQ(Run({"new", Other}).Code, 0);
  time_t Now = time(nullptr);
  tm Local{};
  localtime_r(&Now, &Local);
  EXPECT_EQ(Run({"get", Other, "Owner", "Year"}).Out, std::to_string(Local.tm_year + 1900) + "\n");
}

}  // namespace

namespace {
// The small book of the command tests, for the commands that read and correct it.
class SmallBookTest : public BookkeepingTest {
 protected:
  void SetUp() override {
    BookkeepingTest::SetUp();
    File = Path("book.kiv");
    Book.Write(File);
  }
  std::string Expect(const std::string& Text) const { return Fill(Text, Book.Names); }
  TSmallBook Book;
  std::string File;
};

TEST_F(SmallBookTest, AccountsAreNamedByNameCodeOrPath) {
  std::string Dup = Path("dup.kiv");
  ASSERT_EQ(Run({"set", File, "借入金", "DataName", "現金", "-o", Dup}).Code, 0);
  struct TCase {
    std::string File, Ref, Path;
    int Code;
    std::string Out;  // stdout, or the error line
  };
  const TCase Cases[] = {
      {File, "現金", "Code", 0, "101\n"},
      {File, "101", "DataName", 0, "現金\n"},
      {File, "預金", "Value", 0, "7,000\n"},  // the parent, not its sub-account
      {File, "資産:預金:普通預金", "Code", 0, "111\n"},
      {File, "Assets:預金:普通預金", "Code", 0, "111\n"},  // the group as export-ledger names it
      {File, "所得", "Value", 0, "700\n"},                 // the income account beside the ledger
      {File, "FiscProperty", "DataName", 0, "資産\n"},     // component names still come first
      {File, "普通預金:預金", "Code", 1, "kivtool: no object named '普通預金:預金'\n"},
      {File, "Expenses:預金:普通預金", "Code", 1, "kivtool: no object named 'Expenses:預金:普通預金'\n"},
      {File, "111x", "Code", 1, "kivtool: no object named '111x'\n"},
      {Dup, "現金", "Code", 1,
       "kivtool: '現金' names 2 accounts: 資産:現金 (101), 負債:現金 (310); give the code or the path from "
       "the "
       "group\n"},
      {Dup, "負債:現金", "Code", 0, "310\n"},
      {Dup, "310", "DataName", 0, "現金\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Ref);
    TRun R = Run({"get", C.File, C.Ref, C.Path});
    EXPECT_EQ(R.Code, C.Code);
    EXPECT_EQ(C.Code ? R.Err : R.Out, C.Out);
  }
  // set takes accounts the same way.
  TRun Set = RunKeeping({"set", Dup, "現金", "Code", "999"}, Dup);
  EXPECT_EQ(Set.Code, 1);
  EXPECT_EQ(Run({"set", File, "101", "Code", "100"}).Code, 0);
  EXPECT_EQ(Run({"get", File, "現金", "Code"}).Out, "100\n");
}

TEST_F(SmallBookTest, SetTakesDatesAsGetPrintsThem) {
  struct TCase {
    const char* Text;
    int Code;
    const char* Shown;  // get's text after the set
  };
  const TCase Cases[] = {
      {"2024/03/01", 0, "2024/03/01"},
      {"2024-03-02", 0, "2024/03/02"},
      {"20240303", 0, "2024/03/03"},
      {"2024/3/4", 0, "2024/03/04"},
      {"45360", 0, "2024/03/09"},
      {"2024/02/30", 1, ""},
      {"2024/03", 1, ""},
      {"2024-03/05", 1, ""},
      {"tomorrow", 1, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::string Ref = Book.Names["s1"];
    TRun R = RunKeeping({"set", File, Ref, "Date", C.Text}, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code == 0) {
      EXPECT_EQ(Run({"get", File, Ref, "Date"}).Out, std::string(C.Shown) + "\n");
    }
  }
  ASSERT_EQ(Run({"set", File, Book.Names["s1"], "Date", "today"}).Code, 0);
  time_t Now = time(nullptr);
  tm L{};
  localtime_r(&Now, &L);
  char Today[64];
  std::strftime(Today, sizeof Today, "%Y/%m/%d\n", &L);
  EXPECT_EQ(Run({"get", File, Book.Names["s1"], "Date"}).Out, Today);
}

TEST_F(SmallBookTest, GetEscapesABackslashToo) {
  ASSERT_EQ(Run({"set", File, "現金", "DataName", "a\\nb\nc"}).Code, 0);
  EXPECT_EQ(Run({"get", File, Book.Names["cash"], "DataName"}).Out, "a\\\\nb\\nc\n");
}

TEST_F(SmallBookTest, RegisterRunsTheBalanceOfAnAccount) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Out;
  };
  const std::string Head = "SlipNo\tLine\tDate\tSummary\tAccount\tAccountCode\tDrValue\tCrValue\tBalance\n";
  const TCase Cases[] = {
      {{"現金", "--tsv"},
       Head + "1\t1\t2024-01-05\t売上, \"特売\"\t現金\t101\t1000.25\t\t2000.25\n"
              "2\t1\t2024-02-10\t備品\t現金\t101\t\t300\t1700.25\n"
              "3\t1\t2024-02-29\t振替\t現金\t101\t\t2000\t-299.75\n"},
      {{"101", "--tsv", "--begin", "2024/02/01", "--end", "2024-02-10"},
       Head + "2\t1\t2024-02-10\t備品\t現金\t101\t\t300\t1700.25\n"},
      // A parent lists its sub-accounts' lines, in its own sense.
      {{"預金", "--csv"},
       "SlipNo,Line,Date,Summary,Account,AccountCode,DrValue,CrValue,Balance\n"
       "3,2,2024-02-29,振替,普通預金,111,2000,,7000\n"},
      {{"売上", "--tsv", "--begin", "2024-02-01"}, Head},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args[0]);
    std::vector<std::string> Args{"register", File};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    TRun R = Run(Args);
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(R.Out, C.Out);
  }
  // The table opens with what was carried over.
  auto L = Lines(Run({"register", File, "現金", "--begin", "2024-02-01"}).Out);
  ASSERT_EQ(L.size(), 5u);
  EXPECT_NE(L[2].find("(carried over)"), std::string::npos);
  EXPECT_EQ(L[2].substr(L[2].size() - 8), "2,000.25");
  TRun Unknown = Run({"register", File, "現金預金"});
  EXPECT_EQ(Unknown.Code, 1);
  EXPECT_EQ(Unknown.Err, "kivtool: no account named '現金預金'\n");
}

TEST_F(SmallBookTest, BalanceOfAPeriod) {
  TRun R = Run({"balance", File, "--tsv", "--begin", "2024/02/01", "--end", "2024-02-10"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  auto L = Lines(R.Out);
  ASSERT_EQ(L.size(), 17u);
  EXPECT_EQ(L[3], Expect("{cash}\tTFiscProperty\t現金\t101\tdcDebtor\t2000.25\t0\t300\t1700.25"));
  EXPECT_EQ(L[5], Expect("{ord}\tTFiscProperty\t普通預金\t111\tdcDebtor\t5000\t0\t0\t5000"));
  EXPECT_EQ(L[15], Expect("{sales}\tTFiscProfit\t売上\t601\tdcCreditor\t1000.25\t0\t0\t1000.25"));
  EXPECT_EQ(L[16], Expect("{inc}\tTFiscIncome\t所得\t\tdcCreditor\t0\t0\t0\t700.25"));
  // The whole year as a period gives the year's figures; csv holds the same cells.
  TRun Year = Run({"balance", File, "--tsv", "--begin", "2024-01-01", "--end", "2024-12-31"});
  EXPECT_EQ(Year.Out, Run({"balance", File, "--tsv"}).Out);
  std::string Csv = Run({"balance", File, "--csv"}).Out, Tsv = Run({"balance", File, "--tsv"}).Out;
  for (char& C : Tsv)
    if (C == '\t') C = ',';
  EXPECT_EQ(Csv, Tsv);
  // journal keeps the slips of the period.
  auto J = Lines(Run({"journal", File, "--csv", "--begin", "2024-02-10", "--end", "2024-02-28"}).Out);
  ASSERT_EQ(J.size(), 3u);
  EXPECT_EQ(J[1].substr(0, 15), "2,1,2024-02-10,");
  EXPECT_EQ(Lines(Run({"journal", File, "--begin", "2024-03-01"}).Out).size(), 0u);
}

TEST_F(SmallBookTest, AccountsListsTheChart) {
  TRun R = Run({"accounts", File, "--tsv", "--depth", "2"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  auto L = Lines(R.Out);
  ASSERT_EQ(L.size(), 15u);  // the header, five groups, eight accounts, the income account
  EXPECT_EQ(L[0], "Path\tDataName\tCode\tClass\tKind\tDrCr\tValue\tOID");
  EXPECT_EQ(L[1], "資産\t資産\t\tTFiscProperty\t資産に属する科目\tdcDebtor\t456700.25\tFiscProperty");
  EXPECT_EQ(L[2], Expect("資産:現金\t現金\t101\tTFiscProperty\t資産に属する科目\tdcDebtor\t-299.75\t{cash}"));
  EXPECT_EQ(L[3].substr(0, 14), "資産:預金\t");  // 普通預金 is at depth 3
  EXPECT_EQ(L[14], Expect("所得\t所得\t\tTFiscIncome\t所得（利益）\tdcCreditor\t700.25\t{inc}"));
  auto Table = Lines(Run({"accounts", File, "--depth", "1"}).Out);
  ASSERT_EQ(Table.size(), 8u);  // title, rule, five groups, income
  EXPECT_EQ(Table[0], "Account  Code  Kind                      Side     Balance");
  EXPECT_EQ(Table[2], "資産           資産に属する科目          Dr    456,700.25");
  EXPECT_EQ(Lines(Run({"accounts", File}).Out).size(), 17u);  // and 普通預金
}
}  // namespace
