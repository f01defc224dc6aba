// A year's first books kept in kivbooks as a person keeps them, offscreen: a new book, twenty slips
// typed into the slip window (one compound, one refused while it does not balance and then
// corrected), one corrected, one deleted, an account added and renamed, a depreciable asset
// described, saved and opened again. Every figure of every report is held to what kivtool says
// of the saved file, and undoing the whole session gives back the new book.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "books/Books.h"
#include "books/BooksData.h"
#include "books/DialogForms.h"
#include "books/LedgerForm.h"
#include "books/MainForm.h"
#include "books/ReportForm.h"
#include "books/SlipForm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {
using scratch::Slurp;

// kivtool's output on a file, split into rows of fields (tab- or comma-separated).
std::vector<std::vector<std::string>> Kivtool(const std::string& Args, char Sep) {
  std::string Command = std::string(KIVTOOL_PATH) + " " + Args;
  FILE* P = popen(Command.c_str(), "r");
  std::string Out;
  char Buf[4096];
  while (P && !feof(P)) {
    size_t N = fread(Buf, 1, sizeof Buf, P);
    Out.append(Buf, N);
  }
  if (P) {
    EXPECT_EQ(pclose(P), 0) << Command;
  }
  std::vector<std::vector<std::string>> Rows;
  std::istringstream In(Out);
  std::string Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    std::vector<std::string> F;
    std::string Cur;
    bool Quoted = false;
    for (size_t I = 0; I < Line.size(); ++I) {
      char C = Line[I];
      if (Sep == ',' && C == '"') {
        if (Quoted && I + 1 < Line.size() && Line[I + 1] == '"') {
          Cur += '"';
          ++I;
        } else {
          Quoted = !Quoted;
        }
      } else if (C == Sep && !Quoted) {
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

// Rows as maps from the header's column names.
std::vector<std::map<std::string, std::string>> ByName(const std::vector<std::vector<std::string>>& Rows) {
  std::vector<std::map<std::string, std::string>> Out;
  for (size_t R = 1; R < Rows.size(); ++R) {
    std::map<std::string, std::string> M;
    for (size_t C = 0; C < Rows[0].size() && C < Rows[R].size(); ++C) M[Rows[0][C]] = Rows[R][C];
    Out.push_back(M);
  }
  return Out;
}

Currency Amount(const std::string& Text) {
  return Text.empty() ? Currency() : StrToCurr(String(Text));
}

String Stripped(const String& S) {
  size_t B = S.find_first_not_of(' ');
  return B == String::npos ? String() : S.substr(B);
}

struct TSlipText {
  const char* Date;
  const char* Summary;
  std::vector<std::tuple<const char*, const char*, const char*>> Lines;  // account, debit, credit
};

// The twenty slips of the session (the compound one fourth, the refused one eleventh).
const TSlipText Slips[] = {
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
    {"2026/02/14", "売上", {{"101", "120,000", ""}, {"601", "", "121,000"}}},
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
}  // namespace

class JourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kivbooks-journey-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    MessageBoxHook = [this](const TMessageBoxRequest& R) {
      Boxes.push_back(R.Text);
      return Answer;
    };
    TOpenDialog::ExecuteHook = [this](TOpenDialog& D) {
      Dialogs.push_back(D.ClassName());
      if (NextFile.empty()) return false;
      D.SetFileName(NextFile);
      return true;
    };
    StartKivBooks();
    UiTest::ShowForm(BooksMainForm);
  }
  void TearDown() override {
    for (TComponent* C : {static_cast<TComponent*>(LedgerForm), static_cast<TComponent*>(AccountForm),
                          static_cast<TComponent*>(NewBookForm), static_cast<TComponent*>(ReportForm),
                          static_cast<TComponent*>(SlipForm), static_cast<TComponent*>(BooksMainForm),
                          static_cast<TComponent*>(BooksData)})
      if (C) C->Destroy();
    UiTest::ProcessEvents();
    MessageBoxHook = nullptr;
    TOpenDialog::ExecuteHook = nullptr;
    fs::remove_all(Dir);
  }

  void Key(uint16_t K, TShiftState Shift = {}) { UiTest::PressKeyToFocus(K, Shift); }

  // Fn once Form is shown modally (as a person answers a dialog once it is there).
  void WhenModal(TCustomForm* Form, std::function<void()> Fn, int Tries = 200) {
    UiTest::Later(
        [=, this] {
          if (Form->Modal())
            Fn();
          else if (Tries > 0)
            WhenModal(Form, Fn, Tries - 1);
        },
        Tries == 200 ? 0 : 10);
  }

  // Replaces an edit's text as a person does: select all, type.
  void Retype(TCustomEdit* E, const String& Text) {
    UiTest::Click(E);
    UiTest::PressKey(E, 'A', {ssCtrl});
    UiTest::TypeText(E, Text);
  }

  // Types Text where the focus is: its first key opens the cell's editor (or the look-up over an
  // account's cell), which then has the focus for the rest.
  void TypeStarting(const String& Text) {
    UiTest::TypeToFocus(Text.substr(0, 1));
    if (Text.size() > 1) UiTest::TypeToFocus(Text.substr(1));
  }

  // Clicks a cell of a grid and types into it; Enter closes the editor with the text.
  void TypeCell(TCustomGrid* G, int32_t Col, int32_t Row, const String& Text) {
    TRect R = G->CellRect(Col, Row);
    UiTest::Click(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    if (Text.empty()) return;
    TypeStarting(Text);
    Key(VK_RETURN);
  }

  // One line typed from its account's cell: the account's code into the look-up (Enter takes the
  // account found), then the debit amount and Enter, Tab on to the next line; or Tab past the
  // debit, the credit amount and Enter, which goes on to the next line (a new one after the last).
  void TypeLine(const char* Account, const char* Dr, const char* Cr) {
    TypeStarting(Account);
    ASSERT_TRUE(SlipForm->LinesGrid->LookupShown()) << "the account is chosen in the look-up";
    Key(VK_RETURN);
    if (*Dr) {
      TypeStarting(Dr);
      Key(VK_RETURN);
      Key(VK_TAB);
    } else {
      Key(VK_TAB);
      TypeStarting(Cr);
      Key(VK_RETURN);
    }
  }

  // The slip window's fields filled from S with the keyboard: the date, Tab, the summary, Tab
  // into the lines, each line as TypeLine types it.
  void FillSlip(const TSlipText& S) {
    UiTest::ShowForm(SlipForm);
    Retype(SlipForm->DateEdit, S.Date);
    Key(VK_TAB);
    ASSERT_TRUE(SlipForm->SummaryEdit->Focused());
    Key('A', {ssCtrl});
    UiTest::TypeToFocus(S.Summary);
    Key(VK_TAB);
    ASSERT_TRUE(SlipForm->LinesGrid->Focused());
    int32_t Row = 1;
    for (auto [Account, Dr, Cr] : S.Lines) {
      ASSERT_EQ(SlipForm->LinesGrid->Row(), Row);
      ASSERT_EQ(SlipForm->LinesGrid->Col(), 0);
      TypeLine(Account, Dr, Cr);
      ++Row;
    }
    // The lines typed and the empty one below them for the next.
    EXPECT_EQ(SlipForm->LinesGrid->RowCount(), Row + 1);
    EXPECT_EQ(SlipForm->LinesGrid->Row(), Row);
  }

  void ClickNode(TTreeNode* N) {
    N->MakeVisible();
    UiTest::ProcessEvents();
    TRect R = N->DisplayRect();
    UiTest::Click(BooksMainForm->AccountTree, R.Left + 20, (R.Top + R.Bottom) / 2);
  }
  TTreeNode* NodeOf(const String& Name) {
    TTreeNodes* Items = BooksMainForm->AccountTree->Items();
    for (TTreeNode* N = Items->GetFirstNode(); N; N = N->GetNext())
      if (N->Text() == Name) return N;
    return nullptr;
  }
  // Picks the journal's row of slip No (the filter shows every slip).
  void ClickSlip(int32_t No) {
    TKivGrid* G = BooksMainForm->JournalGrid;
    for (int32_t I = 0; I < G->RowObjectCount(); ++I)
      if (auto* S = DynCast<TSlip>(G->RowObject(I)); S && S->SlipNo() == No) {
        G->SetTopRow(std::max(1, I + 1 - 3));
        UiTest::ProcessEvents();
        TRect R = G->CellRect(2, I + 1);
        UiTest::Click(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        return;
      }
    ADD_FAILURE() << "no row of slip " << No;
  }
  void MainKey(uint16_t K, TShiftState Shift) {
    UiTest::ShowForm(BooksMainForm);
    UiTest::PressKey(BooksMainForm->JournalGrid, K, Shift);
  }

  String TextOfBook() {
    fs::path P = Dir / "now.txt";
    BooksData->RootSelector1->SaveToFile(P.string());
    return Slurp(P);
  }

  fs::path Dir;
  std::vector<String> Boxes;
  std::vector<String> Dialogs;
  TModalResult Answer = mrYes;
  String NextFile;
};

TEST_F(JourneyTest, AYearsFirstQuarterKeptThroughTheWindows) {
  // --- A new book: File > New (Ctrl+N), the year and the owner typed into the dialog ---
  WhenModal(NewBookForm, [&] {
    Retype(NewBookForm->YearEdit, "2026");
    Retype(NewBookForm->OwnerEdit, "山田商店");
    UiTest::Click(NewBookForm->OkButton);
  });
  MainKey('N', {ssCtrl});
  ASSERT_TRUE(BooksData->Book());
  EXPECT_EQ(BooksData->Book()->Year(), 2026);
  EXPECT_EQ(BooksMainForm->Caption(), "無題 - kivbooks");
  const String NewBook = TextOfBook();

  // --- Twenty slips through the slip window, the refused one corrected ---
  MainKey('J', {ssCtrl});
  ASSERT_TRUE(SlipForm->Visible());
  for (size_t I = 0; I < std::size(Slips); ++I) {
    SCOPED_TRACE(Slips[I].Summary);
    if (I == 12) {
      // February's rent from January's: the summary typed offers it, a double click copies its
      // lines, which stay editable.
      Retype(SlipForm->DateEdit, Slips[I].Date);
      Retype(SlipForm->SummaryEdit, "家");
      TKivEditGrid* Offered = SlipForm->SuggestGrid;
      ASSERT_EQ(Offered->RowCountOfObjects(), 1);
      EXPECT_EQ(Offered->CellText(2, 1), "家賃");
      EXPECT_EQ(Offered->CellText(1, 1), "2026/01/25");
      TRect R = Offered->CellRect(2, 1);
      UiTest::DoubleClick(Offered, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      EXPECT_EQ(SlipForm->SummaryEdit->Text(), "家賃");
      EXPECT_EQ(SlipForm->LinesGrid->CellText(0, 1), "526 地代家賃");
      EXPECT_EQ(SlipForm->LinesGrid->CellText(2, 2), "80,000");
      EXPECT_EQ(SlipForm->LinesGrid->CellText(1, 2), "") << "no zero on the other side";
      TypeCell(SlipForm->LinesGrid, 1, 1, "8,000");
      EXPECT_EQ(SlipForm->DifferenceText->Caption(), "差額: -72,000");
      TypeCell(SlipForm->LinesGrid, 1, 1, "80,000");
    } else {
      FillSlip(Slips[I]);
    }
    int32_t Before = BooksData->Folder()->GetSlipCount();
    Key(VK_RETURN, {ssCtrl});
    if (I == 10) {
      // Debit 120,000 against credit 121,000: refused, with the difference, and nothing posted.
      ASSERT_EQ(BooksData->Folder()->GetSlipCount(), Before);
      ASSERT_FALSE(Boxes.empty());
      EXPECT_NE(Boxes.back().find("貸借が一致しません。差額: -1,000"), String::npos) << Boxes.back();
      EXPECT_EQ(SlipForm->DifferenceText->Caption(), "差額: -1,000");
      TypeCell(SlipForm->LinesGrid, 2, 2, "120,000");
      EXPECT_EQ(SlipForm->DifferenceText->Caption(), "差額: 0（貸借一致）");
      Key(VK_RETURN, {ssCtrl});
    }
    ASSERT_EQ(BooksData->Folder()->GetSlipCount(), Before + 1) << (Boxes.empty() ? String() : Boxes.back());
  }
  EXPECT_EQ(BooksMainForm->Caption(), "*無題 - kivbooks");
  TSlip* Compound = DynCast<TSlip>(BooksData->Folder()->GetSlip(3));
  ASSERT_TRUE(Compound);
  EXPECT_EQ(Compound->GetNoteCount(), 5);
  EXPECT_EQ(Compound->Sum(), Currency());
  UiTest::Click(SlipForm->CloseButton);

  // --- Slip 10 corrected: another amount and summary ---
  ClickSlip(10);
  MainKey('E', {ssCtrl});
  ASSERT_TRUE(SlipForm->Editing());
  Retype(SlipForm->SummaryEdit, "切手とはがき");
  TypeCell(SlipForm->LinesGrid, 1, 1, "1,470");
  TypeCell(SlipForm->LinesGrid, 2, 2, "1,470");
  Key(VK_RETURN, {ssCtrl});
  EXPECT_FALSE(SlipForm->Visible());
  // --- Slip 12 deleted, confirmed in the box ---
  ClickSlip(12);
  Answer = mrYes;
  MainKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(BooksData->Folder()->GetSlipCount(), 19);

  // --- An account below 水道光熱費, renamed; the computer described as a depreciable asset ---
  ASSERT_TRUE(NodeOf("経費"));
  NodeOf("経費")->Expand(false);
  ClickNode(NodeOf("水道光熱費"));
  WhenModal(AccountForm, [&] {
    UiTest::TypeText(AccountForm->AccNameEdit, "水道代");
    UiTest::TypeText(AccountForm->AccCodeEdit, "5131");
    UiTest::Click(AccountForm->OkButton);
  });
  MainKey('K', {ssCtrl});
  ASSERT_TRUE(NodeOf("水道代"));
  ClickNode(NodeOf("水道代"));
  Retype(BooksMainForm->NameEdit, "上下水道代");
  EXPECT_TRUE(NodeOf("上下水道代"));
  ClickNode(NodeOf("工具器具備品"));
  ASSERT_TRUE(BooksMainForm->DeprecPanel->Visible());
  Retype(BooksMainForm->AcValueEdit, "240,000");
  Retype(BooksMainForm->DurableEdit, "4");
  Retype(BooksMainForm->OccEdit, "80");
  Retype(BooksMainForm->CarriedEdit, "0");
  EXPECT_EQ(GetPropertyText(BooksData->FindAccount("164"), "Deprec.AcValue"), "240,000");

  // --- Saved (Ctrl+S asks for a name the first time) ---
  const fs::path Saved = Dir / "2026.kiv";
  NextFile = Saved.string();
  MainKey('S', {ssCtrl});
  ASSERT_TRUE(fs::exists(Saved));
  EXPECT_EQ(BooksMainForm->Caption(), "2026.kiv - kivbooks");
  const String SavedText = TextOfBook();

  // --- Undo of the whole session gives back the new book; redo the saved one ---
  int Steps = 0;
  while (BooksMainForm->UndoItem->Enabled() && Steps < 1000) MainKey('Z', {ssCtrl}), ++Steps;
  EXPECT_GT(Steps, 25);
  EXPECT_EQ(TextOfBook(), NewBook);
  EXPECT_EQ(BooksMainForm->Caption(), "*2026.kiv - kivbooks");
  for (int I = 0; I < Steps; ++I)
    MainKey(I % 2 ? 'Y' : 'Z', I % 2 ? TShiftState{ssCtrl} : TShiftState{ssCtrl, ssShift});
  EXPECT_EQ(TextOfBook(), SavedText);
  EXPECT_EQ(BooksMainForm->Caption(), "2026.kiv - kivbooks");

  // --- Opened again (Ctrl+O); it is in the recent files ---
  NextFile = Saved.string();
  MainKey('O', {ssCtrl});
  EXPECT_EQ(BooksData->FileName(), Saved.string());
  EXPECT_FALSE(BooksData->ReadOnly());
  ASSERT_FALSE(BooksMainForm->RecentFiles().empty());
  EXPECT_EQ(BooksMainForm->RecentFiles().front(), String(fs::absolute(Saved).string()));
  EXPECT_EQ(TextOfBook(), SavedText);

  // --- Every report's figures against kivtool on the saved file ---
  const std::string File = "'" + Saved.string() + "'";
  auto Balance = ByName(Kivtool("balance " + File + " --tsv", '\t'));
  ReportForm->ShowReport(rkTrialBalance);
  const TReportTable& TB = ReportForm->Table();
  ASSERT_EQ(TB.Plain.size(), Balance.size());
  std::map<std::string, std::map<std::string, std::string>> ByAccount;
  for (size_t I = 0; I < Balance.size(); ++I) {
    const auto& K = Balance[I];
    const auto& R = TB.Plain[I];
    SCOPED_TRACE(K.at("DataName"));
    ByAccount[K.at("DataName")] = K;
    EXPECT_EQ(Stripped(R[0]), String(K.at("DataName")));
    EXPECT_EQ(R[1], String(K.at("Code")));
    EXPECT_EQ(Amount(R[3]), Amount(K.at("InitialCarryOver")));
    EXPECT_EQ(Amount(R[4]), Amount(K.at("DrValue")));
    EXPECT_EQ(Amount(R[5]), Amount(K.at("CrValue")));
    EXPECT_EQ(Amount(R[6]), Amount(K.at("Value")));
  }
  EXPECT_EQ(Amount(ByAccount.at("上下水道代").at("Value")), Currency());
  EXPECT_EQ(Amount(ByAccount.at("現金").at("Value")),
            Currency::FromUnits(200000 + 98000 - 1500 - 1470 + 120000 - 154000 - 3300 + 210000 - 2400));

  // Profit and loss, balance sheet: each account's figure, the totals the groups' balances.
  ReportForm->ShowReport(rkProfitLoss);
  for (const auto& R : ReportForm->Table().Plain) {
    String Name = Stripped(R[0]);
    // A total is its group's balance; the income is the income account's.
    std::string Key = Name == "収入合計"   ? "収益"
                      : Name == "経費合計" ? "経費"
                      : Name == "所得金額" ? "所得"
                                           : std::string(Name);
    if (ByAccount.count(Key)) {
      EXPECT_EQ(Amount(R[1]), Amount(ByAccount.at(Key).at("Value"))) << Key;
    }
  }
  ReportForm->ShowReport(rkBalanceSheet);
  int Checked = 0;
  for (const auto& R : ReportForm->Table().Plain) {
    String Name = Stripped(R[0]);
    const char* Group = Name == "資産合計"   ? "資産"
                        : Name == "負債合計" ? "負債"
                        : Name == "資本合計" ? "資本"
                                             : nullptr;
    std::string Key = Group ? Group : std::string(Name);
    if (!ByAccount.count(Key)) continue;
    EXPECT_EQ(Amount(R[1]), Amount(ByAccount.at(Key).at("InitialCarryOver"))) << Key;
    EXPECT_EQ(Amount(R[2]), Amount(ByAccount.at(Key).at("Value"))) << Key;
    ++Checked;
  }
  EXPECT_GT(Checked, 30);

  // Depreciation: the asset's every figure.
  auto Deprec = ByName(Kivtool("depreciation " + File + " --tsv", '\t'));
  ReportForm->ShowReport(rkDepreciation);
  const TReportTable& D = ReportForm->Table();
  ASSERT_EQ(D.Plain.size(), Deprec.size());
  const char* Names[] = {"Mode",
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
  for (size_t I = 0; I < Deprec.size(); ++I) {
    SCOPED_TRACE(Deprec[I].at("DataName"));
    EXPECT_EQ(D.Plain[I][0], String(Deprec[I].at("DataName")));
    for (size_t C = 0; C < std::size(Names); ++C) {
      bool IsAmount = D.Aligns[C + 1] == TReportTable::alRight;
      if (IsAmount) {
        EXPECT_EQ(Amount(D.Plain[I][C + 1]), Amount(Deprec[I].at(Names[C]))) << Names[C];
      } else if (std::string(Names[C]) != "Mode") {
        EXPECT_EQ(D.Plain[I][C + 1], String(Deprec[I].at(Names[C]))) << Names[C];
      }
    }
    if (Deprec[I].at("DataName") == "工具器具備品") {
      EXPECT_EQ(Amount(Deprec[I].at("AcValue")), Currency::FromUnits(240000));
    }
  }

  // The journal: each slip's number, date and debit total as the journal window shows them.
  auto Journal = ByName(Kivtool("journal " + File + " --csv", ','));
  std::map<std::string, std::pair<std::string, Currency>> Csv;
  for (const auto& L : Journal) {
    auto& E = Csv[L.at("SlipNo")];
    E.first = L.at("Date");
    if (L.at("DrCr") == "dcDebtor") E.second += Amount(L.at("Amount"));
  }
  TKivGrid* G = BooksMainForm->JournalGrid;
  ASSERT_EQ(size_t(G->RowObjectCount()), Csv.size());
  for (int32_t I = 0; I < G->RowObjectCount(); ++I) {
    TDataObject* S = G->RowObject(I);
    std::string No(GetPropertyText(S, "SlipNo"));
    ASSERT_TRUE(Csv.count(No)) << No;
    String Date = GetPropertyText(S, "Date");
    for (char& C : Date)
      if (C == '/') C = '-';
    EXPECT_EQ(Date, String(Csv[No].first));
    EXPECT_EQ(GetPropertyText(S, "DrTotal"), FormatCurr("0,", Csv[No].second));
    EXPECT_EQ(GetPropertyText(S, "BalanceMark"), String());
  }
  EXPECT_FALSE(Csv.count("12")) << "the deleted slip";
  EXPECT_EQ(Csv["10"].second, Currency::FromUnits(1470));

  // --- The ledger of 現金 by month (Ctrl+M): March's balance as kivtool gives it ---
  ClickNode(NodeOf("現金"));
  MainKey('M', {ssCtrl});
  ASSERT_TRUE(LedgerForm->Visible());
  auto March = ByName(Kivtool("balance " + File + " --month 3 --tsv", '\t'));
  for (const auto& K : March)
    if (K.at("DataName") == "現金") {
      EXPECT_EQ(LedgerForm->MonthGrid->Cells(4, 4), ShownAmount(Amount(K.at("MonthlyCarry"))));
      EXPECT_EQ(LedgerForm->MonthGrid->Cells(1, 4), ShownAmount(Amount(K.at("MonthlyDrValue"))));
    }
  EXPECT_EQ(LedgerForm->MonthGrid->Cells(4, 13), ShownAmount(Amount(ByAccount.at("現金").at("Value"))));
  LedgerForm->Hide();
  // Its lines in the main window, the last one's running balance the account's.
  TKivGrid* Lines = BooksMainForm->LedgerGrid;
  ASSERT_GT(Lines->RowObjectCount(), 0);
  EXPECT_EQ(GetPropertyText(Lines->RowObject(Lines->RowObjectCount() - 1), "RunningBalance"),
            FormatCurr("0,", Amount(ByAccount.at("現金").at("Value"))));
  EXPECT_EQ(GetPropertyText(Lines->RowObject(0), "RunningBalance"), "200,000");

  // --- CSV and PDF of a report, as the buttons write them ---
  ReportForm->ShowReport(rkTrialBalance);
  NextFile = (Dir / "tb.csv").string();
  UiTest::Click(ReportForm->CsvButton);
  EXPECT_NE(Slurp(Dir / "tb.csv").find("現金,101,借方,0,"), std::string::npos);
  NextFile = (Dir / "tb.pdf").string();
  UiTest::Click(ReportForm->PdfButton);
  EXPECT_EQ(Slurp(Dir / "tb.pdf").substr(0, 5), "%PDF-");

  // --- Closing unchanged asks nothing ---
  size_t Asked = Boxes.size();
  EXPECT_TRUE(BooksMainForm->CloseQuery());
  EXPECT_EQ(Boxes.size(), Asked);
}

TEST_F(JourneyTest, ABookReadWithWarningsOpensReadOnlyAndClosingWithChangesAsks) {
  // A book whose text form has a misspelt property: the read skips it and warns.
  fs::path Good = Dir / "good.txt", Bad = Dir / "bad.txt";
  ASSERT_EQ(std::system(
                (std::string(KIVTOOL_PATH) + " new '" + Good.string() + "' --year 2026 >/dev/null").c_str()),
            0);
  std::string Text = Slurp(Good);
  size_t At = Text.find("Code = '101'");
  ASSERT_NE(At, std::string::npos);
  Text.insert(At, "Cdoe = 'x'\r\n        ");
  scratch::Spit(Bad, Text);

  // Refused to edit: read-only, nothing can change it.
  Answer = mrNo;
  NextFile = Bad.string();
  UiTest::PressKey(BooksMainForm->JournalGrid, 'O', {ssCtrl});
  ASSERT_EQ(BooksData->FileName(), Bad.string());
  ASSERT_FALSE(Boxes.empty());
  EXPECT_NE(Boxes.back().find("1件の読み込みエラーがありました。"), String::npos) << Boxes.back();
  EXPECT_NE(Boxes.back().find("Cdoe"), String::npos) << Boxes.back();
  EXPECT_TRUE(BooksData->ReadOnly());
  EXPECT_EQ(BooksMainForm->Caption(), "bad.txt（読み取り専用） - kivbooks");
  EXPECT_FALSE(BooksMainForm->NewSlipItem->Enabled());
  EXPECT_FALSE(BooksMainForm->SaveItem->Enabled());
  UiTest::PressKey(BooksMainForm->JournalGrid, 'J', {ssCtrl});
  EXPECT_FALSE(SlipForm->Visible());
  EXPECT_TRUE(BooksMainForm->NameEdit->ReadOnly());

  // Agreed: editable; a change marks the title and closing asks.
  Answer = mrYes;
  UiTest::PressKey(BooksMainForm->JournalGrid, 'O', {ssCtrl});
  EXPECT_FALSE(BooksData->ReadOnly());
  ClickNode(NodeOf("資産")->GetFirstChild());
  Retype(BooksMainForm->NameEdit, "手元現金");
  EXPECT_EQ(BooksMainForm->Caption(), "*bad.txt - kivbooks");
  size_t Asked = Boxes.size();
  Answer = mrCancel;
  EXPECT_FALSE(BooksMainForm->CloseQuery());
  EXPECT_EQ(Boxes.size(), Asked + 1);
  EXPECT_NE(Boxes.back().find("bad.txtは変更されています。保存しますか？"), String::npos) << Boxes.back();
  Answer = mrNo;
  EXPECT_TRUE(BooksMainForm->CloseQuery());

  // A slip copied to another date (Ctrl+D): the same lines, a number of its own.
  UiTest::PressKey(BooksMainForm->JournalGrid, 'J', {ssCtrl});
  FillSlip({"2026/05/10", "会費", {{"528", "3,000", ""}, {"101", "", "3,000"}}});
  Key(VK_RETURN, {ssCtrl});
  UiTest::Click(SlipForm->CloseButton);
  ASSERT_EQ(BooksData->Folder()->GetSlipCount(), 1);
  ClickSlip(1);
  UiTest::PressKey(BooksMainForm->JournalGrid, 'D', {ssCtrl});
  ASSERT_TRUE(SlipForm->Visible());
  EXPECT_EQ(SlipForm->SummaryEdit->Text(), "会費");
  Retype(SlipForm->DateEdit, "6/10");
  Key(VK_RETURN, {ssCtrl});
  ASSERT_EQ(BooksData->Folder()->GetSlipCount(), 2);
  TSlip* Copy = BooksData->Folder()->GetSlip(1);
  EXPECT_EQ(Copy->SlipNo(), 2);
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", Copy->Date()), "2026/06/10");
  EXPECT_EQ(Copy->DrTotal(), Currency::FromUnits(3000));
  EXPECT_EQ(Copy->GetNotes(0)->GetSubject(), BooksData->FindAccount("528"));
  UiTest::Click(SlipForm->CloseButton);

  // A file that is no book: the error is told and the book that was open comes back.
  fs::path NoBook = Dir / "no.txt";
  scratch::Spit(NoBook, "これは帳簿ではありません\n");
  Answer = mrNo;  // the changes are given up
  NextFile = NoBook.string();
  Asked = Boxes.size();
  UiTest::PressKey(BooksMainForm->JournalGrid, 'O', {ssCtrl});
  EXPECT_GT(Boxes.size(), Asked + 1);
  EXPECT_EQ(BooksData->FileName(), Bad.string());
  EXPECT_TRUE(BooksData->Book());
}
