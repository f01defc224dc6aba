// kivtool sample: a balanced, consistent book with every kind the issue names, the same file for
// the same seed (identifiers included) and a different one for another seed.
#include "tests/tools/ToolTest.h"

using namespace tooltest;

namespace {
class SampleTest : public ToolTest {};

TEST_F(SampleTest, SameSeedSameFile) {
  ASSERT_EQ(Run({"sample", Path("a.kiv"), "--slips", "300", "--seed", "7"}).Code, 0);
  ASSERT_EQ(Run({"sample", Path("b.kiv"), "--seed", "7", "--slips", "300"}).Code, 0);
  ASSERT_EQ(Run({"sample", Path("c.kiv"), "--slips", "300", "--seed", "8"}).Code, 0);
  ASSERT_EQ(Run({"sample", Path("a.txt"), "--slips", "300", "--seed", "7"}).Code, 0);
  EXPECT_EQ(ReadFile(Path("a.kiv")), ReadFile(Path("b.kiv")));
  EXPECT_NE(ReadFile(Path("a.kiv")), ReadFile(Path("c.kiv")));
  EXPECT_EQ(Run({"tree", Path("a.txt")}).Out, Run({"tree", Path("a.kiv")}).Out);
  // Identifiers come from the seed too: the account lists differ in their names.
  auto A = Lines(Run({"tree", Path("a.kiv")}).Out), C = Lines(Run({"tree", Path("c.kiv")}).Out);
  ASSERT_GT(A.size(), 2u);
  EXPECT_NE(A[1], C[1]);
}

TEST_F(SampleTest, BookIsBalancedConsistentAndComplete) {
  std::string F = Path("s.kiv");
  TRun Made = Run({"sample", F});
  ASSERT_EQ(Made.Code, 0) << Made.Err;
  EXPECT_EQ(Made.Err, "");  // stderr is no terminal here: no progress
  TRun Check = Run({"check", F});
  EXPECT_EQ(Check.Code, 0) << Check.Out;

  std::string Tree = Run({"tree", F}).Out;
  for (const char* Kind :
       {"TAccountBook ", "TFiscLedger ", "TFiscProperty FiscProperty\t", "TFiscLoss ", "TFiscDebt ",
        "TFiscCapital ", "TFiscProfit ", "TInventoryProperty ", "TDeprecProperty ", "TInvisibleProperty ",
        "TBuyingCost ", "TConsumption ", "TFiscPrivateCapital ", "TFiscIncome ", "TSlipFolder ",
        "TDeprecSlip ", "TInventorySlip ", "TSubjectRefList ", "TSubjectRefContainer "})
    EXPECT_NE(Tree.find(Kind), std::string::npos) << Kind;
  auto TreeLines = Lines(Tree);
  ASSERT_EQ(TreeLines[1].rfind("  TFiscLedger ", 0), 0u);
  std::string Ledger = TreeLines[1].substr(14, 33);
  EXPECT_EQ(Run({"get", F, Ledger + ".FiscProperty", "DataName"}).Out, "資産\n");
  EXPECT_NE(Run({"get", F, "Owner", "UserAttribute.ShopName"}).Out, "\n");

  // 200 slips by default, spread over the book's year.
  auto Csv = Lines(Run({"journal", "--csv", F}).Out);
  std::set<std::string> Slips, Months;
  for (size_t I = 1; I < Csv.size(); ++I) {
    Slips.insert(Csv[I].substr(0, Csv[I].find(',')));
    size_t Date = Csv[I].find(',', Csv[I].find(',') + 1) + 1;  // after SlipNo and Line
    Months.insert(Csv[I].substr(Date, 7));
  }
  EXPECT_EQ(Slips.size(), 200u);
  EXPECT_EQ(Months.size(), 12u);

  // Everything balances: the ledger nets to zero, debits equal credits.
  auto Balance = Lines(Run({"balance", "--tsv", F}).Out);
  ASSERT_GT(Balance.size(), 30u);
  std::vector<std::string> LedgerRow;
  std::stringstream Row(Balance[1]);
  for (std::string Cell; std::getline(Row, Cell, '\t');) LedgerRow.push_back(Cell);
  ASSERT_EQ(LedgerRow.size(), 9u);
  EXPECT_EQ(LedgerRow[1], "TFiscLedger");
  EXPECT_EQ(LedgerRow[5], "0");  // carried values balance
  EXPECT_EQ(LedgerRow[6], LedgerRow[7]);
  EXPECT_EQ(LedgerRow[8], "0");
  EXPECT_EQ(Balance.back().substr(Balance.back().find('\t') + 1, 12), "TFiscIncome\t");

  // Each depreciation slip books the year's figure that the calculator shows.
  auto Deprec = Lines(Run({"depreciation", "--tsv", F}).Out);
  ASSERT_EQ(Deprec.size(), 4u);
  for (size_t I = 1; I < Deprec.size(); ++I) {
    std::vector<std::string> Cells;
    std::stringstream S(Deprec[I]);
    for (std::string Cell; std::getline(S, Cell, '\t');) Cells.push_back(Cell);
    std::string Posting = ",TDeprecSlip," + Cells[2] + ",";  // then the code, the identifier, side and amount
    std::string Tail = "," + Cells[0] + ",dcCreditor," + Cells[11];
    bool Found = false;
    for (const auto& L : Csv)
      Found = Found || (L.find(Posting) != std::string::npos && L.find(Tail) != std::string::npos);
    EXPECT_TRUE(Found) << Posting << "..." << Tail;
  }
}

TEST_F(SampleTest, ProgressGoesToATerminalOnly) {
  TRun R = KivtoolOnTerminal({"sample", Path("t.kiv"), "--slips", "2000"}, Dir);
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Err.find("sample: slips 2000/2000 (100%)\r\n"), std::string::npos) << R.Err;
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(Run({"check", Path("t.kiv")}).Code, 0);
}

TEST_F(SampleTest, AnyNumberOfSlips) {
  for (const char* N : {"0", "1", "6", "7", "59", "60"}) {
    std::string F = Path(std::string("n") + N + ".kiv");
    ASSERT_EQ(Run({"sample", F, "--slips", N}).Code, 0) << N;
    EXPECT_EQ(Run({"check", F}).Code, 0) << N;
    auto Csv = Lines(Run({"journal", "--csv", F}).Out);
    std::set<std::string> Slips;
    for (size_t I = 1; I < Csv.size(); ++I) Slips.insert(Csv[I].substr(0, Csv[I].find(',')));
    EXPECT_EQ(Slips.size(), size_t(std::stoi(N))) << N;
  }
}

// The export is read by both plain-text accounting tools when they are installed, and each ends
// every account where kivtool's trial balance does (credits negative there).
TEST_F(SampleTest, ExportIsReadByALedgerTool) {
  std::vector<std::string> Tools;
  for (const char* T : {"ledger", "hledger"})
    if (system((std::string("command -v ") + T + " >/dev/null 2>&1").c_str()) == 0) Tools.push_back(T);
  if (Tools.empty()) GTEST_SKIP() << "no plain-text accounting program installed";
  std::string F = Path("s.kiv"), J = Path("s.journal");
  ASSERT_EQ(Run({"sample", F, "--slips", "500"}).Code, 0);
  TRun Export = Run({"export-ledger", F});
  ASSERT_EQ(Export.Code, 0);
  WriteFile(J, Export.Out);
  // kivtool's balance of every account, by the name the export gives it, signed as the journal
  // signs it (debits positive).
  const std::map<std::string, std::string> GroupWords = {{"資産", "Assets"},
                                                         {"経費", "Expenses"},
                                                         {"負債", "Liabilities"},
                                                         {"資本", "Equity"},
                                                         {"収益", "Income"}};
  std::map<std::string, std::string> Expected;
  std::set<std::string> Parents;
  for (const auto& Row : Lines(Run({"accounts", "--tsv", F}).Out)) {
    std::vector<std::string> Cells;
    std::stringstream S(Row);
    for (std::string Cell; std::getline(S, Cell, '\t');) Cells.push_back(Cell);
    if (Cells.size() != 8 || Cells[0] == "Path") continue;
    size_t Colon = Cells[0].find(':');
    if (Colon == std::string::npos) continue;  // the groups and the income account
    auto Word = GroupWords.find(Cells[0].substr(0, Colon));
    ASSERT_NE(Word, GroupWords.end()) << Row;
    std::string Name = Word->second + Cells[0].substr(Colon);
    std::string V = Cells[6];
    if (Cells[5] == "dcCreditor" && V != "0") V = V[0] == '-' ? V.substr(1) : "-" + V;
    Expected[Name] = V;
    Parents.insert(Name.substr(0, Name.rfind(':')));
  }
  ASSERT_GT(Expected.size(), 25u);
  for (const std::string& Tool : Tools) {
    // Without a user's settings: ledger reads an init file unless told not to.
    std::string Cmd = Tool + (Tool == "ledger" ? " --args-only" : "") + " -f " + J +
                      " balance --flat --no-total > " + Path("out") + " 2>&1";
    ASSERT_EQ(system(Cmd.c_str()), 0) << Tool << ": " << ReadFile(Path("out"));
    // Each line: the amount in JPY, two spaces, the account. Every account with a balance is there
    // with kivtool's figure, and nothing else but the opening balances' counterpart.
    size_t Checked = 0;
    for (const auto& Line : Lines(ReadFile(Path("out")))) {
      size_t Jpy = Line.find(" JPY  ");
      ASSERT_NE(Jpy, std::string::npos) << Tool << ": " << Line;
      std::string Amount = Line.substr(Line.find_first_not_of(' '), Jpy - Line.find_first_not_of(' '));
      std::string Account = Line.substr(Jpy + 6);
      if (Account == "Equity:Opening balances") continue;
      auto E = Expected.find(Account);
      ASSERT_NE(E, Expected.end()) << Tool << ": " << Line;
      EXPECT_EQ(Amount, E->second) << Tool << " " << Account;
      ++Checked;
    }
    size_t WithBalance = 0;
    for (const auto& [Name, V] : Expected) WithBalance += V != "0" && !Parents.count(Name);
    EXPECT_EQ(Checked, WithBalance) << Tool;
  }
  if (system("command -v hledger >/dev/null 2>&1") == 0) {
    std::string Cmd = "hledger -f " + J + " check --strict > " + Path("out") + " 2>&1";
    EXPECT_EQ(system(Cmd.c_str()), 0) << ReadFile(Path("out"));
  }
}
}  // namespace
