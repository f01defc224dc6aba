// kivtool's commands for keeping a book day by day, run as shipped: new books, and for each
// command its good, refused and bad paths, where a refused or bad run leaves the file as it was.
#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {
// Drives kivtool on book files and judges each run by its exit code, stdout and stderr, then
// mostly reads the result back with a second command such as get or journal. The fixtures stack:
// BookkeepingTest adds RunKeeping, SmallBookTest starts from a ready book with three slips,
// EntryTest from a new book of 2024, and ImportTest adds Import to EntryTest. Most tests walk a
// table of cases, and where a case needs a clean start, the loop removes File and makes it again
// with new. Helpers shared by the tests reduce output to identifier-free text, so that expected
// values can be written down in full.
class BookkeepingTest : public ToolTest {
 protected:
  // Runs kivtool and checks that a failed run wrote nothing: File keeps its bytes (or stays
  // missing), and no temporary file is left beside it.
  TRun RunKeeping(const std::vector<std::string>& Args, const std::string& File) {
    bool Existed = std::filesystem::exists(File);
    // For a missing file Before stays empty and is not used again: the comparison of bytes below
    // runs only if Existed is true.
    std::string Before = Existed ? ReadFile(File) : "";
    TRun R = Run(Args);
    if (R.Code != 0) {
      // Compared with Existed rather than with true, so it catches both ways to fail: a refused
      // command that creates a file, and one that removes the file it was given.
      EXPECT_EQ(std::filesystem::exists(File), Existed) << R.Err;
      if (Existed) {
        EXPECT_EQ(ReadFile(File), Before) << "a failed run changed the file: " << R.Err;
      }
    }
    // This runs after successful commands too, since a good run has to clean up its temporary file
    // as well. Only Dir itself is looked through, not folders within it.
    for (const auto& E : std::filesystem::directory_iterator(Dir))
      EXPECT_EQ(E.path().filename().string().find(".kivtmp"), std::string::npos) << E.path();
    return R;
  }
};

TEST_F(BookkeepingTest, NewWritesAnEmptyBookOfTheYear) {
  struct TCase {
    std::vector<std::string> Options;
    int Code;
    // The text is looked for with find, and an empty text is found at position 0 of any string, so
    // a success row accepts whatever stderr holds. A row for a failure therefore needs a text of
    // its own to test anything.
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
    // new refuses a name that is taken, so the book left by the case before must go first. On the
    // first pass there is nothing to remove, which std::filesystem::remove reports by returning
    // false, not by throwing.
    std::filesystem::remove(File);
    std::vector<std::string> Args{"new", File};
    Args.insert(Args.end(), C.Options.begin(), C.Options.end());
    TRun R = RunKeeping(Args, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    EXPECT_NE(R.Err.find(C.Error), std::string::npos) << R.Err;
    // What follows reads the saved book, which exists only after a success. The year 2025 and the
    // owner are written out there, so they fit the one successful row; another such row would need
    // expected values of its own.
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
    // A lower bound, so that the standard chart can gain accounts without breaking the test. It
    // also keeps the loop below from passing on an empty listing.
    EXPECT_GT(L.size(), 50u);
    // Starts at 1 to skip the header. The last cell is cut out together with its tab: a balance of
    // 10 gives "\t10", which differs from "\t0", while a comparison of the last character alone
    // would take it for 0.
    for (size_t I = 1; I < L.size(); ++I) EXPECT_EQ(L[I].substr(L[I].rfind('\t')), "\t0") << L[I];
  }
}

TEST_F(BookkeepingTest, NewNeverReplacesAFile) {
  std::string File = Path("book.kiv");
  WriteFile(File, "not a book");
  // The file holds text that is no book at all, so the refusal rests on the name being taken, not
  // on what the file contains. RunKeeping compares the bytes afterwards.
  TRun R = RunKeeping({"new", File}, File);
  EXPECT_EQ(R.Code, 1);
  EXPECT_EQ(R.Err, "kivtool: " + File + ": the file exists; nothing is written\n");
  // A link to nothing is a name taken too: writing through it would make a file elsewhere.
  std::string Link = Path("link.kiv");
  // A check that follows links reports that nothing is there, so it would treat this name as free,
  // and opening it for writing would create nowhere.kiv. That is why the test looks at the target
  // after the run and not only at the exit code.
  ASSERT_EQ(symlink(Path("nowhere.kiv").c_str(), Link.c_str()), 0);
  EXPECT_EQ(Run({"new", Link}).Code, 1);
  EXPECT_FALSE(FileExists(Path("nowhere.kiv")));
  // A name that cannot be made says why and leaves nothing behind.
  R = Run({"new", Path("no/such/folder/book.kiv")});
  EXPECT_EQ(R.Code, 1);
  EXPECT_NE(R.Err.find("No such file or directory"), std::string::npos) << R.Err;
  // Without --year the book is of this year.
  std::string Other = Path("other.txt");
  // The name ends in .txt on purpose: new takes a name without the .kiv ending.
  ASSERT_EQ(Run({"new", Other}).Code, 0);
  time_t Now = time(nullptr);
  tm Local{};
  localtime_r(&Now, &Local);
  // tm_year counts from 1900, so 2024 is held as 124 and needs 1900 added before it is compared
  // with the book's year.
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
  // Puts the book's own identifiers in place of marks such as {cash} or {sales}, so that an
  // expected row can show the identifier column without fixing its value in the test.
  std::string Expect(const std::string& Text) const { return Fill(Text, Book.Names); }
  TSmallBook Book;
  std::string File;
};

TEST_F(SmallBookTest, AccountsAreNamedByNameCodeOrPath) {
  std::string Dup = Path("dup.kiv");
  // Renaming 借入金 gives the name 現金 to two accounts, code 101 among the assets and 310 among the
  // liabilities. With -o the result goes to Dup and File keeps its unique names, so the cases can
  // use either book.
  ASSERT_EQ(Run({"set", File, "借入金", "DataName", "現金", "-o", Dup}).Code, 0);
  struct TCase {
    std::string File, Ref, Path;
    int Code;
    std::string Out;  // stdout, or the error line
  };
  // A path must run from the group downwards, so 普通預金:預金 finds nothing, and a wrong group such as
  // Expenses is not forgiven. A code has to match as a whole: 111x is not read as 111. A name held
  // by two accounts is refused with both paths and codes listed, and either the path or the code
  // then settles it. Note that get shows the income as 700 where balance --tsv shows 700.25, so
  // expected texts cannot be moved between commands.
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
    // The whole text is compared, not a part of it, so the refusals pin the exact wording of the
    // error line.
    EXPECT_EQ(C.Code ? R.Err : R.Out, C.Out);
  }
  // set takes accounts the same way.
  TRun Set = RunKeeping({"set", Dup, "現金", "Code", "999"}, Dup);
  EXPECT_EQ(Set.Code, 1);
  EXPECT_EQ(Run({"set", File, "101", "Code", "100"}).Code, 0);
  // The account was addressed by its old code and is read back by name, since 101 no longer names
  // it once the set has worked.
  EXPECT_EQ(Run({"get", File, "現金", "Code"}).Out, "100\n");
}

TEST_F(SmallBookTest, SetTakesDatesAsGetPrintsThem) {
  struct TCase {
    const char* Text;
    int Code;
    const char* Shown;  // get's text after the set
  };
  // Eight digits are read as year, month and day, while the shorter 45360 is a day count from
  // 1899-12-30: 45292 is 2024-01-01, and 68 days later is 2024/03/09. Year-first dates may use
  // slashes or hyphens but not both in one date, and leading zeros may be left out. The day must
  // exist: 2024 is a leap year, yet February 30 is refused.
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
    // The cases share one book and their changes pile up. That does no harm, because each
    // successful set replaces the whole date and the refused ones must leave the bytes as they
    // were.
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
  // The format ends in a newline because get prints one after the value, so the two texts can be
  // compared directly. The slashes and padded digits are those get uses for any date in the table
  // above.
  std::strftime(Today, sizeof Today, "%Y/%m/%d\n", &L);
  EXPECT_EQ(Run({"get", File, Book.Names["s1"], "Date"}).Out, Today);
}

TEST_F(SmallBookTest, GetEscapesABackslashToo) {
  // The value is a, a backslash, n, b, a real line break, c. get doubles the backslash and writes
  // the break as backslash and n; without the doubling both would print alike and a reader could
  // not tell them apart.
  ASSERT_EQ(Run({"set", File, "現金", "DataName", "a\\nb\nc"}).Code, 0);
  // The account is read by its identifier because the set has just replaced the name 現金, which no
  // longer finds it.
  EXPECT_EQ(Run({"get", File, Book.Names["cash"], "DataName"}).Out, "a\\\\nb\\nc\n");
}

TEST_F(SmallBookTest, RegisterRunsTheBalanceOfAnAccount) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Out;
  };
  const std::string Head = "SlipNo\tLine\tDate\tSummary\tAccount\tAccountCode\tDrValue\tCrValue\tBalance\n";
  // The running balance starts from what the account held before: 1000 + 1000.25 = 2000.25, less
  // 300 = 1700.25, less 2000 = -299.75. A period cuts the rows but not the history, so from
  // February on slip 2 still shows 1700.25. Both ends count as inside: slip 2, dated on the end
  // day, is listed. For 預金 the balance is 5000 + 2000 = 7000. An account without lines in the
  // period still gets the header.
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
  // The title, a rule, the carried-over row, then slips 2 and 3. The csv and tsv forms have no
  // carried-over row, as the cases above show.
  ASSERT_EQ(L.size(), 5u);
  EXPECT_NE(L[2].find("(carried over)"), std::string::npos);
  // "2,000.25" is eight bytes, and the table puts the balance last, so the end of the row is
  // enough and the column widths do not matter here.
  EXPECT_EQ(L[2].substr(L[2].size() - 8), "2,000.25");
  TRun Unknown = Run({"register", File, "現金預金"});
  EXPECT_EQ(Unknown.Code, 1);
  // register looks among accounts only, so its message says "no account named", where get, which
  // also finds other objects, says "no object named".
  EXPECT_EQ(Unknown.Err, "kivtool: no account named '現金預金'\n");
}

TEST_F(SmallBookTest, BalanceOfAPeriod) {
  TRun R = Run({"balance", File, "--tsv", "--begin", "2024/02/01", "--end", "2024-02-10"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  auto L = Lines(R.Out);
  // The header, the ledger, five groups, eight accounts, the sub-account 普通預金 and the income
  // account. The rows picked by index below depend on this order.
  ASSERT_EQ(L.size(), 17u);
  // The last four cells are the balance before the period, its debits, its credits and the balance
  // after: 2000.25 + 0 - 300 = 1700.25. Slip 3 of February 29 lies after the end and must not
  // count.
  EXPECT_EQ(L[3], Expect("{cash}\tTFiscProperty\t現金\t101\tdcDebtor\t2000.25\t0\t300\t1700.25"));
  EXPECT_EQ(L[5], Expect("{ord}\tTFiscProperty\t普通預金\t111\tdcDebtor\t5000\t0\t0\t5000"));
  EXPECT_EQ(L[15], Expect("{sales}\tTFiscProfit\t売上\t601\tdcCreditor\t1000.25\t0\t0\t1000.25"));
  EXPECT_EQ(L[16], Expect("{inc}\tTFiscIncome\t所得\t\tdcCreditor\t0\t0\t0\t700.25"));
  // The whole year as a period gives the year's figures; csv holds the same cells.
  TRun Year = Run({"balance", File, "--tsv", "--begin", "2024-01-01", "--end", "2024-12-31"});
  EXPECT_EQ(Year.Out, Run({"balance", File, "--tsv"}).Out);
  std::string Csv = Run({"balance", File, "--csv"}).Out, Tsv = Run({"balance", File, "--tsv"}).Out;
  // Swapping tabs for commas gives the true csv only because no cell of this book's balance holds
  // a comma or a quote, which csv would have to quote. The journal could not be compared this way,
  // since the summary of slip 1 holds both.
  for (char& C : Tsv)
    if (C == '\t') C = ',';
  EXPECT_EQ(Csv, Tsv);
  // journal keeps the slips of the period.
  auto J = Lines(Run({"journal", File, "--csv", "--begin", "2024-02-10", "--end", "2024-02-28"}).Out);
  // The header and the two lines of slip 2. The period ends on February 28, one day before slip 3.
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
  // Fourteen bytes: six for 資産, one for the colon, six for 預金 and the tab. Including the tab
  // proves that the path ends there and is not the beginning of 資産:預金:普通預金.
  EXPECT_EQ(L[3].substr(0, 14), "資産:預金\t");  // 普通預金 is at depth 3
  EXPECT_EQ(L[14], Expect("所得\t所得\t\tTFiscIncome\t所得（利益）\tdcCreditor\t700.25\t{inc}"));
  auto Table = Lines(Run({"accounts", File, "--depth", "1"}).Out);
  ASSERT_EQ(Table.size(), 8u);  // title, rule, five groups, income
  EXPECT_EQ(Table[0], "Account  Code  Kind                      Side     Balance");
  // Columns are padded by width on the screen, where a kanji takes two places. 資産 fills 4 and is
  // followed by 11 blanks, so the kind starts at column 15, right under "Kind". Padding by bytes,
  // 6 for 資産, would shift it.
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
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // book. The fixed year matters: the dates in the tests lie in 2024, and commands refuse dates
    // outside the book's period.
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
  }
  // The journal's rows without the identifiers: SlipNo,Line,Date,Summary,Account,DrCr,Amount.
  std::string Journal() {
    std::string Out;
    auto L = Lines(Run({"journal", File, "--tsv"}).Out);
    for (size_t I = 1; I < L.size(); ++I) {
      std::vector<std::string> C;
      std::stringstream S(L[I]);
      for (std::string Cell; std::getline(S, Cell, '\t');) C.push_back(Cell);
      // A row of another shape comes back as text instead of being skipped, so the caller's
      // comparison fails and shows the row.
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
  // A plain amount is a debit and a negative one a credit; dr and cr say it in words, but not
  // together with a sign. One line may leave its amount out and takes what is missing: 1100 - 1000
  // leaves a credit of 100 for 仮受消費税. The journal then lists the lines in the ledger's order, not
  // as typed, so 仮受消費税 comes before 売上高. The case with today needs --any-date, because today need
  // not lie in 2024, and it gives no journal, because its date changes.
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
    // Reads the second and third argument, so every row needs at least three, even one that tests
    // for too few lines.
    SCOPED_TRACE(C.Args[1] + " " + C.Args[2]);
    std::filesystem::remove(File);
    // A book of its own for each case is what makes "1\n" the right output of every success: the
    // number printed is that of the first slip.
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
    // A success row with an empty Journal skips this check; it does not claim that the journal is
    // empty.
    if (!C.Journal.empty()) {
      EXPECT_EQ(Journal(), C.Journal);
    }
  }
}

TEST_F(EntryTest, AddNumbersSlipsAndADryRunSavesNothing) {
  ASSERT_EQ(Run({"add", File, "2024/01/08", "a", "現金=100", "売上高"}).Out, "1\n");
  std::string Before = ReadFile(File);
  // The dry run shows the slip as No. 2, yet the next real add gets 2 as well: trying a slip out
  // must not use up its number.
  TRun Dry = Run({"add", File, "--dry-run", "2024/01/09", "電車代", "旅費交通費=300", "現金"});
  EXPECT_EQ(Dry.Code, 0) << Dry.Err;
  EXPECT_EQ(Dry.Out,
            "No. 2  2024-01-09  TSlip  電車代\n"
            "    Dr  旅費交通費              300\n"
            "    Cr  現金                    300\n");
  // The notice goes to stderr, so stdout carries the slip alone and can be piped on.
  EXPECT_EQ(Dry.Err, "kivtool: dry run: nothing saved\n");
  EXPECT_EQ(ReadFile(File), Before);
  EXPECT_EQ(Run({"add", File, "2024/01/09", "b", "現金=5", "売上高"}).Out, "2\n");
  // A deleted slip's number is not handed out again.
  ASSERT_EQ(Run({"delete", File, "2"}).Code, 0);
  // With slip 2 deleted the highest number present is 1, so counting from the slips still there
  // would give 2 again. The expected 3 shows that the book remembers the numbers it has handed
  // out.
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
  // An amount may be a number or a text with separators, and "amount" carries a sign where "debit"
  // and "credit" must not be negative. Unknown and repeated members are refused instead of
  // ignored, so a misspelt name cannot lose data. Columns count from 1 and point at the place
  // where reading stopped: the unfinished list is 33 characters long, so the missing value is
  // reported at column 34. 1e3 is valid JSON but is still refused as an amount.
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
    // RunKeeping passes no standard input, so the comparison of bytes is made by hand here and
    // after the run.
    std::string Before = ReadFile(File);
    TRun R = KivtoolWithInput({"add", File, "--json"}, C.Json, Dir);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code) {
      EXPECT_NE(R.Err.find(C.Out), std::string::npos) << R.Err;
      EXPECT_EQ(ReadFile(File), Before);
    } else {
      EXPECT_EQ(R.Out, C.Out);
      // Each successful case posts one line to 現金, by name or by its code 101, so a count of 1
      // shows that the slip was saved, and only once.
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
  // The questions are looked for in stderr; stdout holds nothing but the new slip's number, which
  // a script can read.
  EXPECT_NE(R.Err.find("Date [2024-01-09]: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("as slip No. 1 2024-01-08 店頭売上 1月"), std::string::npos) << R.Err;
  // Both questions stand on one line because piped input is not echoed: the Enter that accepts 現金
  // leaves no line break in the output. At a terminal a break comes between them, as checked
  // further down.
  EXPECT_NE(R.Err.find("Account 1 [現金]: Amount 1 [1100]: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("Amount 3 [-2000]: "), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("2 accounts: 経費:雑費 収益:雑収入"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("  資産:普通預金\n"), std::string::npos) << R.Err;
  // 普通預金 was entered fifth but is listed second, because lines are stored in the ledger's order.
  // The amounts cancel out: debits 2200 + 50 against credits 50 + 200 + 2000.
  EXPECT_EQ(Journal().substr(Journal().find("3,1,")),
            "3,1,2024-01-09,店頭売上 2月,現金,dcDebtor,2200\n"
            "3,2,2024-01-09,店頭売上 2月,普通預金,dcCreditor,50\n"
            "3,3,2024-01-09,店頭売上 2月,仮受消費税,dcCreditor,200\n"
            "3,4,2024-01-09,店頭売上 2月,売上高,dcCreditor,2000\n"
            "3,5,2024-01-09,店頭売上 2月,雑収入,dcDebtor,50\n");
  // Ending the input, or not saying yes, saves nothing.
  std::string Before = ReadFile(File);
  // The first input ends at the question for the first amount. The second completes a balanced
  // slip of 5, ends the lines with an empty account and then answers n, so only the last answer
  // keeps it from being saved.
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
  EXPECT_NE(T.Err.find("Save this slip? (y/n) [y]: y\x1B[K\r\n"), std::string::npos) << T.Err;
  // 300 from slip 2 and 300 from the slip just copied from it.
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
    // Taken from the journal itself, as everything before the first row of slip 2. Its length
    // later splits the new journal into the part that must be unchanged and the part compared with
    // the case.
    std::string Slip1 = Journal().substr(0, Journal().find("2,1,"));
    // The case begins with the command, but kivtool wants FILE right after it, so File is put
    // between the first argument and the rest.
    std::vector<std::string> Args{C.Args[0], File};
    Args.insert(Args.end(), C.Args.begin() + 1, C.Args.end());
    TRun R = RunKeeping(Args, File);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    EXPECT_NE((C.Code ? R.Err : R.Out).find(C.Out), std::string::npos) << R.Out << R.Err;
    std::string After = Journal();
    EXPECT_EQ(After.substr(0, Slip1.size()), Slip1);
    // This also covers --dry-run. Such a run ends with 0, and RunKeeping compares the file only
    // after failures, so it is the unchanged slip 2 here that shows nothing was saved.
    EXPECT_EQ(After.substr(Slip1.size()), C.Journal);
  }
}
}  // namespace

namespace {
TEST_F(SmallBookTest, TreeStopsAtADepthAndLeavesLinesOut) {
  auto Full = Lines(Run({"tree", File}).Out);
  struct TCase {
    std::vector<std::string> Options;
    size_t Count;  // lines printed
  };
  ASSERT_EQ(Full.size(), 29u);
  // Depth 0 is the book alone, and depth 1 adds the four objects directly in it. --no-lines takes
  // away the six slip lines, two for each of the three slips, and leaves 23.
  const TCase Cases[] = {{{"--depth", "0"}, 1}, {{"--depth", "1"}, 5}, {{"--no-lines"}, 29 - 6}, {{}, 29}};
  for (const TCase& C : Cases) {
    std::vector<std::string> Args{"tree", File};
    Args.insert(Args.end(), C.Options.begin(), C.Options.end());
    TRun R = Run(Args);
    ASSERT_EQ(R.Code, 0) << R.Err;
    auto L = Lines(R.Out);
    EXPECT_EQ(L.size(), C.Count) << (C.Options.empty() ? "" : C.Options[0]);
    size_t Notes = 0;
    for (const auto& Line : L) Notes += Line.find("TAllotNote") != std::string::npos;
    // Only the full tree of 29 lines shows the slip lines: they lie below depth 1, and --no-lines
    // drops them at any depth.
    EXPECT_EQ(Notes, C.Count == 29 ? 6u : 0u);
  }
  // The book, its ledger, five groups, the income account, the folder, three slips, the list and its cell.
  auto Two = Lines(Run({"tree", File, "--depth", "2", "--no-lines"}).Out);
  ASSERT_EQ(Two.size(), 14u);
  EXPECT_EQ(Two[2], "    TFiscProperty FiscProperty\t資産");
  EXPECT_EQ(Run({"tree", File, "--depth", "-1"}).Code, 2);
}

class ImportTest : public EntryTest {
 protected:
  // Writes Source to a file called Name, imports it into File under RunKeeping's checks, and
  // shortens the full path in stderr to Name, so that a case can expect "src.journal:5:" wherever
  // the test folder is. The replacing loop ends because Name is only the last part of the path and
  // so cannot contain it.
  TRun Import(const std::string& Source, const std::string& Name,
              const std::vector<std::string>& Options = {}) {
    std::string S = Path(Name);
    WriteFile(S, Source);
    std::vector<std::string> Args{"import", File, S};
    Args.insert(Args.end(), Options.begin(), Options.end());
    TRun R = RunKeeping(Args, File);
    // Messages name the source as given.
    for (size_t P; (P = R.Err.find(S)) != std::string::npos;) R.Err.replace(P, S.size(), Name);
    return R;
  }
};

TEST_F(ImportTest, PlainTextJournals) {
  struct TCase {
    const char* Name;
    std::string Source;
    std::vector<std::string> Options;
    int Code;
    std::string Out;  // the journal after, or a part of the error line
  };
  // Cases[2] and Cases[7] are used again by index after the loop, so a new case belongs at the
  // end. A slip number in parentheses is kept if it is above those in use: (9) stays, but (4)
  // after it falls back to 10, and a slip without one follows on, 8 after 7. Groups may be named
  // in English or Japanese. One bad entry refuses the whole file: a good slip before a bad date is
  // not kept. Missing accounts are gathered into one message, each with the line that first names
  // it.
  const TCase Cases[] = {
      {"two-line, comments, codes, commodities",
       "; a comment\n# another\n* a heading\n\n"
       "2024/01/08 * (7) 店頭売上  ; memo\n"
       "    Assets:現金    ¥1,100\n"
       "    ; a note on the slip\n"
       "    収益:売上高   -1000 JPY ; inline\n"
       "    負債:仮受消費税\n"
       "2024-01-09 電車代\n"
       "\t旅費交通費\t300円\n"
       "\t101\n",
       {},
       0,
       "7,1,2024-01-08,店頭売上,現金,dcDebtor,1100\n7,2,2024-01-08,店頭売上,仮受消費税,dcCreditor,100\n"
       "7,3,2024-01-08,店頭売上,売上高,dcCreditor,1000\n"
       "8,1,2024-01-09,電車代,現金,dcCreditor,300\n8,2,2024-01-09,電車代,旅費交通費,dcDebtor,300\n"},
      {"a year directive and short dates, numbers that fall back",
       "Y 2024\n"
       "3/1 (9) 仕入\n    Expenses:仕入高  2000\n    Liabilities:買掛金  -2000\n\n"
       "03-02 (4) 支払\n    Liabilities:買掛金  2000\n    Assets:普通預金\n",
       {},
       0,
       "9,1,2024-03-01,仕入,仕入高,dcDebtor,2000\n9,2,2024-03-01,仕入,買掛金,dcCreditor,2000\n"
       "10,1,2024-03-02,支払,普通預金,dcCreditor,2000\n10,2,2024-03-02,支払,買掛金,dcDebtor,2000\n"},
      {"opening balances",
       "2024-01-01 Opening balances\n    Assets:現金  5000 JPY\n    Equity:元入金  -5000 JPY\n",
       {},
       0,
       ""},
      {"unbalanced",
       "2024-01-08 x\n    Assets:現金  100\n    Income:売上高  -90\n",
       {},
       1,
       "src.journal:1: the slip does not balance: debits 100, credits 90, difference 10"},
      {"unbalanced taken",
       "2024-01-08 x\n    Assets:現金  100\n    Income:売上高  -90\n",
       {"--unbalanced"},
       0,
       "1,1,2024-01-08,x,現金,dcDebtor,100\n1,2,2024-01-08,x,売上高,dcCreditor,90\n"},
      {"a bad date after a good slip",
       "2024-01-08 x\n    Assets:現金  100\n    Income:売上高\n\n2024-13-01 y\n    Assets:現金  1\n    "
       "Income:売上高\n",
       {},
       1,
       "src.journal:5: '2024-13-01' is no date"},
      {"missing accounts",
       "2024-01-08 x\n    Assets:金庫  100\n    Income:売上高\n2024-01-09 y\n    Expenses:新聞図書費  5\n    "
       "Assets:金庫\n",
       {},
       1,
       "kivtool: 2 accounts missing from the book: Assets:金庫 (src.journal:2), Expenses:新聞図書費 "
       "(src.journal:5); --create-accounts makes them\n"},
      {"missing accounts made",
       "2024-01-08 x\n    Assets:金庫:手提げ  100\n    Income:売上高\n",
       {"--create-accounts"},
       0,
       "1,1,2024-01-08,x,手提げ,dcDebtor,100\n1,2,2024-01-08,x,売上高,dcCreditor,100\n"},
      {"no group to make it in",
       "2024-01-08 x\n    Misc:金庫  100\n    Income:売上高\n",
       {"--create-accounts"},
       1,
       "src.journal:2: cannot tell the group of 'Misc:金庫'"},
      {"another commodity",
       "2024-01-08 x\n    Assets:現金  $5\n    Income:売上高\n",
       {},
       1,
       "src.journal:2: the amount '$5' is not in yen"},
      {"a price",
       "2024-01-08 x\n    Assets:現金  5 JPY @ 1 USD\n    Income:売上高\n",
       {},
       1,
       "prices and balance assertions"},
      {"a virtual posting",
       "2024-01-08 x\n    (Assets:現金)  5\n    Income:売上高  -5\n",
       {},
       1,
       "virtual postings"},
      {"two amounts left out",
       "2024-01-08 x\n    Assets:現金\n    Income:売上高\n",
       {},
       1,
       "src.journal:1: only one line may leave its amount out"},
      {"one posting",
       "2024-01-08 x\n    Assets:現金  5\n",
       {},
       1,
       "src.journal:1: a slip needs two lines or more"},
      {"no postings", "2024-01-08 x\n\n", {}, 1, "src.journal:1: a transaction without postings"},
      {"include", "include other.journal\n", {}, 1, "src.journal:1: include is not taken"},
      {"an indented line alone",
       "    Assets:現金  5\n",
       {},
       1,
       "src.journal:1: an indented line outside a transaction"},
      {"the income account", "2024-01-08 x\n    所得  5\n    Income:売上高\n", {}, 1, "the income account"},
      {"a date outside the year",
       "2023-12-31 x\n    Assets:現金  5\n    Income:売上高\n",
       {},
       1,
       "src.journal:1: the date 2023-12-31 is outside the book's period"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove(File);
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
    TRun R = Import(C.Source, "src.journal", C.Options);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code) {
      EXPECT_NE(R.Err.find(C.Out), std::string::npos) << R.Err;
      // The book was new, so an empty journal means that nothing was taken, including good slips
      // that stood before the error.
      EXPECT_EQ(Journal(), "");
    } else {
      EXPECT_EQ(Journal(), C.Out);
    }
  }
  // From standard input, the form told by its first line.
  std::filesystem::remove(File);
  ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
  // With "-" there is no file name to go by, so the header row has to show that this is csv. It
  // has only five columns, and without a Summary column the summary stays empty, which gives the
  // two commas in a row.
  TRun Piped = KivtoolWithInput(
      {"import", File, "-"},
      "SlipNo,Date,Account,DrCr,Amount\n1,2024-05-01,現金,dcDebtor,3\n1,2024-05-01,雑収入,dcCreditor,3\n",
      Dir);
  EXPECT_EQ(Piped.Code, 0) << Piped.Err;
  EXPECT_EQ(Journal(), "1,1,2024-05-01,,現金,dcDebtor,3\n1,2,2024-05-01,,雑収入,dcCreditor,3\n");
  // The opening balances became carried values; a made account sits under its group.
  std::filesystem::remove(File);
  ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
  ASSERT_EQ(Import(Cases[2].Source, "src.journal").Code, 0);
  EXPECT_EQ(Run({"get", File, "現金", "CarriedValue"}).Out, "5,000\n");
  // The entry was -5000, a credit. The carried value is shown in the account's own sense, so 元入金
  // reads 5,000 and not a negative amount.
  EXPECT_EQ(Run({"get", File, "元入金", "CarriedValue"}).Out, "5,000\n");
  // A second import into the same book. Only 資産 exists on this path, so both 金庫 and 手提げ below it
  // have to be made.
  ASSERT_EQ(Import(Cases[7].Source, "src.journal", {"--create-accounts"}).Code, 0);
  EXPECT_EQ(Run({"get", File, "資産:金庫:手提げ", "ClassName"}).Code, 1);  // no such property
  EXPECT_EQ(Run({"get", File, "資産:金庫:手提げ", "Value"}).Out, "100\n");
}

TEST_F(ImportTest, CsvOfTheJournalsShape) {
  const std::string Head = "SlipNo,Line,Date,Summary,SlipClass,Account,AccountCode,AccountOID,DrCr,Amount\n";
  struct TCase {
    const char* Name;
    std::string Source;
    std::vector<std::string> Options;
    int Code;
    std::string Out;
  };
  // Columns are found by the names in the header, so their order is free and some may be missing;
  // the AccountOID values N0 to N3 are placeholders, and the accounts are still found. Lines that
  // share a SlipNo form one slip and must agree in date and summary. An amount is stricter here
  // than in a text journal: 5円 is refused, while 300円 is taken there. A new account has no path to
  // tell its group, so its code decides: 105 goes under 資産.
  const TCase Cases[] = {
      {"as journal writes it",
       Head + "3,1,2024-01-05,\"売上, \"\"特売\"\"\",TSlip,現金,101,N0,dcDebtor,1000.25\n"
              "3,2,2024-01-05,\"売上, \"\"特売\"\"\",TSlip,売上高,601,N1,dcCreditor,1000.25\n"
              "5,1,2024-12-31,償却,TDeprecSlip,減価償却費,521,N2,dcDebtor,300\n"
              "5,2,2024-12-31,償却,TDeprecSlip,車両運搬具,163,N3,dcCreditor,300\n",
       {},
       0,
       "3,1,2024-01-05,売上, \"特売\",現金,dcDebtor,1000.25\n"
       "3,2,2024-01-05,売上, \"特売\",売上高,dcCreditor,1000.25\n"
       "5,1,2024-12-31,償却,車両運搬具,dcCreditor,300\n5,2,2024-12-31,償却,減価償却費,dcDebtor,300\n"},
      {"the fewest columns",
       "Date,SlipNo,Account,DrCr,Amount\n2024/01/05,1,現金,Dr,5\n2024/01/05,1,売上高,credit,5\n",
       {},
       0,
       "1,1,2024-01-05,,現金,dcDebtor,5\n1,2,2024-01-05,,売上高,dcCreditor,5\n"},
      {"a short row",
       Head + "3,1,2024-01-05,x,TSlip,現金,101,N0,dcDebtor\n",
       {},
       1,
       "src.csv:2: 9 fields where the header has 10"},
      {"a bad side",
       Head + "3,1,2024-01-05,x,TSlip,現金,101,N0,debtor,5\n",
       {},
       1,
       "src.csv:2: DrCr 'debtor'"},
      {"a bad amount on the third line",
       Head + "3,1,2024-01-05,x,TSlip,現金,101,N0,dcDebtor,5\n3,2,2024-01-05,x,TSlip,売上高,601,N1,"
              "dcCreditor,5\n"
              "4,1,2024-01-05,x,TSlip,現金,101,N0,dcDebtor,5円\n",
       {},
       1,
       "src.csv:4: Amount: '5円' is no amount"},
      {"a line of another date",
       Head + "3,1,2024-01-05,x,TSlip,現金,101,N0,dcDebtor,5\n3,2,2024-01-06,x,TSlip,売上高,601,N1,"
              "dcCreditor,5\n",
       {},
       1,
       "src.csv:3: a line of slip 3 with another date or summary"},
      {"no header",
       "3,1,2024-01-05,x,TSlip,現金,101,N0,dcDebtor,5\n",
       {},
       1,
       "src.csv:1: the header names no SlipNo"},
      {"a quote left open",
       Head + "3,1,2024-01-05,\"x,TSlip,現金,101,N0,dcDebtor,5\n",
       {},
       1,
       "src.csv:2: a quoted field does not end"},
      {"no kind of slip",
       Head + "3,1,2024-01-05,x,TFiscLoss,現金,101,N0,dcDebtor,5\n3,2,2024-01-05,x,TFiscLoss,売上高,601,N1,"
              "dcCreditor,5\n",
       {},
       1,
       "src.csv:2: 'TFiscLoss' is no kind of slip"},
      {"a missing account",
       Head + "3,1,2024-01-05,x,TSlip,金庫,105,N0,dcDebtor,5\n3,2,2024-01-05,x,TSlip,売上高,601,N1,"
              "dcCreditor,5\n",
       {},
       1,
       "1 account missing from the book: 金庫 (src.csv:2)"},
      {"made by its code's group",
       Head + "3,1,2024-01-05,x,TSlip,金庫,105,N0,dcDebtor,5\n3,2,2024-01-05,x,TSlip,売上高,601,N1,"
              "dcCreditor,5\n",
       {"--create-accounts"},
       0,
       "3,1,2024-01-05,x,金庫,dcDebtor,5\n3,2,2024-01-05,x,売上高,dcCreditor,5\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove(File);
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
    TRun R = Import(C.Source, "src.csv", C.Options);
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code) {
      EXPECT_NE(R.Err.find(C.Out), std::string::npos) << R.Err;
      EXPECT_EQ(Journal(), "");
    } else {
      EXPECT_EQ(Journal(), C.Out);
    }
  }
  // Reads the book left by the last case, the one that makes 金庫, so that case has to stay at the
  // end of the table.
  EXPECT_EQ(Run({"get", File, "資産:金庫", "Code"}).Out, "105\n");
}

// Figures of a book that do not depend on identifiers or on the order of the accounts in the tree:
// balances by account path, journal lines by slip, depreciation by asset.
struct TFigures {
  // Sets, so the order of rows does not matter when two books are compared; equal rows count once.
  std::set<std::string> Balance, Journal, Depreciation;
};

// Takes the runner as an argument because Run belongs to the fixture and this is a free function.
// Each kind of row is picked by its number of cells, so a new column in one of the four commands
// needs the count and the indexes here changed too; otherwise its rows drop out and the sets come
// back empty.
TFigures FiguresOf(const std::function<TRun(std::vector<std::string>)>& Run, const std::string& File) {
  TFigures F;
  auto Cells = [](const std::string& Row, char Sep) {
    std::vector<std::string> C;
    std::stringstream S(Row);
    for (std::string Cell; std::getline(S, Cell, Sep);) C.push_back(Cell);
    return C;
  };
  for (const auto& Row : Lines(Run({"accounts", File, "--tsv"}).Out)) {
    auto C = Cells(Row, '\t');
    // Accounts at 0 are left out, because the two books may have different charts and an unused
    // account is no difference in figures. The header passes the test as well, but it adds the
    // same text for both books.
    if (C.size() == 8 && C[6] != "0") F.Balance.insert(C[0] + " " + C[6]);
  }
  for (const auto& Row : Lines(Run({"balance", File, "--tsv", "--month", "6"}).Out)) {
    // With --month the balance has 13 cells: the nine of the plain listing and four for the month.
    // The class, code and identifier are dropped, and the ledger's own row is skipped.
    auto C = Cells(Row, '\t');
    if (C.size() == 13 && C[1] != "TFiscLedger" && C[8] != "0")
      F.Balance.insert(C[2] + " " + C[5] + " " + C[6] + " " + C[7] + " " + C[8] + " " + C[9] + " " + C[12]);
  }
  for (const auto& Row : Lines(Run({"journal", File, "--tsv"}).Out)) {
    auto C = Cells(Row, '\t');
    // The line's position, C[1], is left out along with the account's code and identifier: it
    // follows the order of accounts in the tree, which an import may change.
    if (C.size() == 10)
      F.Journal.insert(C[0] + " " + C[2] + " " + C[3] + " " + C[4] + " " + C[5] + " " + C[8] + " " + C[9]);
  }
  for (const auto& Row : Lines(Run({"depreciation", File, "--tsv"}).Out)) {
    auto C = Cells(Row, '\t');
    if (C.size() < 4 || C[0] == "OID") continue;
    std::string R;
    // Starts at 2 so that the identifier is not compared; the joined text then begins with the
    // asset's name, which the caller uses to filter by prefix.
    for (size_t I = 2; I < C.size(); ++I) R += C[I] + " ";
    F.Depreciation.insert(R);
  }
  return F;
}

TEST_F(ImportTest, ABookExportedAndImportedIntoANewBookHasTheSameFigures) {
  std::string Sample = Path("sample.kiv"), Back = Path("back.kiv"), Csv = Path("back-csv.kiv");
  // The fixed seed gives the same 300 slips on each run, so the counts expected below can be
  // exact.
  ASSERT_EQ(Run({"sample", Sample, "--slips", "300", "--seed", "5"}).Code, 0);
  // A slip deleted leaves a gap in the numbers, which the import keeps.
  ASSERT_EQ(Run({"delete", Sample, "17"}).Code, 0);
  TRun Export = Run({"export-ledger", Sample});
  ASSERT_EQ(Export.Code, 0) << Export.Err;
  WriteFile(Path("sample.journal"), Export.Out);
  ASSERT_EQ(Run({"new", Back, "--year", "2024"}).Code, 0);
  // Tried without --create-accounts first: the refusal must name what is missing and leave Back
  // empty, or the second import would find slips already there.
  TRun Missing = Run({"import", Back, Path("sample.journal")});
  EXPECT_EQ(Missing.Code, 1);
  EXPECT_NE(Missing.Err.find("Assets:預金:普通預金"), std::string::npos) << Missing.Err;
  TRun R = Run({"import", Back, Path("sample.journal"), "--create-accounts"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  // 300 slips less the deleted one. The count of accounts made depends on how far the sample's
  // chart differs from the standard chart that new writes.
  EXPECT_EQ(R.Err, "kivtool: imported 299 slips and the opening balances, made 4 accounts\n");
  EXPECT_EQ(Run({"check", Back}).Code, 0);
  auto Run_ = [&](std::vector<std::string> A) { return Run(A); };
  TFigures Want = FiguresOf(Run_, Sample), Got = FiguresOf(Run_, Back);
  // Guards the comparisons that follow: if a command changed its format and FiguresOf picked up
  // nothing, two empty sets would compare as equal.
  EXPECT_GT(Want.Journal.size(), 600u);
  EXPECT_EQ(Got.Balance, Want.Balance);
  EXPECT_EQ(Got.Journal, Want.Journal);
  // The new book's chart has depreciable assets the sample lacks, at nothing.
  std::set<std::string> Shared;
  // rfind with position 0 tests whether the row begins with the name. Only the new book's extra
  // assets are dropped, so any other difference still shows.
  for (const auto& D : Got.Depreciation)
    if (D.rfind("建物", 0) != 0 && D.rfind("機械装置", 0) != 0) Shared.insert(D);
  EXPECT_EQ(Shared, Want.Depreciation);
  EXPECT_EQ(Want.Depreciation.size(), 3u);
  // Through the journal's own csv, the slips come back alike too.
  WriteFile(Path("sample.csv"), Run({"journal", Sample, "--csv"}).Out);
  ASSERT_EQ(Run({"new", Csv, "--year", "2024"}).Code, 0);
  TRun FromCsv = Run({"import", Csv, Path("sample.csv"), "--create-accounts"});
  ASSERT_EQ(FromCsv.Code, 0) << FromCsv.Err;
  // Only the journal is compared, because the csv holds slip lines alone: the sample's opening
  // balances are not in it.
  EXPECT_EQ(FiguresOf(Run_, Csv).Journal, Want.Journal);
  // And the book imported exports again to a journal that strict readers take.
  if (system("command -v hledger >/dev/null 2>&1") == 0) {
    // Runs only where hledger is installed; elsewhere this part is skipped without failing. With
    // --strict hledger also wants accounts and commodities declared, so the export has to write
    // those declarations and not just the transactions.
    WriteFile(Path("back.journal"), Run({"export-ledger", Back}).Out);
    std::string Cmd = "hledger -f " + Path("back.journal") + " check --strict > " + Path("out") + " 2>&1";
    EXPECT_EQ(system(Cmd.c_str()), 0) << ReadFile(Path("out"));
  }
}
}  // namespace

namespace {
TEST_F(BookkeepingTest, CheckFindingsAsCsvAndTsv) {
  std::string Broken = Path("broken.kiv");
  TSmallBook B;
  // The second argument asks for the book with faults, on which check reports the five findings
  // counted below.
  B.Write(Broken, true);
  auto Plain = Lines(Run({"check", Broken}).Out);
  ASSERT_EQ(Plain.size(), 5u);
  for (const char* Form : {"--csv", "--tsv"}) {
    TRun R = Run({"check", Broken, Form});
    // Findings make check end with 1, in these forms as in plain text, so a script can rely on the
    // code whatever the output.
    EXPECT_EQ(R.Code, 1) << Form;
    auto L = Lines(R.Out);
    ASSERT_EQ(L.size(), 6u) << Form;
    EXPECT_EQ(L[0], "Finding");
    for (size_t I = 0; I < Plain.size(); ++I) {
      std::string Row = L[I + 1];
      // Takes off the outer quotes only. That is enough while no finding holds a quote itself,
      // since csv would double it.
      if (Row.front() == '"') Row = Row.substr(1, Row.size() - 2);  // csv quotes a finding with a comma
      EXPECT_EQ(Row, Plain[I]) << Form;
    }
  }
  // No such file was made, so this ends with 1 like a book with findings; two output forms at once
  // are a mistake in the command line and give 2.
  TRun Good = Run({"check", Path("none.kiv"), "--csv"});
  EXPECT_EQ(Good.Code, 1);
  EXPECT_EQ(Run({"check", Broken, "--csv", "--tsv"}).Code, 2);
}
}  // namespace

namespace {
TEST_F(EntryTest, AtATerminalTabCompletesAccounts) {
  // 地代 and Tab: the one account; 雑 and Tab: two, listed, then typed on; 普通 and Tab.
  TRun T =
      KivtoolTyping({"add", File}, "2024-02-25\n家賃\n地代\t\n80000\n雑\t収入\n-5\n普通\t\n\n\ny\n", Dir);
  ASSERT_EQ(T.Code, 0) << T.Err;
  EXPECT_EQ(T.Out, "1\n");
  // Completion redraws the line: \r returns to its start, and \x1B[K erases what is left to the
  // right of the new text.
  EXPECT_NE(T.Err.find("\rAccount 1: 地代家賃\x1B[K\r\n"), std::string::npos) << T.Err;
  EXPECT_NE(T.Err.find("\r\n雑費  雑収入\r\n"), std::string::npos) << T.Err;
  EXPECT_NE(T.Err.find("\rAccount 3: 普通預金\x1B[K\r\n"), std::string::npos) << T.Err;
  EXPECT_EQ(Journal(),
            "1,1,2024-02-25,家賃,普通預金,dcCreditor,79995\n"
            "1,2,2024-02-25,家賃,地代家賃,dcDebtor,80000\n"
            "1,3,2024-02-25,家賃,雑収入,dcCreditor,5\n");
  // Ctrl-C stops without saving, and the terminal is given back as it was: a second run asks alike.
  TRun Stop = KivtoolTyping({"add", File}, "\n家賃\n\x03", Dir);
  EXPECT_EQ(Stop.Code, 1);
  EXPECT_NE(Stop.Err.find("kivtool: interrupted: nothing saved"), std::string::npos) << Stop.Err;
  // The summary 家賃 brings back the slip saved above as the pattern. Its three lines take six
  // Enters for accounts and amounts, the seventh ends the lines, and n declines to save, hence the
  // code 1.
  TRun Again = KivtoolTyping({"add", File}, "\n家賃\n" + std::string(7, '\n') + "n\n", Dir);
  EXPECT_EQ(Again.Code, 1);
  EXPECT_NE(Again.Err.find("Account 1 [普通預金]: "), std::string::npos) << Again.Err;
}
}  // namespace

namespace {
TEST_F(ImportTest, DepreciationSettingsOfADeclaration) {
  const std::string Declared = "account Assets:車両運搬具  ; kind: TDeprecProperty, code: 163\n";
  struct TCase {
    std::string Source;
    int Code;
    std::string Out;  // the asset's AcValue and Mode, or a part of the error line
  };
  const TCase Cases[] = {
      {Declared + "    ; deprec.AcValue: 1200000\n    ; deprec.Mode: dmExp\n    ; deprec.AcquisitionDate: "
                  "2023-04-01\n",
       0, "1,200,000 dmExp 2023/04/01"},
      {Declared + "    ; deprec.Mode: sideways\n", 1, "src.journal:2: Deprec.Mode"},
      {Declared + "    ; deprec.Colour: red\n", 1, "src.journal:2: no depreciation setting 'Colour'"},
      {"account Assets:現金\n    ; deprec.AcValue: 5\n", 1,
       "src.journal:2: 'Assets:現金' is no depreciable asset"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Source);
    std::filesystem::remove(File);
    ASSERT_EQ(Run({"new", File, "--year", "2024"}).Code, 0);
    TRun R = Import(C.Source, "src.journal");
    EXPECT_EQ(R.Code, C.Code) << R.Err;
    if (C.Code) {
      EXPECT_NE(R.Err.find(C.Out), std::string::npos) << R.Err;
      continue;
    }
    std::string Got;
    // Joins the three settings with blanks into one text to compare with Out. at(0) throws if get
    // printed nothing, which fails the test where [0] would read past the end.
    for (const char* P : {"Deprec.AcValue", "Deprec.Mode", "Deprec.AcquisitionDate"})
      Got += (Got.empty() ? "" : " ") + Lines(Run({"get", File, "車両運搬具", P}).Out).at(0);
    EXPECT_EQ(Got, C.Out);
  }
}
}  // namespace

namespace {
// Adds, edits and imports of one file at once take turns as sets do: none is lost, and each slip
// gets a number of its own.
TEST_F(EntryTest, ChangesOfOneFileAtOnceKeepEveryChange) {
  std::string Program = KIVTOOL_PATH;
  std::string Source = Path("one.journal");
  WriteFile(Source, "2024-03-01 取込\n    Assets:現金  7\n    Income:雑収入\n");
  // Filled completely before the first start: the argument pointers taken below point into these
  // strings, so the list must not change while they are in use.
  std::vector<std::vector<std::string>> Runs;
  for (int I = 1; I <= 6; ++I)
    Runs.push_back({Program, "add", File, "2024/02/0" + std::to_string(I), "s" + std::to_string(I),
                    "現金=" + std::to_string(I), "売上高"});
  Runs.push_back({Program, "import", File, Source});
  std::vector<pid_t> Pids;
  posix_spawn_file_actions_t Quiet;
  posix_spawn_file_actions_init(&Quiet);
  // Sends stdout and stderr of the seven runs to /dev/null, so their output does not mix with the
  // test's own. Only the exit codes and the book are judged.
  posix_spawn_file_actions_addopen(&Quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto& Args : Runs) {
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    // The argument list handed to a new program has to end with a null pointer.
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    // Starts a run without waiting for it, so the runs can overlap. posix_spawn returns an error
    // number directly, and 0 means that the process was started.
    ASSERT_EQ(posix_spawn(&Pid, Program.c_str(), &Quiet, nullptr, Argv.data(), environ), 0);
    Pids.push_back(Pid);
  }
  posix_spawn_file_actions_destroy(&Quiet);
  // Waits only after all runs were started; waiting inside the loop above would run them one by
  // one and test nothing. WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is
  // asked first. Each run must succeed: one that finds the file busy has to wait its turn, not
  // give up.
  for (pid_t Pid : Pids) {
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  }
  std::set<std::string> Numbers, Summaries;
  for (const auto& Row : Lines(Journal())) {
    Numbers.insert(Row.substr(0, Row.find(',')));
    // The summary starts after the third comma, and two bytes are enough: s1 to s6 differ there,
    // and the start of 取込 differs from them all, even though it is only part of a character.
    Summaries.insert(Row.substr(Row.find(',', Row.find(',', Row.find(',') + 1) + 1) + 1, 2));
  }
  // Which run gets which number depends on timing, so only the set is fixed. A number given twice
  // or a lost slip would leave fewer than seven.
  EXPECT_EQ(Numbers, (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(Summaries.size(), 7u);
  EXPECT_EQ(Run({"get", File, "現金", "Value"}).Out, "28\n");  // 1 + 2 + ... + 6, and 7
}
}  // namespace
