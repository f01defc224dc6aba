// kivbooks as shipped: the built program played offscreen from a script as a person keeps books in
// it, every figure of the reports it exported held to what kivtool says of the book it saved; and
// the player's own failures, told with the script's line.
#include <gtest/gtest.h>

#include <algorithm>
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

// An amount as the table writes it ("2,000,000") in units.
long long Units(const std::string& Text) {
  long long V = 0;
  for (char C : Text)
    if (C >= '0' && C <= '9') V = V * 10 + (C - '0');
  return Text.find('-') == std::string::npos ? V : -V;
}
// Units as the windows show them: digits grouped by three.
std::string Shown(long long V) {
  std::string D = std::to_string(V < 0 ? -V : V), Out;
  for (size_t I = 0; I < D.size(); ++I) {
    if (I > 0 && (D.size() - I) % 3 == 0) Out += ',';
    Out += D[I];
  }
  return (V < 0 ? "-" : "") + Out;
}

struct TLine {
  std::string Account, Debit, Credit;  // the account's code, one amount of the two
};
struct TSlipText {
  std::string Date, Summary;
  std::vector<TLine> Lines;
};

// The twenty slips of the session, numbered 1 to 20 as entered: the compound one fourth, the one
// refused while it does not balance eleventh (its credit typed 121,000 first), the one taken from
// an earlier slip's suggestion thirteenth.
const std::vector<TSlipText> Slips = {
    {"2026/01/04", "元入金の預け入れ", {{"111", "2,000,000", ""}, {"401", "", "2,000,000"}}},
    {"2026/01/05", "現金の引き出し", {{"101", "200,000", ""}, {"111", "", "200,000"}}},
    {"2026/01/08", "商品の仕入れ", {{"501", "330,000", ""}, {"302", "", "330,000"}}},
    {"2026/01/12",
     "売上と送料",
     {{"101", "98,000", ""},
      {"130", "52,000", ""},
      {"512", "1,500", ""},
      {"601", "", "150,000"},
      {"101", "", "1,500"}}},
    {"2026/01/20", "電気代", {{"513", "12,340", ""}, {"111", "", "12,340"}}},
    {"2026/01/25", "家賃", {{"526", "80,000", ""}, {"111", "", "80,000"}}},
    {"2026/01/31", "買掛金の支払い", {{"302", "330,000", ""}, {"111", "", "330,000"}}},
    {"2026/02/02", "パソコンの購入", {{"164", "240,000", ""}, {"111", "", "240,000"}}},
    {"2026/02/05", "売掛金の入金", {{"111", "52,000", ""}, {"130", "", "52,000"}}},
    {"2026/02/10", "切手代", {{"515", "840", ""}, {"101", "", "840"}}},
    {"2026/02/14", "売上", {{"101", "120,000", ""}, {"601", "", "120,000"}}},
    {"2026/02/20", "電話代", {{"515", "7,700", ""}, {"111", "", "7,700"}}},
    {"2026/02/25", "家賃", {{"526", "80,000", ""}, {"111", "", "80,000"}}},
    {"2026/03/03", "商品の仕入れ", {{"501", "154,000", ""}, {"101", "", "154,000"}}},
    {"2026/03/09", "文房具", {{"520", "3,300", ""}, {"101", "", "3,300"}}},
    {"2026/03/15", "売上", {{"101", "210,000", ""}, {"601", "", "210,000"}}},
    {"2026/03/20", "電気代", {{"513", "11,880", ""}, {"111", "", "11,880"}}},
    {"2026/03/25", "家賃", {{"526", "80,000", ""}, {"111", "", "80,000"}}},
    {"2026/03/28", "交通費", {{"514", "2,400", ""}, {"101", "", "2,400"}}},
    {"2026/03/31", "事業主への支出", {{"180", "100,000", ""}, {"111", "", "100,000"}}},
};
constexpr size_t Refused = 10, Suggested = 12;
// Slip 10 as corrected, and slip 12, deleted.
const TSlipText Corrected = {"2026/02/10", "切手とはがき", {{"515", "1,470", ""}, {"101", "", "1,470"}}};
constexpr int Deleted = 12;

// A slip typed with the keyboard from the date: Tab to the summary, Tab into the lines; each
// line's account by its code in the look-up (Enter takes it), then its debit and Enter, Tab on to
// the next line, or Tab past the debit to its credit and Enter, which goes on to the next line.
std::string TypedSlip(const TSlipText& S) {
  std::string Out = "click DateEdit\nkey A ctrl\ntype " + S.Date + "\nkey Tab\nkey A ctrl\ntype " +
                    S.Summary + "\nkey Tab\nexpect-focus LinesGrid\n";
  for (const TLine& L : S.Lines) {
    Out += "type " + L.Account + "\nkey Return\n";
    if (!L.Debit.empty())
      Out += "type " + L.Debit + "\nkey Return\nkey Tab\n";
    else
      Out += "key Tab\ntype " + L.Credit + "\nkey Return\n";
  }
  return Out;
}

// The session: a new book, carried-over values, the twenty slips, one corrected and one deleted,
// an account added, renamed and recoded, a depreciable asset, saved; the whole session undone
// and redone, opened again, the reports exported, the ledger of 現金 by month, closed.
std::string Journey() {
  std::string S =
      R"(# --- A new book: the year and the owner typed into the dialog, saved under a name at once ---
key N ctrl
expect-focus YearEdit
key A ctrl
type 2026
key Tab
type 山田商店
key Return
expect BooksMainForm 無題 - kivbooks
file new.kiv
key S ctrl
expect BooksMainForm new.kiv - kivbooks
# --- Carried-over values of the cash and the owner's capital ---
click AccountTree 現金
click CarriedEdit
key A ctrl
type 150,000
key Tab
click AccountTree 元入金
click CarriedEdit
key A ctrl
type 150000
key Tab
expect BooksMainForm *new.kiv - kivbooks
# The accounts' nodes read code, name and balance (the capital's balance is on the credit side)
click AccountTree 101 現金  150,000
click AccountTree 資産  150,000
# --- Twenty slips ---
key J ctrl
expect-focus DateEdit
)";
  for (size_t I = 0; I < Slips.size(); ++I) {
    S += "# slip " + std::to_string(I + 1) + "\n";
    if (I == Refused) {
      TSlipText Typed = Slips[I];
      Typed.Lines[1].Credit = "121,000";
      S += TypedSlip(Typed) + R"(key Return ctrl
expect-box 貸借が一致しません。差額: -1,000
expect DifferenceText 差額: -1,000
expect NoText 11
click LinesGrid 2 2
type 120,000
key Return
expect DifferenceText 差額: 0（貸借一致）
)";
    } else if (I == Suggested) {
      // The summary typed offers January's rent; a double click copies its lines, still editable.
      S += "click DateEdit\nkey A ctrl\ntype " + Slips[I].Date + R"(
click SummaryEdit
key A ctrl
type 家
expect-cell SuggestGrid 1 1 2026/01/25
expect-cell SuggestGrid 2 1 家賃
double-click SuggestGrid 2 1
expect SummaryEdit 家賃
expect-cell LinesGrid 0 1 526 地代家賃
expect-cell LinesGrid 2 2 80,000
expect-cell LinesGrid 1 2
click LinesGrid 1 1
type 8,000
key Return
expect DifferenceText 差額: -72,000
click LinesGrid 1 1
type 80,000
key Return
)";
    } else {
      S += TypedSlip(Slips[I]);
    }
    S += "expect DifferenceText 差額: 0（貸借一致）\nkey Return ctrl\nexpect NoText " +
         std::to_string(I + 2) + "\n";
  }
  // The cash account's node shows the balance the slips left it, not the one it was drawn with.
  int64_t Cash = 150000;
  auto Yen = [](std::string T) {
    std::erase(T, ',');
    return T.empty() ? 0 : std::stoll(T);
  };
  for (const TSlipText& Slip : Slips)
    for (const TLine& L : Slip.Lines)
      if (L.Account == "101") Cash += Yen(L.Debit) - Yen(L.Credit);
  std::string CashText = std::to_string(Cash);
  for (int At = int(CashText.size()) - 3; At > 0; At -= 3) CashText.insert(size_t(At), ",");
  S += "click SlipForm.CloseButton\nclick AccountTree 101 現金  " + CashText + "\n";
  S += R"(expect BooksMainForm *new.kiv - kivbooks
# --- Slip 10 corrected: another summary and amount ---
slip 10
key E ctrl
click SummaryEdit
key A ctrl
type 切手とはがき
click LinesGrid 1 1
type 1,470
key Return
click LinesGrid 2 2
type 1,470
key Return
key Return ctrl
expect-shown SlipForm no
# --- Slip 12 deleted, confirmed in the box ---
window BooksMainForm
slip 12
answer yes
key Delete ctrl
expect-box 削除
# --- An account below 水道光熱費, renamed and given another code ---
click AccountTree 水道光熱費
key K ctrl
expect-focus AccNameEdit
type 水道代
key Tab
type 5131
key Return
click AccountTree 水道代
click NameEdit
key A ctrl
type 上下水道代
key Tab
click CodeEdit
key A ctrl
type 5135
key Tab
click AccountTree 上下水道代
# --- The computer described as a depreciable asset ---
click AccountTree 工具器具備品
click AcquiredEdit
key A ctrl
type 2026/02/02
key Tab
click AcValueEdit
key A ctrl
type 240,000
key Tab
click DurableEdit
key A ctrl
type 4
key Tab
click OccEdit
key A ctrl
type 80
key Tab
# --- Saved under the year's name ---
file 2026.kiv
key S ctrl shift
expect BooksMainForm 2026.kiv - kivbooks
# --- The whole session undone gives the new book; all of it redone the saved one ---
key Z ctrl
key Z ctrl
key Y ctrl
key Z ctrl shift
key Z ctrl
repeat all menu 編集 元に戻す
expect BooksMainForm *2026.kiv - kivbooks
file undone.kiv
menu ファイル 名前を付けて保存
repeat all menu 編集 やり直し
file redone.kiv
menu ファイル 名前を付けて保存
# --- Opened again ---
file 2026.kiv
key O ctrl
expect BooksMainForm 2026.kiv - kivbooks
# --- The reports as CSV, the trial balance printed too ---
key F5
file tb.csv
click CsvButton
file tb.pdf
click PdfButton
click ReportForm.CloseButton
key F6
file pl.csv
click CsvButton
click ReportForm.CloseButton
key F7
file bs.csv
click CsvButton
click ReportForm.CloseButton
key F8
file dep.csv
click CsvButton
click ReportForm.CloseButton
# --- The ledger of 現金 by month ---
click AccountTree 現金
key M ctrl
)";
  return S;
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
  // The slips the book ends with, by number.
  std::map<int, TSlipText> Final;
  for (size_t I = 0; I < Slips.size(); ++I)
    if (int No = int(I + 1); No != Deleted) Final[No] = No == 10 ? Corrected : Slips[I];
  // The ledger of 現金 by month shows each month's debits, credits and the balance after them.
  // Below the titles the carried-over value, then a row a month.
  std::string Script = Journey() + "expect-cell MonthGrid 4 1 150,000\n";
  long long Cash = 150000;
  for (int M = 1; M <= 12; ++M) {
    long long Dr = 0, Cr = 0;
    for (const auto& [No, S] : Final)
      for (const TLine& L : S.Lines)
        if (L.Account == "101" && std::stoi(S.Date.substr(5, 2)) == M)
          (L.Debit.empty() ? Cr : Dr) += Units(L.Debit.empty() ? L.Credit : L.Debit);
    Cash += Dr - Cr;
    std::string Row = std::to_string(M + 1);
    Script += "expect-cell MonthGrid 1 " + Row + " " + Shown(Dr) + "\nexpect-cell MonthGrid 2 " + Row + " " +
              Shown(Cr) + "\nexpect-cell MonthGrid 4 " + Row + " " + Shown(Cash) + "\n";
  }
  // Its lines in the main window, each with its amount on its side (the other left blank) and the
  // running balance after it.
  Cash = 150000;
  int Row = 0;
  for (const auto& [No, S] : Final)
    for (const TLine& L : S.Lines)
      if (L.Account == "101") {
        Cash += Units(L.Debit) - Units(L.Credit);
        std::string Cell = "expect-cell BooksMainForm.LedgerGrid ", At = " " + std::to_string(++Row);
        Script += Cell + "3" + At + " " + L.Debit + "\n" + Cell + "4" + At + " " + L.Credit + "\n" + Cell +
                  "5" + At + " " + Shown(Cash) + "\n";
      }
  Script +=
      "# --- Closing unchanged asks nothing ---\nwindow BooksMainForm\npicture BooksMainForm main.png\n"
      "menu ファイル 終了\n";
  Spit(Dir.Path + "/journey.kbs", Script);
  TRun P = Play("journey.kbs");
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  // The refusal and the deletion's question, and no other box.
  std::vector<std::string> Told = Boxes(P.Err);
  ASSERT_EQ(Told.size(), 2u) << Said(P.Err);
  EXPECT_NE(Told[0].find("貸借が一致しません。差額: -1,000"), std::string::npos) << Told[0];
  EXPECT_NE(Told[1].find("伝票 No.12「電話代」を削除しますか？"), std::string::npos) << Told[1];

  // The journal is the slips typed, corrected and deleted, line by line.
  std::map<int, TSlipText> Journal;
  for (const TRow& R : KivtoolCsv({"journal", "2026.kiv"})) {
    TSlipText& S = Journal[std::stoi(R.at("SlipNo"))];
    S.Date = R.at("Date");
    S.Summary = R.at("Summary");
    bool Debit = R.at("DrCr") == "dcDebtor";
    S.Lines.push_back({R.at("AccountCode"), Debit ? R.at("Amount") : "", Debit ? "" : R.at("Amount")});
  }
  ASSERT_EQ(Journal.size(), Final.size());
  for (const auto& [No, Want] : Final) {
    SCOPED_TRACE("slip " + std::to_string(No));
    ASSERT_TRUE(Journal.count(No));
    const TSlipText& Got = Journal[No];
    std::string Date = Want.Date;
    for (char& C : Date)
      if (C == '/') C = '-';
    EXPECT_EQ(Got.Date, Date);
    EXPECT_EQ(Got.Summary, Want.Summary);
    // The book keeps a slip's lines with their accounts, so they come in the chart's order.
    auto Key = [](const TSlipText& S) {
      std::vector<std::tuple<std::string, long long, long long>> K;
      for (const TLine& L : S.Lines) K.emplace_back(L.Account, Units(L.Debit), Units(L.Credit));
      std::sort(K.begin(), K.end());
      return K;
    };
    EXPECT_EQ(Key(Got), Key(Want));
  }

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
      {"expect-cell NameEdit 0 0 x\n", "s.kbs:1: NameEdit is no grid"},
      {"expect-cell JournalGrid 1 0 x\n", "s.kbs:1: JournalGrid shows 日付"},
      {"expect-shown SlipForm yes\n", "s.kbs:1: SlipForm is not shown"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    fs::remove(Dir.Path + "/x.kiv");
    TRun P = PlayText(C.Script);
    EXPECT_EQ(P.Code, 1);
    EXPECT_NE(P.Err.find(std::string(C.Told) + "\n"), std::string::npos) << Said(P.Err);
    EXPECT_FALSE(fs::exists(Dir.Path + "/x.kiv"));
  }
  // A book that does not open ends the play before its first line.
  TRun NoBook = PlayText("file x.kiv\nkey N ctrl\nkey Return\nkey S ctrl\n", {"missing.kiv"});
  EXPECT_EQ(NoBook.Code, 1);
  EXPECT_NE(NoBook.Err.find("kivbooks: box: ファイルが見つかりません"), std::string::npos)
      << Said(NoBook.Err);
  EXPECT_FALSE(fs::exists(Dir.Path + "/x.kiv"));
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
// asks; a slip copied to another date; a file that is no book is told and the book that was open
// stays.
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
      "key J ctrl\nexpect-shown SlipForm no\n"
      // Agreed: editable, and a change marks the title.
      "answer yes\nfile bad.txt\nkey O ctrl\nexpect BooksMainForm bad.txt - kivbooks\n"
      "click AccountTree 現金\nclick NameEdit\nkey A ctrl\ntype 手元現金\nkey Tab\n"
      "expect BooksMainForm *bad.txt - kivbooks\n"
      // Closing asks; cancelled, it stays open.
      "answer cancel\nmenu ファイル 終了\nexpect-box bad.txtは変更されています。保存しますか？\n"
      "expect BooksMainForm *bad.txt - kivbooks\n"
      // A slip, then copied to another date: the same lines, a number of its own.
      "key J ctrl\nclick DateEdit\nkey A ctrl\ntype 5/10\nkey Tab\nkey A ctrl\ntype 会費\nkey Tab\n"
      "type 528\nkey Return\ntype 3,000\nkey Return\nkey Tab\ntype 101\nkey Return\nkey Tab\ntype 3,000\n"
      "key Return\nkey Return ctrl\nclick SlipForm.CloseButton\n"
      "slip 1\nkey D ctrl\nexpect-shown SlipForm yes\nexpect SummaryEdit 会費\n"
      "click DateEdit\nkey A ctrl\ntype 6/10\nkey Return ctrl\nexpect NoText 3\nclick SlipForm.CloseButton\n"
      "file copied.kiv\nkey S ctrl shift\nexpect BooksMainForm copied.kiv - kivbooks\n"
      // No book: told, and the book that was open comes back; closing then asks nothing.
      "file no.txt\nkey O ctrl\nexpect-box 'object' が必要です (1 行目)\n"
      "expect BooksMainForm copied.kiv - kivbooks\nclick AccountTree 手元現金\n"
      "menu ファイル 終了\n");
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Boxes(P.Err).size(), 4u) << Said(P.Err);
  auto Journal = KivtoolCsv({"journal", "copied.kiv"});
  ASSERT_EQ(Journal.size(), 4u);
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Journal[I].at("SlipNo"), I < 2 ? "1" : "2");
    EXPECT_EQ(Journal[I].at("Date"), I < 2 ? "2026-05-10" : "2026-06-10");
    EXPECT_EQ(Journal[I].at("Summary"), "会費");
    EXPECT_EQ(Journal[I].at("Amount"), "3000");
  }
  EXPECT_EQ(Journal[2].at("AccountCode") + Journal[3].at("AccountCode"),
            Journal[0].at("AccountCode") + Journal[1].at("AccountCode"));
  EXPECT_EQ(Kivtool({"get", "copied.kiv", "手元現金", "Code"}).Out, "101\n");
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

// The journal found by a day or a span of days as the slip entry takes them, by text and by an
// amount, within a month; a slip that does not balance marked wherever it is shown.
TEST_F(Kivbooks, TheJournalIsFoundByDaysTextAndAmountsWithinAMonth) {
  Kivtool({"new", "j.kiv", "--year", "2026"});
  Kivtool({"add", "j.kiv", "2026/03/01", "家賃", "526=80000", "111"});
  Kivtool({"add", "j.kiv", "2026/03/04", "電気代", "513=12340", "111"});
  Kivtool({"add", "j.kiv", "2026/03/15", "売上", "101=210000", "601"});
  Kivtool({"add", "--unbalanced", "j.kiv", "2026/04/02", "電気代", "513=11880", "111=-11000"});
  struct TCase {
    const char* Month;
    const char* Find;
    std::vector<std::string> Nos;  // the slips shown, in order
  } Cases[] = {
      {"", "3/4", {"2"}},        {"", "2026/3/4", {"2"}}, {"", "3/2～3/15", {"2", "3"}},
      {"", "3/5～", {"3", "4"}}, {"", "～3/1", {"1"}},    {"", "3/31～3/1", {}},
      {"", "電気", {"2", "4"}},  {"", "12,340", {"2"}},   {"", "2026/03", {"1", "2", "3"}},
      {"4", "電気", {"4"}},      {"3", "3/10～", {"3"}},
  };
  // Each case played on its own: the rows it shows, then a line past the last row that must fail.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Month) + " " + C.Find);
    std::string Script = "click MonthEdit\nkey A ctrl\nkey Delete\n";
    if (*C.Month) Script += std::string("type ") + C.Month + "\n";
    Script += std::string("click FindEdit\nkey A ctrl\nkey Delete\ntype ") + C.Find + "\n";
    size_t Rows = std::max<size_t>(C.Nos.size(), 1);  // no slip: the one empty row
    for (size_t I = 0; I < Rows; ++I)
      Script += "expect-cell JournalGrid 0 " + std::to_string(I + 1) + " " +
                (I < C.Nos.size() ? C.Nos[I] : "") + "\n";
    if (std::find(C.Nos.begin(), C.Nos.end(), "4") != C.Nos.end())
      Script += "expect-cell JournalGrid 4 " + std::to_string(C.Nos.size()) + " 貸借不一致\n";
    std::string Past = "JournalGrid 0 " + std::to_string(Rows + 1);
    Script += "expect-cell " + Past + " x\n";
    int Last = int(std::count(Script.begin(), Script.end(), '\n'));
    TRun P = PlayText(Script, {"j.kiv"});
    EXPECT_EQ(P.Code, 1);
    EXPECT_NE(P.Err.find("s.kbs:" + std::to_string(Last) + ": " + "JournalGrid has no cell " +
                         Past.substr(12) + "\n"),
              std::string::npos)
        << Said(P.Err);
  }
}

// The recent files open a book again from the file menu, the latest first; one gone since is told,
// the book that was open stays and the file leaves the list.
TEST_F(Kivbooks, TheRecentFilesOpenABookAgainAndForgetOneGoneSince) {
  Kivtool({"new", "a.kiv", "--year", "2025"});
  Kivtool({"new", "b.kiv", "--year", "2026"});
  const std::string Here = fs::canonical(Dir.Path).string();
  TRun P = PlayText(
      "file b.kiv\nkey O ctrl\nexpect BooksMainForm b.kiv - kivbooks\n"
      "menu ファイル 最近使ったファイル 2 " +
          Here +
          "/a.kiv\n"
          "expect BooksMainForm a.kiv - kivbooks\n"
          "menu ファイル 最近使ったファイル 2 " +
          Here +
          "/b.kiv\n"
          "expect BooksMainForm b.kiv - kivbooks\n",
      {"a.kiv"});
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Read("config/kivbooks/recent"), Here + "/b.kiv\n" + Here + "/a.kiv\n");

  fs::remove(Dir.Path + "/a.kiv");
  Kivtool({"new", "c.kiv", "--year", "2027"});
  P = PlayText("menu ファイル 最近使ったファイル 3 " + Here +
                   "/a.kiv\n"
                   "expect-box ファイルが見つかりません\nexpect BooksMainForm c.kiv - kivbooks\n"
                   "menu ファイル 最近使ったファイル 1 " +
                   Here + "/c.kiv\n",
               {"c.kiv"});
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Read("config/kivbooks/recent"), Here + "/c.kiv\n" + Here + "/b.kiv\n");
  // No longer in the menu.
  P = PlayText("menu ファイル 最近使ったファイル 3 " + Here + "/a.kiv\n");
  EXPECT_EQ(P.Code, 1);
  EXPECT_NE(P.Err.find("no entry 最近使ったファイル 3"), std::string::npos) << Said(P.Err);
}

// The earlier slips offered for a summary are those that contain it as typed, blanks at its ends
// (the ideographic space too) left out; a character is matched whole, never by its last bytes.
TEST_F(Kivbooks, ASummaryOffersTheSlipsThatContainItWhole) {
  Kivtool({"new", "q.kiv", "--year", "2026"});
  Kivtool({"add", "q.kiv", "2026/01/10", "遮光カーテン", "520=3000", "101"});  // 遮 ends as の does
  Kivtool({"add", "q.kiv", "2026/01/25", "事務所の家賃", "526=80000", "111"});
  Kivtool({"add", "q.kiv", "2026/02/25", "倉庫の家賃", "526=30000", "111"});
  struct TCase {
    const char* Typed;
    std::vector<std::string> Offered;  // the most recent first
  } Cases[] = {
      {"の", {"倉庫の家賃", "事務所の家賃"}},
      {"　家賃　", {"倉庫の家賃", "事務所の家賃"}},
      {"事務所の家賃 ", {"事務所の家賃"}},
      {"カーテン", {"遮光カーテン"}},
      {"　", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    std::string Script = std::string("key J ctrl\nclick SummaryEdit\nkey A ctrl\ntype ") + C.Typed + "\n";
    size_t Rows = std::max<size_t>(C.Offered.size(), 1);  // none: the one empty row
    for (size_t I = 0; I < Rows; ++I)
      Script += "expect-cell SuggestGrid 2 " + std::to_string(I + 1) + " " +
                (I < C.Offered.size() ? C.Offered[I] : "") + "\n";
    Script += "expect-cell SuggestGrid 2 " + std::to_string(Rows + 1) + " x\n";
    TRun P = PlayText(Script, {"q.kiv"});
    EXPECT_EQ(P.Code, 1);
    EXPECT_NE(P.Err.find("SuggestGrid has no cell 2 " + std::to_string(Rows + 1) + "\n"), std::string::npos)
        << Said(P.Err);
  }
}

// An amount typed a keystroke at a time passes through texts that are none ("-" before "-1,500"):
// nothing is told while typing; one left so is told once and the value shows again.
TEST_F(Kivbooks, AnAmountIsToldOnceWhenLeftUnreadable) {
  Kivtool({"new", "m.kiv", "--year", "2026"});
  TRun P = PlayText(
      "click AccountTree 現金\nclick CarriedEdit\nkey A ctrl\ntype -1,500\nkey Tab\n"
      "expect CarriedEdit -1,500\n"
      "click CarriedEdit\nkey A ctrl\ntype abc\nkey Tab\nexpect-box 'abc'\nexpect CarriedEdit -1,500\n"
      "file n.kiv\nkey S ctrl shift\n",
      {"m.kiv"});
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Boxes(P.Err).size(), 1u) << Said(P.Err);
  EXPECT_EQ(Kivtool({"get", "n.kiv", "現金", "InitialCarryOver"}).Out, "-1,500\n");
}

// A new slip typed and not posted is not closed away unasked; an empty one closes at once.
TEST_F(Kivbooks, ClosingASlipNotPostedAsks) {
  Kivtool({"new", "m.kiv", "--year", "2026"});
  TRun P = PlayText(
      "key J ctrl\nclick SlipForm.CloseButton\nexpect-shown SlipForm no\n"
      "key J ctrl\nclick DateEdit\nkey A ctrl\ntype 5/10\nkey Tab\ntype 会費\nkey Tab\ntype 528\nkey Return\n"
      "answer no\nclick SlipForm.CloseButton\nexpect-box 登録していない伝票があります。破棄しますか？\n"
      "expect-shown SlipForm yes\nexpect SummaryEdit 会費\n"
      "answer yes\nclick SlipForm.CloseButton\nexpect-shown SlipForm no\n",
      {"m.kiv"});
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Boxes(P.Err).size(), 2u) << Said(P.Err);
}

// Deleting an account from the keyboard (Ctrl+Shift+K): one with journal lines is refused and
// keeps them, one without goes and comes back with an undo.
TEST_F(Kivbooks, AnAccountIsDeletedFromTheKeyboardUnlessLinesReferToIt) {
  Kivtool({"new", "d.kiv", "--year", "2026"});
  Kivtool({"add", "d.kiv", "2026/01/10", "電気代", "513=12340", "101"});
  TRun P = PlayText(
      "answer yes\nclick AccountTree 現金\nkey K ctrl shift\nexpect-box "
      "現金には仕訳があるため削除できません\n"
      "click AccountTree 有価証券\nkey K ctrl shift\nexpect-box 科目「有価証券」を削除しますか？\n"
      "file gone.kiv\nkey S ctrl shift\nkey Z ctrl\nclick AccountTree 有価証券\nfile back.kiv\nkey S ctrl "
      "shift\n",
      {"d.kiv"});
  ASSERT_EQ(P.Code, 0) << Said(P.Err);
  EXPECT_EQ(Kivtool({"get", "gone.kiv", "現金", "Value"}).Out, "-12,340\n");
  EXPECT_EQ(Kivtool({"accounts", "gone.kiv"}).Out.find("有価証券"), std::string::npos);
  EXPECT_EQ(Kivtool({"accounts", "back.kiv"}).Out, Kivtool({"accounts", "d.kiv"}).Out);
}
