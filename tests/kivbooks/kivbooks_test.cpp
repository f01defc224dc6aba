// kivbooks as shipped: the built program played offscreen from a script as a person keeps books in
// it (journey.kbs beside this file), every figure of the reports it exported held to what kivtool
// says of the book it saved; and the player's own failures, told with the script's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchFiles.h"
#include "tests/support/Spawn.h"

namespace fs = std::filesystem;
using scratch::Slurp;
using scratch::Spit;
using spawn::Said;
using spawn::Spawn;
using spawn::TRun;

namespace {
using TRow = std::map<std::string, std::string>;

// CSV text as rows of fields ("" quotes a field, "" inside one is a quote).
std::vector<std::vector<std::string>> CsvRows(const std::string& Text) {
  std::vector<std::vector<std::string>> Rows;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty()) continue;
    std::vector<std::string> F;
    std::string Cur;
    bool Quoted = false;
    for (size_t I = 0; I < Line.size(); ++I) {
      char C = Line[I];
      if (C == '"') {
        if (Quoted && I + 1 < Line.size() && Line[I + 1] == '"')
          Cur += '"', ++I;
        else
          Quoted = !Quoted;
      } else if (C == ',' && !Quoted) {
        F.push_back(Cur);
        Cur.clear();
      } else {
        Cur += C;
      }
    }
    F.push_back(Cur);
    Rows.push_back(F);
  }
  return Rows;
}

// Rows under their header's column names.
std::vector<TRow> ByName(const std::vector<std::vector<std::string>>& Rows) {
  std::vector<TRow> Out;
  for (size_t R = 1; R < Rows.size(); ++R) {
    TRow M;
    for (size_t C = 0; C < Rows[0].size() && C < Rows[R].size(); ++C) M[Rows[0][C]] = Rows[R][C];
    Out.push_back(M);
  }
  return Out;
}

// The boxes a play showed, in order.
std::vector<std::string> Boxes(const std::string& Err) {
  std::vector<std::string> Out;
  std::istringstream In(Err);
  std::string Line;
  const std::string Mark = "kivbooks: box: ";
  while (std::getline(In, Line))
    if (Line.rfind(Mark, 0) == 0) Out.push_back(Line.substr(Mark.size()));
  return Out;
}

class Kivbooks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Dir.Path.empty()); }
  // kivbooks played from Script in the scratch folder, its recent files kept there too.
  TRun Play(const std::string& Script, const std::vector<std::string>& More = {}) {
    std::vector<std::string> Args = {"--play", Script};
    Args.insert(Args.end(), More.begin(), More.end());
    return Spawn(KIVBOOKS_PATH, Args, Dir.Path,
                 {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + Dir.Path + "/config"}, 100);
  }
  TRun PlayText(const std::string& Text, const std::vector<std::string>& More = {}) {
    Spit(Dir.Path + "/s.kbs", Text);
    return Play("s.kbs", More);
  }
  TRun Kivtool(const std::vector<std::string>& Args) {
    TRun R = Spawn(KIVTOOL_PATH, Args, Dir.Path);
    EXPECT_EQ(R.Code, 0) << Args[0] << ": " << R.Err;
    return R;
  }
  std::vector<TRow> KivtoolCsv(const std::vector<std::string>& Args) {
    std::vector<std::string> A = Args;
    A.push_back("--csv");
    return ByName(CsvRows(Kivtool(A).Out));
  }
  // The book's text form, as kivtool converts it.
  std::string TextOf(const std::string& Book) {
    Kivtool({"convert", Book, Book + ".txt"});
    return Slurp(Dir.Path + "/" + Book + ".txt");
  }
  std::string Read(const std::string& Name) { return Slurp(Dir.Path + "/" + Name); }
  scratch::TScratchDir Dir{"kivbooks-test"};
};
}  // namespace

TEST_F(Kivbooks, AYearsBooksKeptThroughTheWindowsHoldToKivtool) {
  TRun P = Play(std::string(KIV_TEST_SOURCE_DIR) + "/journey.kbs");
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Boxes(P.Err), std::vector<std::string>{}) << Said(P.Err);

  // The new book is the chart kivtool makes.
  Kivtool({"new", "fresh.kiv", "--year", "2026", "--owner", "山田商店"});
  EXPECT_EQ(Kivtool({"accounts", "new.kiv"}).Out, Kivtool({"accounts", "fresh.kiv"}).Out);
  // Undoing the whole session gave back the new book, redoing it the saved one.
  EXPECT_EQ(TextOf("undone.kiv"), TextOf("new.kiv"));
  EXPECT_EQ(TextOf("redone.kiv"), TextOf("2026.kiv"));
  EXPECT_NE(TextOf("2026.kiv"), TextOf("new.kiv"));

  // The account added below 水道光熱費, renamed and recoded; the carried-over values.
  std::map<std::string, TRow> Account;
  for (const TRow& R : KivtoolCsv({"balance", "2026.kiv"})) Account[R.at("DataName")] = R;
  ASSERT_TRUE(Account.count("上下水道代"));
  EXPECT_FALSE(Account.count("水道代"));
  EXPECT_EQ(Account["上下水道代"].at("Code"), "5135");
  // Below 水道光熱費: the next line of the chart, indented further.
  std::istringstream Chart(Kivtool({"accounts", "2026.kiv"}).Out);
  std::string Line, Parent;
  while (std::getline(Chart, Line) && Line.find("水道光熱費") == std::string::npos) {
  }
  ASSERT_TRUE(std::getline(Chart, Parent));
  EXPECT_NE(Parent.find("上下水道代"), std::string::npos) << Parent;
  EXPECT_GT(Parent.find_first_not_of(' '), Line.find_first_not_of(' ')) << Line << "\n" << Parent;
  EXPECT_EQ(Account["現金"].at("InitialCarryOver"), "150000");
  EXPECT_EQ(Account["元入金"].at("InitialCarryOver"), "150000");
  // Opened again: it is the first of the recent files.
  std::string Recent = Read("config/kivbooks/recent");
  EXPECT_EQ(Recent.substr(0, Recent.find('\n')), fs::canonical(Dir.Path).string() + "/2026.kiv");

  // The trial balance, row by row, as kivtool balance.
  auto Balance = KivtoolCsv({"balance", "2026.kiv"});
  auto Trial = ByName(CsvRows(Read("tb.csv")));
  ASSERT_EQ(Trial.size(), Balance.size());
  for (size_t I = 0; I < Balance.size(); ++I) {
    const TRow &K = Balance[I], &T = Trial[I];
    SCOPED_TRACE(K.at("DataName"));
    EXPECT_EQ(T.at("科目"), K.at("DataName"));
    EXPECT_EQ(T.at("コード"), K.at("Code"));
    EXPECT_EQ(T.at("貸借"), K.at("DrCr") == "dcDebtor" ? "借方" : "貸方");
    EXPECT_EQ(T.at("前期繰越"), K.at("InitialCarryOver"));
    EXPECT_EQ(T.at("借方合計"), K.at("DrValue"));
    EXPECT_EQ(T.at("貸方合計"), K.at("CrValue"));
    EXPECT_EQ(T.at("残高"), K.at("Value"));
  }
  EXPECT_EQ(Read("tb.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(Read("main.png").substr(1, 3), "PNG");

  // Profit and loss, balance sheet: each account's figures; a total is its group's, the income
  // the income account's.
  const std::map<std::string, std::string> Totals = {{"収入合計", "収益"}, {"経費合計", "経費"},
                                                     {"所得金額", "所得"}, {"資産合計", "資産"},
                                                     {"負債合計", "負債"}, {"資本合計", "資本"}};
  auto Of = [&](const std::string& Name) -> const TRow* {
    auto T = Totals.find(Name);
    auto A = Account.find(T == Totals.end() ? Name : T->second);
    return A == Account.end() ? nullptr : &A->second;
  };
  int Checked = 0;
  for (const TRow& R : ByName(CsvRows(Read("pl.csv"))))
    if (const TRow* K = Of(R.at("科目"))) {
      EXPECT_EQ(R.at("金額"), K->at("Value")) << R.at("科目");
      ++Checked;
    }
  EXPECT_GT(Checked, 20);
  Checked = 0;
  for (const TRow& R : ByName(CsvRows(Read("bs.csv"))))
    if (const TRow* K = Of(R.at("科目"))) {
      EXPECT_EQ(R.at("期首"), K->at("InitialCarryOver")) << R.at("科目");
      EXPECT_EQ(R.at("期末"), K->at("Value")) << R.at("科目");
      ++Checked;
    }
  EXPECT_GT(Checked, 30);

  // The depreciation schedule: every asset's every figure as kivtool depreciation.
  auto Deprec = KivtoolCsv({"depreciation", "2026.kiv"});
  auto Schedule = CsvRows(Read("dep.csv"));
  ASSERT_EQ(Schedule.size(), Deprec.size() + 1);
  const char* Names[] = {"DataName",
                         "Mode",
                         "Durable",
                         "DeprecTerm",
                         "AcValue",
                         "BaseValue",
                         "DeprecRate",
                         "NormalDeprecValue",
                         "SpecialDeprecValue",
                         "TotalDeprecValue",
                         "OccRatio",
                         "LossDeprecValue",
                         "CarringValue"};
  ASSERT_EQ(Schedule[0].size(), std::size(Names));
  for (size_t I = 0; I < Deprec.size(); ++I) {
    SCOPED_TRACE(Deprec[I].at("DataName"));
    for (size_t C = 0; C < std::size(Names); ++C)
      if (std::string(Names[C]) != "Mode") {
        EXPECT_EQ(Schedule[I + 1][C], Deprec[I].at(Names[C])) << Names[C];
      }
    if (Deprec[I].at("DataName") == "工具器具備品") {
      EXPECT_EQ(Deprec[I].at("AcValue"), "240000");
      EXPECT_EQ(Deprec[I].at("Durable"), "4");
      EXPECT_EQ(Deprec[I].at("OccRatio"), "80");
    }
  }
}

// A play ends at the first line that cannot run, told with the script's name and line, and the
// lines after it do not run; so does one that the program outlives or that leaves a dialog open.
TEST_F(Kivbooks, APlayThatCannotGoOnEndsToldWithItsLine) {
  struct TCase {
    const char* Script;
    const char* Told;
  } Cases[] = {
      {"# a comment\n\nclick NoSuchButton\nfile x.kiv\nkey N ctrl\nkey Return\nkey S ctrl\n",
       "s.kbs:3: no control NoSuchButton"},
      {"key N ctrl\nkey Return\nexpect BooksMainForm 2026.kiv - kivbooks\nfile x.kiv\nkey S ctrl\n",
       "s.kbs:3: BooksMainForm shows 無題 - kivbooks"},
      {"key Hyper\n", "s.kbs:1: unknown key Hyper"},
      {"key A meta\n", "s.kbs:1: unknown modifier meta"},
      {"frobnicate\n", "s.kbs:1: unknown command frobnicate"},
      {"menu ファイル 上書き保存\n", "s.kbs:1: 上書き保存 cannot run now"},
      {"menu ファイル 印刷\n", "s.kbs:1: no entry 印刷 in ファイル"},
      {"click AccountTree 現金\n", "s.kbs:1: AccountTree has no node 現金"},
      {"expect-box 保存\n", "s.kbs:1: no box was shown"},
      {"menu ファイル 終了\nkey N ctrl\n", "s.kbs:2: the program has ended"},
      {"key N ctrl\n", "s.kbs: the script ended with NewBookForm still open"},
      {"repeat 2 menu 編集 元に戻す\n", "s.kbs:1: 元に戻す cannot run now"},
      {"expect-enabled SaveItem yes\n", "s.kbs:1: SaveItem is not enabled"},
      {"expect-enabled MainMenu1 no\n", "s.kbs:1: MainMenu1 is enabled"},
      {"picture BooksMainForm no/such/folder/main.png\n",
       "s.kbs:1: cannot write the picture no/such/folder/main.png"},
      {"click JournalGrid 9 1\n", "s.kbs:1: JournalGrid has no cell 9 1"},
      {"expect-cell JournalGrid 0 0 x\n", "s.kbs:1: JournalGrid is no string grid"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    fs::remove(Dir.Path + "/x.kiv");
    TRun P = PlayText(C.Script);
    EXPECT_EQ(P.Code, 1);
    EXPECT_NE(P.Err.find(std::string(C.Told) + "\n"), std::string::npos) << Said(P.Err);
    EXPECT_FALSE(fs::exists(Dir.Path + "/x.kiv"));
  }
  TRun Missing = Play("nothing.kbs");
  EXPECT_EQ(Missing.Code, 2);
  EXPECT_NE(Missing.Err.find("kivbooks: cannot read nothing.kbs"), std::string::npos) << Missing.Err;
}

// What the script answers: boxes as `answer` says, file dialogs with the files it names (one
// with none is cancelled); the book named opened first.
TEST_F(Kivbooks, BoxesAndFileDialogsAreAnsweredAsTheScriptSays) {
  Kivtool({"new", "a.kiv", "--year", "2025"});
  TRun P = PlayText(
      "expect BooksMainForm a.kiv - kivbooks\n"
      "click AccountTree 現金\n"
      "click NameEdit\nkey A ctrl\ntype 手元現金\nkey Tab\n"
      // Asked to save the change: cancelled, then refused.
      "answer cancel\nkey N ctrl\nexpect-box a.kivは変更されています。保存しますか？\n"
      "expect BooksMainForm *a.kiv - kivbooks\n"
      "answer no\nkey N ctrl\nkey A ctrl\ntype 2024\nkey Return\nexpect BooksMainForm 無題 - kivbooks\n"
      // A dialog given no file is cancelled: still no name.
      "key S ctrl\nexpect BooksMainForm 無題 - kivbooks\n"
      "file b.kiv\nkey S ctrl\nexpect BooksMainForm b.kiv - kivbooks\n",
      {"a.kiv"});
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_NE(P.Err.find("kivbooks: file dialog: no file given, cancelled"), std::string::npos) << P.Err;
  EXPECT_EQ(Kivtool({"get", "a.kiv", "現金", "Code"}).Out, "101\n");
  EXPECT_EQ(Kivtool({"get", "b.kiv", "Owner", "Year"}).Out, "2024\n");
}

// A book whose reading warns opens read-only unless the user agrees to go on; closing with changes
// asks; a file that is no book is told and the book that was open stays.
TEST_F(Kivbooks, ABookReadWithWarningsOpensReadOnlyAndClosingWithChangesAsks) {
  Kivtool({"new", "good.txt", "--year", "2026"});
  std::string Text = Read("good.txt");
  size_t At = Text.find("Code = '101'");
  ASSERT_NE(At, std::string::npos);
  Text.insert(At, "Cdoe = 'x'\r\n        ");
  Spit(Dir.Path + "/bad.txt", Text);
  Spit(Dir.Path + "/no.txt", "これは帳簿ではありません\n");
  TRun P = PlayText(
      // Refused to edit: nothing can change it.
      "file bad.txt\nkey O ctrl\nexpect-box 1件の読み込みエラーがありました。\nexpect-box Cdoe\n"
      "expect BooksMainForm bad.txt（読み取り専用） - kivbooks\n"
      "expect-enabled NewSlipItem no\nexpect-enabled SaveItem no\n"
      "click AccountTree 現金\nclick NameEdit\nkey A ctrl\ntype 手元\nkey Tab\nexpect NameEdit 現金\n"
      "key J ctrl\nexpect BooksMainForm bad.txt（読み取り専用） - kivbooks\n"
      // Agreed: editable, and a change marks the title.
      "answer yes\nfile bad.txt\nkey O ctrl\nexpect BooksMainForm bad.txt - kivbooks\n"
      "click AccountTree 現金\nclick NameEdit\nkey A ctrl\ntype 手元現金\nkey Tab\n"
      "expect BooksMainForm *bad.txt - kivbooks\n"
      // Closing asks; cancelled, it stays open.
      "answer cancel\nmenu ファイル 終了\nexpect-box bad.txtは変更されています。保存しますか？\n"
      "expect BooksMainForm *bad.txt - kivbooks\n"
      // No book: asked about the changes (given up), told, and the book that was open comes back
      // from its file; closing then asks nothing.
      "answer no\nfile no.txt\nkey O ctrl\nexpect-box bad.txtは変更されています。保存しますか？\n"
      "expect-box 'object' が必要です (1 行目)\n"
      "expect BooksMainForm bad.txt - kivbooks\nclick AccountTree 現金\nexpect NameEdit 現金\n"
      "menu ファイル 終了\n");
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Boxes(P.Err).size(), 5u) << Said(P.Err);
  EXPECT_EQ(Read("bad.txt"), Text) << "nothing was saved";
}

TEST_F(Kivbooks, TheCommandLine) {
  struct TCase {
    std::vector<std::string> Args;
    int Code;
    const char* Said;
  } Cases[] = {
      {{"--help"}, 0, "usage: kivbooks [--play SCRIPT] [BOOK]"},
      {{"--play"}, 2, "kivbooks: --play: needs a SCRIPT"},
      {{"--play", "a", "--play", "b"}, 2, "kivbooks: --play: given twice"},
      {{"a.kiv", "b.kiv"}, 2, "kivbooks: b.kiv: only one BOOK"},
      {{"--frob"}, 2, "kivbooks: --frob: unknown option"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args[0]);
    TRun R = Spawn(KIVBOOKS_PATH, C.Args, Dir.Path, {"QT_QPA_PLATFORM=offscreen"}, 60);
    EXPECT_EQ(R.Code, C.Code);
    EXPECT_NE((R.Out + R.Err).find(C.Said), std::string::npos) << R.Out << R.Err;
  }
  TRun NoDisplay = Spawn(KIVBOOKS_PATH, {"--play", "s.kbs"}, Dir.Path,
                         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, 60);
  EXPECT_EQ(NoDisplay.Code, 1);
  EXPECT_NE(NoDisplay.Err.find("there is no display"), std::string::npos) << NoDisplay.Err;
}
