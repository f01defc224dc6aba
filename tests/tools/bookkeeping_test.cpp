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

namespace {
// A new book of 2024 with the standard chart, for entering slips.
class EntryTest : public BookkeepingTest {
 protected:
  void SetUp() override {
    BookkeepingTest::SetUp();
    File = Path("book.kiv");
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
  }
  // The journal as csv rows without the identifiers: SlipNo,Line,Date,Summary,Account,DrCr,Amount.
  std::string Journal() {
    std::string Out;
    auto L = Lines(Run({"journal", File, "--csv"}).Out);
    for (size_t I = 1; I < L.size(); ++I) {
      std::vector<std::string> C;
      std::stringstream S(L[I]);
      for (std::string Cell; std::getline(S, Cell, ',');) C.push_back(Cell);
      if (C.size() != 10) return "bad row: " + L[I];
      Out += C[0] + "," + C[1] + "," + C[2] + "," + C[3] + "," + C[5] + "," + C[8] + "," + C[9] + "\n";
    }
    return Out;
  }
  std::string File;
};

TEST_F(EntryTest, AddFromTheCommandLine) {
  struct TCase {
    std::vector<std::string> Args;  // after FILE
    int Code;
    std::string Out;      // stdout; on failure a part of the error line
    std::string Journal;  // the journal after a success
  };
  const TCase Cases[] = {
      {{"2024/01/08", "店頭売上", "現金=1,100", "売上高=-1000", "仮受消費税"},
       0,
       "1\n",
       "1,1,2024-01-08,店頭売上,現金,dcDebtor,1100\n1,2,2024-01-08,店頭売上,仮受消費税,dcCreditor,100\n"
       "1,3,2024-01-08,店頭売上,売上高,dcCreditor,1000\n"},
      {{"2024-03-31", "家賃", "526=dr 88000", "資産:普通預金=cr88000.5", "Assets:現金=0.5"},
       0,
       "1\n",
       "1,1,2024-03-31,家賃,現金,dcDebtor,0.5\n1,2,2024-03-31,家賃,普通預金,dcCreditor,88000.5\n"
       "1,3,2024-03-31,家賃,地代家賃,dcDebtor,88000\n"},
      {{"today", "x", "現金=1", "雑収入=-1", "--any-date"}, 0, "1\n", ""},
      {{"2024/01/08", "x", "現金=1000", "売上高=-900"},
       1,
       "the slip does not balance: debits 1,000, credits 900, difference 100",
       ""},
      {{"2024/01/08", "x", "現金=1000", "売上高=-900", "--unbalanced"},
       0,
       "1\n",
       "1,1,2024-01-08,x,現金,dcDebtor,1000\n1,2,2024-01-08,x,売上高,dcCreditor,900\n"},
      {{"2025/01/08", "x", "現金=1", "売上高"}, 1, "outside the book's period 2024-01-01 to 2024-12-31", ""},
      {{"2024/02/30", "x", "現金=1", "売上高"}, 1, "DATE: '2024/02/30' is no date", ""},
      {{"2024/01/08", "x", "現金=1", "売上"}, 1, "line 2: no account named '売上'", ""},
      {{"2024/01/08", "x", "現金=1", "所得=-1"}, 1, "line 2: '所得' is the income account", ""},
      {{"2024/01/08", "x", "現金", "売上高"}, 1, "only one line may leave its amount out", ""},
      {{"2024/01/08", "x", "現金=1", "売上高=-1", "雑収入"},
       1,
       "the line without an amount would post 0",
       ""},
      {{"2024/01/08", "x", "現金=0", "売上高"}, 1, "line 1: an amount of 0 posts nothing", ""},
      {{"2024/01/08", "x", "現金=1.23456", "売上高"},
       1,
       "'1.23456' is no amount (at most four decimals)",
       ""},
      {{"2024/01/08", "x", "現金=1e3", "売上高"}, 1, "'1e3' is no amount", ""},
      {{"2024/01/08", "x", "現金=cr-5", "売上高"}, 1, "a side and a sign at once", ""},
      {{"2024/01/08", "x", "現金=10000000000000", "売上高"}, 1, "is no amount (too large)", ""},
      {{"2024/01/08", "smile \xF0\x9F\x98\x80", "現金=1", "売上高"}, 1, "the summary", ""},
      {{"2024/01/08", "x", "現金=1"}, 2, "give DATE, SUMMARY and two LINEs or more", ""},
      {{"2024/01/08", "x", "現金=1", "売上高", "--json"}, 2, "--json reads the slip from standard input", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args[1] + " " + C.Args[2]);
    std::filesystem::remove(File);
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
    std::vector<std::string> Args{"add", File};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    TRun R = RunKeeping(Args, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code) {
      EXPECT_NE(R.Err.find(C.Out), std::string::npos) << R.Err;
      EXPECT_EQ(Journal(), "");
      continue;
    }
    EXPECT_EQ(R.Out, C.Out);
    if (!C.Journal.empty()) {
      EXPECT_EQ(Journal(), C.Journal);
    }
  }
}

TEST_F(EntryTest, AddNumbersSlipsAndADryRunSavesNothing) {
  ASSERT_EQ(Run({"add", File, "2024/01/08", "a", "現金=100", "売上高"}).Out, "1\n");
  std::string Before = ReadFile(File);
  TRun Dry = Run({"add", File, "--dry-run", "2024/01/09", "電車代", "旅費交通費=300", "現金"});
  EXPECT_EQ(Dry.Code, 0) << Dry.Err;
  EXPECT_EQ(Dry.Out,
            "No. 2  2024-01-09  TSlip  電車代\n"
            "    Dr  旅費交通費              300\n"
            "    Cr  現金                    300\n");
  EXPECT_EQ(Dry.Err, "kivtool: dry run: nothing saved\n");
  EXPECT_EQ(ReadFile(File), Before);
  EXPECT_EQ(Run({"add", File, "2024/01/09", "b", "現金=5", "売上高"}).Out, "2\n");
  // A deleted slip's number is not handed out again.
  ASSERT_EQ(Run({"delete", File, "2"}).Code, 0);
  EXPECT_EQ(Run({"add", File, "2024/01/10", "c", "現金=5", "売上高"}).Out, "3\n");
  EXPECT_EQ(Run({"check", File}).Code, 0);
}

TEST_F(EntryTest, AddReadsJsonFromStandardInput) {
  struct TCase {
    std::string Json;
    int Code;
    std::string Out;  // stdout, or a part of the error line
  };
  const std::string Head = R"({"date": "2024-01-08", "summary": "店頭売上\u3000\"特売\"", "lines": )";
  const TCase Cases[] = {
      {Head + R"([{"account": "現金", "debit": 1100}, {"account": "売上高", "credit": "1,000"},
                 {"account": "仮受消費税"}]})",
       0, "1\n"},
      {Head + R"([{"account": "101", "amount": 50.25}, {"account": "売上高", "amount": -50.25}]})", 0, "1\n"},
      {Head + R"([{"account": "現金", "debit": 1100}, {"account": "売上高", "credit": 1000}]})", 1,
       "difference 100"},
      {Head + R"([{"account": "現金", "debit": -5}, {"account": "売上高"}]})", 1,
       "JSON line 1: \"debit\" is not negative"},
      {Head + R"([{"account": "現金", "debit": 1, "credit": 1}, {"account": "売上高"}]})", 1,
       "one of \"amount\", \"debit\" and \"credit\""},
      {Head + R"([{"account": "現金", "debit": 1e3}, {"account": "売上高"}]})", 1, "without an exponent"},
      {Head + R"([{"account": "現金", "dr": 1}, {"account": "売上高"}]})", 1, "unknown member \"dr\""},
      {Head + R"([{"account": "現金", "debit": true}, {"account": "売上高"}]})", 1, "\"debit\" is a number"},
      {Head + R"({"account": "現金"}})", 1, "\"lines\" is a list"},
      {R"({"summary": "x", "lines": []})", 1, "\"date\" is a text"},
      {R"({"date": "2024-01-08", "lines": [], "memo": 1})", 1, "unknown member \"memo\""},
      {R"({"date": "2024-01-08", "date": "2024-01-09", "lines": []})", 1, "member \"date\" twice"},
      {R"({"date": "2024-01-08", "lines": [)", 1, "JSON line 1, column 34: a value expected"},
      {"{\"date\": \"2024-01-08\",\n \"lines\": [] } x", 1, "JSON line 2, column 16: text after the value"},
      {R"({"date": "2024-01-08", "summary": "\ud800", "lines": []})", 1, "a surrogate pair expected"},
      {std::string(100, '[') + std::string(100, ']'), 1, "nested too deeply"},
      {"", 1, "JSON line 1, column 1: a value expected"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Json);
    std::filesystem::remove(File);
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
    std::string Before = ReadFile(File);
    TRun R = KivtoolWithInput({"add", File, "--json"}, C.Json, Dir);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code) {
      EXPECT_NE(R.Err.find(C.Out), std::string::npos) << R.Err;
      EXPECT_EQ(ReadFile(File), Before);
    } else {
      EXPECT_EQ(R.Out, C.Out);
      EXPECT_EQ(Run({"get", File, "資産:現金", "NoteCount"}).Out, "1\n");
    }
  }
  EXPECT_EQ(Run({"journal", File}).Code, 0);
}

TEST_F(EntryTest, AddAsksWhenGivenNoLines) {
  ASSERT_EQ(Run({"add", File, "2024/01/08", "店頭売上 1月", "現金=1100", "売上高=-1000", "仮受消費税"}).Out,
            "1\n");
  ASSERT_EQ(Run({"add", File, "2024/01/09", "電車代", "旅費交通費=300", "現金"}).Out, "2\n");
  // Piped: the date by default (the last slip's), a summary like slip 1's, whose accounts are the
  // defaults; the first amount changed, the last line balances it; an account completed from the
  // beginning of its name.
  std::string Typed =
      "\n"              // date: 2024-01-09
      "店頭売上 2月\n"  // like slip 1
      "\n2200\n"        // 現金 2200
      "\n-200\n"        // 仮受消費税 -200
      "\n\n"            // 売上高, -2000 to balance
      "雑\n"            // two accounts begin so: asked again
      "雑収入\n50\n"    // a fourth line
      "普通\n"          // completed to 普通預金
      "\n"              // -50 balances
      "\n"              // balanced: the lines end
      "y\n";
  TRun R = KivtoolWithInput({"add", File}, Typed, Dir);
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(R.Out, "3\n");
  EXPECT_NE(R.Err.find("Date [2024-01-09]: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("as slip No. 1 2024-01-08 店頭売上 1月"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("Account 1 [現金]: Amount 1 [1100]: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("Amount 3 [-2000]: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("2 accounts: 経費:雑費 収益:雑収入"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("  資産:普通預金\n"), std::string::npos) << R.Err;
  EXPECT_EQ(Journal().substr(Journal().find("3,1,")),
            "3,1,2024-01-09,店頭売上 2月,現金,dcDebtor,2200\n"
            "3,2,2024-01-09,店頭売上 2月,普通預金,dcCreditor,50\n"
            "3,3,2024-01-09,店頭売上 2月,仮受消費税,dcCreditor,200\n"
            "3,4,2024-01-09,店頭売上 2月,売上高,dcCreditor,2000\n"
            "3,5,2024-01-09,店頭売上 2月,雑収入,dcDebtor,50\n");
  // Ending the input, or not saying yes, saves nothing.
  std::string Before = ReadFile(File);
  for (const std::string& Input :
       {std::string("2024/01/10\nx\n現金\n"), std::string("\nx\n現金\n5\n売上高\n\n\nn\n")}) {
    TRun Stop = KivtoolWithInput({"add", File}, Input, Dir);
    EXPECT_EQ(Stop.Code, 1);
    EXPECT_EQ(ReadFile(File), Before);
  }
  // At a terminal: the same questions, the typing echoed.
  TRun T = KivtoolTyping({"add", File}, "2024-02-01\n電車代\n\n\n\n\n\ny\n", Dir);
  ASSERT_EQ(T.Code, 0) << T.Err;
  EXPECT_EQ(T.Out, "4\n");
  // The like slip's lines come in the ledger's order, 現金 first.
  EXPECT_NE(T.Err.find("Account 1 [現金]: \r\nAmount 1 [-300]: "), std::string::npos) << T.Err;
  EXPECT_NE(T.Err.find("Save this slip? (y/n) [y]: y\r\n"), std::string::npos) << T.Err;
  EXPECT_EQ(Run({"get", File, "旅費交通費", "Value"}).Out, "600\n");
}

TEST_F(EntryTest, EditAndDeleteBySlipNumberAndLinePosition) {
  struct TCase {
    std::vector<std::string> Args;  // after the command and FILE
    int Code;
    std::string Out;      // a part of stdout, or of the error line
    std::string Journal;  // slip 2 afterwards (slip 1 never changes)
  };
  const std::string Slip2 =
      "2,1,2024-01-10,家賃,普通預金,dcCreditor,80000\n2,2,2024-01-10,家賃,地代家賃,dcDebtor,80000\n";
  const TCase Cases[] = {
      {{"edit", "2", "--date", "2024/01/25", "--summary", "家賃 1月"},
       0,
       "No. 2  2024-01-25  TSlip  家賃 1月\n",
       "2,1,2024-01-25,家賃 1月,普通預金,dcCreditor,80000\n2,2,2024-01-25,家賃 "
       "1月,地代家賃,dcDebtor,80000\n"},
      {{"edit", "2", "--amount", "88,000"},
       0,
       "88,000",
       "2,1,2024-01-10,家賃,普通預金,dcCreditor,88000\n2,2,2024-01-10,家賃,地代家賃,dcDebtor,88000\n"},
      {{"edit", "2", "1", "--account", "現金"},
       0,
       "Cr  現金",
       "2,1,2024-01-10,家賃,現金,dcCreditor,80000\n2,2,2024-01-10,家賃,地代家賃,dcDebtor,80000\n"},
      {{"edit", "2", "2", "--side", "cr", "--unbalanced"},
       0,
       "Cr  地代家賃",
       "2,1,2024-01-10,家賃,普通預金,dcCreditor,80000\n2,2,2024-01-10,家賃,地代家賃,dcCreditor,80000\n"},
      {{"edit", "2", "2", "--amount", "90000"},
       1,
       "slip No. 2 would not balance: debits 90,000, credits 80,000, difference 10,000",
       Slip2},
      {{"edit", "1", "--amount", "5"}, 1, "the lines of slip No. 1 carry different amounts", Slip2},
      {{"edit", "2", "3", "--amount", "5"}, 1, "slip No. 2 has 2 lines, not 3", Slip2},
      {{"edit", "9", "--summary", "x"}, 1, "no slip No. 9", Slip2},
      {{"edit", "2", "1", "--account", "所得"}, 1, "the income account", Slip2},
      {{"edit", "2", "--date", "2023/12/31"}, 1, "outside the book's period", Slip2},
      {{"edit", "2", "--date", "2024/13/01"}, 2, "--date: '2024/13/01' is no date", Slip2},
      {{"edit", "2", "--amount", "-5"}, 1, "--amount: give the amount above 0", Slip2},
      {{"edit", "2"}, 2, "nothing to change", Slip2},
      {{"edit", "2", "--side", "cr"}, 2, "--side and --account change a LINE", Slip2},
      {{"edit", "2", "1", "--side", "left"}, 2, "--side is dr or cr", Slip2},
      {{"edit", "x2", "--summary", "y"}, 2, "'x2' is no slip number", Slip2},
      {{"edit", "2", "0", "--amount", "1"}, 2, "'0' is no line position", Slip2},
      {{"edit", "2", "--summary", "z", "--dry-run"}, 0, "z\n", Slip2},
      {{"delete", "2"}, 0, "deleted No. 2  2024-01-10  TSlip  家賃\n", ""},
      {{"delete", "2", "--dry-run"}, 0, "deleted No. 2", Slip2},
      {{"delete", "1", "3"}, 1, "slip No. 1 would not balance", Slip2},
      {{"delete", "2", "2", "--unbalanced"}, 0, "No. 2", "2,1,2024-01-10,家賃,普通預金,dcCreditor,80000\n"},
      {{"delete", "3"}, 1, "no slip No. 3", Slip2},
  };
  for (const TCase& C : Cases) {
    std::string Trace;
    for (const auto& A : C.Args) Trace += A + " ";
    SCOPED_TRACE(Trace);
    std::filesystem::remove(File);
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
    ASSERT_EQ(Run({"add", File, "2024/01/08", "売上", "現金=1100", "売上高=-1000", "仮受消費税"}).Code, 0);
    ASSERT_EQ(Run({"add", File, "2024/01/10", "家賃", "地代家賃=80000", "普通預金"}).Code, 0);
    std::string Slip1 = Journal().substr(0, Journal().find("2,1,"));
    std::vector<std::string> Args{C.Args[0], File};
    Args.insert(Args.end(), C.Args.begin() + 1, C.Args.end());
    TRun R = RunKeeping(Args, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    EXPECT_NE((C.Code ? R.Err : R.Out).find(C.Out), std::string::npos) << R.Out << R.Err;
    std::string After = Journal();
    EXPECT_EQ(After.substr(0, Slip1.size()), Slip1);
    EXPECT_EQ(After.substr(Slip1.size()), C.Journal);
  }
}
}  // namespace
