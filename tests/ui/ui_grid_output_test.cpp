// A grid's contents on paper and in a CSV file: the rows broken into pages with the title rows on
// each, long texts wrapped, wide grids on paper lying down or made smaller, the page numbers; the
// PDF written whole or not at all; the CSV with numbers a spreadsheet reads.
#include <cstdio>
#include <functional>
#include <sstream>

#include "UiFixture.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Printers.h"
#include "tests/support/ScratchFiles.h"

namespace {

// The text of each page of a PDF as pdftotext gives it; empty when the tool is missing.
std::vector<std::string> PdfPages(const std::string& File) {
  std::string Out;
  if (FILE* P = popen(("pdftotext -layout '" + File + "' - 2>/dev/null").c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    pclose(P);
  }
  std::vector<std::string> Pages;
  size_t Start = 0;
  for (size_t FF; (FF = Out.find('\f', Start)) != std::string::npos; Start = FF + 1)
    Pages.push_back(Out.substr(Start, FF - Start));
  return Pages;
}

bool HavePdfToText() {
  return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// A grid whose cell text cannot be read from row FailAt on, as a bound grid's path may fail.
class TFailingGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  int32_t FailAt = -1;
  String CellText(int32_t ACol, int32_t ARow) override {
    if (FailAt >= 0 && ARow >= FailAt) throw Exception("読めません");
    return TStringGrid::CellText(ACol, ARow);
  }
};

class UiGridOutput : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Form = new TForm(Application);
    Grid = new TFailingGrid(Form);
    Grid->SetParent(Form);
    Grid->SetFixedCols(0);
    Grid->Font()->SetName("ＭＳ Ｐゴシック");
    Grid->Font()->SetHeight(-13);
  }
  void TearDown() override {
    Form->Destroy();
    UiTestBase::TearDown();
  }
  // Columns of the given widths and alignments, titles "列0", "列1", ...; Rows data rows, each
  // cell "r.c" unless Text gives one.
  void Fill(std::vector<int32_t> Widths, int32_t Rows,
            std::function<String(int32_t, int32_t)> Text = nullptr) {
    Grid->SetColCount(int32_t(Widths.size()));
    Grid->SetRowCount(Rows + 1);
    if (Rows > 0) Grid->SetFixedRows(1);  // one row alone cannot be a fixed one
    for (int32_t C = 0; C < int32_t(Widths.size()); ++C) {
      Grid->SetColWidths(C, Widths[size_t(C)]);
      Grid->SetCells(C, 0, "列" + IntToStr(C));
      for (int32_t R = 1; R <= Rows; ++R) {
        String T = Text ? Text(C, R) : String();
        Grid->SetCells(C, R, !T.empty() ? T : IntToStr(R) + "." + IntToStr(C));
      }
    }
  }
  int32_t Line() {
    TOwned<TCanvas> C = MakeOwned<TCanvas>();
    C->Font()->Assign(Grid->Font());
    return C->TextHeight("Wg");
  }

  TForm* Form = nullptr;
  TFailingGrid* Grid = nullptr;
};

TEST_F(UiGridOutput, RowsBreakIntoPagesUnderTheTitleRows) {
  const int32_t RowH = Line() + 6;
  // The page's height is given as how many plain rows fit below the title row, so the cases hold
  // whatever the font's metrics.
  struct TCase {
    const char* Name;
    std::vector<int32_t> Widths;
    int32_t Rows;
    int32_t FitRows;  // plain rows a page holds below the titles
    int32_t PageWidth;
    std::function<String(int32_t, int32_t)> Text;
    std::vector<std::pair<int32_t, int32_t>> Pages;  // first and end row of each
    bool Landscape;
  };
  const String Long = "とても長い名前の勘定科目でひとつの列には収まらない";
  const TCase Cases[] = {
      {"an empty row under the titles",
       {100, 80},
       1,
       5,
       400,
       [](int32_t, int32_t) { return String(" "); },
       {{1, 2}},
       false},
      {"fits one page", {100, 80}, 5, 5, 400, nullptr, {{1, 6}}, false},
      {"one row more breaks", {100, 80}, 6, 5, 400, nullptr, {{1, 6}, {6, 7}}, false},
      {"three pages, the last part full", {100, 80}, 15, 5, 400, nullptr, {{1, 6}, {6, 11}, {11, 16}}, false},
      // Row 3's name takes two lines (seven full-width letters each): rows 1 to 4 fill the room of
      // five plain rows, and row 5 goes on.
      {"a long name wraps and takes room",
       {100, 80},
       6,
       5,
       400,
       [](int32_t C, int32_t R) {
         return C == 0 && R == 3 ? String("勘定科目勘定科目勘定科目勘定") : String();
       },
       {{1, 5}, {5, 7}},
       false},
      {"a row taller than the page has a page of its own",
       {60, 80},
       3,
       1,
       400,
       [&](int32_t C, int32_t R) { return C == 0 && R == 2 ? Long + Long : String(); },
       {{1, 2}, {2, 3}, {3, 4}},
       false},
      // Wider than the page upright: the paper lies down, 700 wide, as high as it was wide.
      {"wide columns: landscape", {300, 300}, 4, 3, 700, nullptr, {{1, 4}, {4, 5}}, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Fill(Case.Widths, Case.Rows, Case.Text);
    TGridPrintLayout Probe = Grid->PrintLayout(Case.PageWidth, 10000);
    int32_t Height = Probe.HeadingHeight + Probe.FooterHeight + (1 + Case.FitRows) * RowH;
    TGridPrintLayout L = Case.Landscape ? Grid->PrintLayout(Height, Case.PageWidth)
                                        : Grid->PrintLayout(Case.PageWidth, Height);
    EXPECT_EQ(L.Landscape, Case.Landscape);
    EXPECT_EQ(L.Scale, 1.0);
    EXPECT_EQ(L.TitleRows, 1);
    std::vector<std::pair<int32_t, int32_t>> Pages;
    for (const auto& P : L.Pages) Pages.push_back({P.FirstRow, P.EndRow});
    EXPECT_EQ(Pages, Case.Pages);
  }
}

TEST_F(UiGridOutput, AGridWiderThanThePaperLyingDownIsMadeSmaller) {
  Fill({400, 400, 400}, 3);  // 1,201 pixels with the last rule
  TGridPrintLayout L = Grid->PrintLayout(600, 900);
  EXPECT_TRUE(L.Landscape);
  EXPECT_DOUBLE_EQ(L.Scale, 900.0 / 1201);
  EXPECT_EQ(L.PageWidth, 1201);  // the whole width, in the grid's pixels
  EXPECT_EQ(L.PageHeight, int32_t(600 / L.Scale));
  // Without fixed rows nothing repeats.
  Grid->SetFixedRows(0);
  EXPECT_EQ(Grid->PrintLayout(600, 900).TitleRows, 0);
}

TEST_F(UiGridOutput, ThePdfHasTheTitlesOnEveryPageTheWholeLongTextAndPageNumbers) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
  const String Long = "とても長い名前の勘定科目でひとつの列には収まらない名前";
  Fill({160, 90}, 120, [&](int32_t C, int32_t R) {
    if (C == 0 && R == 2) return Long;
    if (C == 1) return FormatCurr("#,##0", Currency::FromUnits(int64_t(R) * 1000));
    return String();
  });
  Grid->SetColAlignments(1, taRightJustify);
  TPrinter Printer;
  Printer.Title = "2026年 試算表";
  // Kept beside the pictures of the windows, for a person to look at.
  std::filesystem::path Dir = std::filesystem::path(KIV_BINARY_DIR) / "ui-images";
  std::filesystem::create_directories(Dir);
  std::string File = (Dir / "grid-print.pdf").string();
  Grid->Print(Printer, File);
  std::vector<std::string> Pages = PdfPages(File);
  TGridPrintLayout L = Grid->PrintLayout(Printer.PageWidth(), Printer.PageHeight());
  ASSERT_EQ(Pages.size(), L.Pages.size());
  ASSERT_GE(Pages.size(), 2u);
  auto Flat = [](const std::string& Text) {
    std::string Out;
    for (char C : Text)
      if (C != ' ' && C != '\n') Out += C;
    return Out;
  };
  for (size_t P = 0; P < Pages.size(); ++P) {
    SCOPED_TRACE("page " + std::to_string(P + 1));
    std::string Page = Flat(Pages[P]);
    EXPECT_EQ(Page.find("2026年試算表"), 0u);
    EXPECT_NE(Page.find("列0列1"), std::string::npos);
    EXPECT_EQ(Page.substr(Page.size() - 3), std::to_string(P + 1) + "/" + std::to_string(Pages.size()));
    // The rows on the page ("12.0  12,000"), the long name's row aside: exactly the layout's.
    std::vector<int32_t> Rows, Expected;
    std::istringstream Lines(Pages[P]);
    for (std::string Line; std::getline(Lines, Line);) {
      int Row = 0;
      char Dot = 0;
      if (std::sscanf(Line.c_str(), "%d%c0", &Row, &Dot) == 2 && Dot == '.') Rows.push_back(Row);
    }
    for (int32_t R = L.Pages[P].FirstRow; R < L.Pages[P].EndRow; ++R)
      if (R != 2) Expected.push_back(R);
    EXPECT_EQ(Rows, Expected);
  }
  EXPECT_EQ(L.Pages.back().EndRow, 121);
  // The long name is all there, over more than one line; the amount keeps to the right edge.
  std::string First = Flat(Pages[0]);
  EXPECT_NE(First.find(std::string(Long).substr(0, 12)), std::string::npos);
  EXPECT_NE(First.find("収まらない名前"), std::string::npos);
  EXPECT_EQ(Pages[0].find(std::string(Long)), std::string::npos) << "on one line: not wrapped";
  EXPECT_NE(Pages[0].find("           3,000\n"), std::string::npos) << "right-aligned";
}

TEST_F(UiGridOutput, AFailedPrintLeavesNoFileAndTheOldOneStands) {
  scratch::TScratchDir Dir("kiv-grid-print");
  Fill({100, 80}, 200);
  std::string File = Dir.Path + "/report.pdf";
  scratch::Spit(File, "old");
  TPrinter Printer;
  Grid->FailAt = 150;  // on the third page or so
  EXPECT_THROW(Grid->Print(Printer, File), Exception);
  EXPECT_FALSE(Printer.Printing());
  EXPECT_EQ(scratch::Slurp(File), "old");
  EXPECT_EQ(scratch::Listing(Dir.Path).size(), 1u) << "no temporary file left";
  Grid->FailAt = -1;
  EXPECT_THROW(Grid->Print(Printer, Dir.Path + "/no such folder/report.pdf"), EPrinter);
  Grid->Print(Printer, File);
  EXPECT_EQ(scratch::Slurp(File).substr(0, 5), "%PDF-");
}

TEST_F(UiGridOutput, CsvGivesTheTextsWithNumbersASpreadsheetReads) {
  struct TCase {
    const char* Name;
    String Cell;
    TAlignment Align;
    String Field;
  };
  const TCase Cases[] = {
      {"grouped amount", "1,234,567", taRightJustify, "1234567"},
      {"negative with decimals", "-12,000.5", taRightJustify, "-12000.5"},
      {"small amount", "980", taRightJustify, "980"},
      {"left-aligned grouped digits stay a text", "1,234", taLeftJustify, "\"1,234\""},
      {"wrong grouping stays a text", "12,34", taRightJustify, "\"12,34\""},
      {"a unit after the digits", "1,000円", taRightJustify, "\"1,000円\""},
      {"indentation goes", "    普通預金", taLeftJustify, "普通預金"},
      {"quotes doubled", "現金, \"手元\"", taLeftJustify, "\"現金, \"\"手元\"\"\""},
      {"a line break is quoted", "一行目\n二行目", taLeftJustify, "\"一行目\n二行目\""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Fill({80, 80}, 2);
    Grid->SetColAlignments(1, Case.Align);
    Grid->SetCells(1, 1, Case.Cell);
    EXPECT_EQ(Grid->CsvText(), "列0,列1\r\n1.0," + Case.Field + "\r\n2.0,2.1\r\n");
  }
  // A row with no text anywhere is left out; titles alone are a CSV of one record.
  Fill({80, 80}, 3);
  for (int32_t C = 0; C < 2; ++C) Grid->SetCells(C, 2, C ? "  " : "");
  EXPECT_EQ(Grid->CsvText(), "列0,列1\r\n1.0,1.1\r\n3.0,3.1\r\n");
  Fill({80, 80}, 0);
  EXPECT_EQ(Grid->CsvText(), "列0,列1\r\n");
  // Written whole: a folder that is not there leaves nothing.
  scratch::TScratchDir Dir("kiv-grid-csv");
  EXPECT_THROW(Grid->SaveToCsv(Dir.Path + "/none/x.csv"), Exception);
  Grid->SaveToCsv(Dir.Path + "/x.csv");
  EXPECT_EQ(scratch::Slurp(Dir.Path + "/x.csv"), "列0,列1\r\n");
}

TEST_F(UiGridOutput, AColumnFitsItsWidestText) {
  Fill({50, 50}, 2,
       [](int32_t C, int32_t R) { return C == 0 && R == 2 ? String("長い長い科目の名前") : String(); });
  TOwned<TCanvas> M = MakeOwned<TCanvas>();
  M->Font()->Assign(Grid->Font());
  int32_t Widest = M->TextWidth("長い長い科目の名前");
  Grid->FitColWidth(0, 40, 300);
  EXPECT_EQ(Grid->ColWidths(0), Widest + 12);
  Grid->FitColWidth(0, 40, Widest);  // at most Max
  EXPECT_EQ(Grid->ColWidths(0), Widest);
  Grid->FitColWidth(1, 90, 300);  // at least Min
  EXPECT_EQ(Grid->ColWidths(1), 90);
  EXPECT_THROW(Grid->FitColWidth(2, 40, 300), EListError);
}

}  // namespace
