// kivbooks' reports as they leave the program: the CSV their grid writes holds every figure of
// the report exactly, and the PDF it prints has the report's title on every page, the pages the
// grid's layout makes, and the paper lying down for the wide depreciation schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "books/Books.h"
#include "books/BooksData.h"
#include "books/DialogForms.h"
#include "books/LedgerForm.h"
#include "books/MainForm.h"
#include "books/ReportForm.h"
#include "books/SlipForm.h"
#include "depreciation/Deprec.h"
#include "platform/ui/Printers.h"
#include "tests/support/ScratchFiles.h"

namespace {
// Runs Command through the shell and gives back what it wrote to standard output. The exit status
// is dropped and a pipe that can't be opened gives an empty string, so a failing tool shows up
// only as text the caller doesn't find.
std::string Output(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen(Command.c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    pclose(P);
  }
  return Out;
}

// Asks the shell whether Tool is on the path. Both streams are discarded, so only the exit status
// counts.
bool Have(const char* Tool) {
  return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

// RFC 4180 records: quoted fields with doubled quotes, CR LF between records.
std::vector<std::vector<String>> ParseCsv(const std::string& Text) {
  // One record with one empty field exists from the start, so Rows.back().back() is valid at the
  // first character.
  std::vector<std::vector<String>> Rows(1, std::vector<String>(1));
  bool Quoted = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    String& Field = Rows.back().back();
    if (Quoted) {
      // The doubled quote has to be tested before the closing one. In a field ending in three
      // quotes, the first two give one quote character and the third closes the field.
      if (C == '"' && I + 1 < Text.size() && Text[I + 1] == '"') {
        Field += '"';
        ++I;
      } else if (C == '"') {
        Quoted = false;
      } else {
        Field += C;
      }
    } else if (C == '"') {
      Quoted = true;
    } else if (C == ',') {
      Rows.back().emplace_back();
    } else if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      // Only the pair ends a record; a lone CR or LF falls through and is kept as part of the
      // field.
      ++I;
      Rows.emplace_back(1);
    } else {
      Field += C;
    }
  }
  // The CR LF after the last record has already opened another with one empty field. It is dropped
  // here so that the row count is the number of records; empty text gives no rows.
  if (Rows.back().size() == 1 && Rows.back()[0].empty()) Rows.pop_back();
  return Rows;
}

String Stripped(const String& S) {
  size_t B = S.find_first_not_of(' ');
  return B == String::npos ? String() : S.substr(B);
}
}  // namespace

// A small book with round figures, one fraction and one awkward account name. Account 101 is
// debited 88000 and credited 1234.5, which leaves the 86765.5 expected in the trial balance.
class ReportOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartKivBooks();
    BooksData->NewBook(2026, "山田");
    Post("2026/01/05", "元入れ", "111", "401", 1000000);
    Post("2026/01/15", "売上", "101", "601", 88000);
    Post("2026/02/02", "パソコン", "164", "111", 240000);
    Post("2026/02/25", "家賃", "526", "111", 80000);
    Post("2026/03/03", "端数", "513", "101", 1234.5);
    TFiscSubject* Pc = BooksData->FindAccount("164");
    SetPropertyText(Pc, "Deprec.AcValue", "240000");
    SetPropertyText(Pc, "Deprec.Durable", "4");
    // The comma and the quotes in the name force the CSV writer to quote the field and double the
    // quotes inside it.
    BooksData->History().SetProperty(BooksData->FindAccount("101"), "DataName", "現金, \"手元\"");
  }
  void TearDown() override {
    // BooksData goes last, so that no form outlives the data it shows.
    for (TComponent* C : {static_cast<TComponent*>(LedgerForm), static_cast<TComponent*>(AccountForm),
                          static_cast<TComponent*>(NewBookForm), static_cast<TComponent*>(ReportForm),
                          static_cast<TComponent*>(SlipForm), static_cast<TComponent*>(BooksMainForm),
                          static_cast<TComponent*>(BooksData)})
      if (C) C->Destroy();
  }
  // Posts a slip of two lines, Dr debited and Cr credited with the same amount, so it balances.
  void Post(const char* Date, const char* Summary, const char* Dr, const char* Cr, double Yen) {
    Currency V = StrToCurr(FloatToStr(Yen));
    BooksData->PostSlip(
        nullptr, BooksData->ParseDate(Date), Summary,
        {{BooksData->FindAccount(Dr), dcDebtor, V}, {BooksData->FindAccount(Cr), dcCreditor, V}});
  }
  scratch::TScratchDir Dir{"kivbooks-reports"};
};

TEST_F(ReportOutputTest, EachReportsCsvHoldsItsFiguresExactly) {
  // The cast relies on the report kinds being numbered from 0 without gaps.
  for (int K = 0; K < ReportKindCount; ++K) {
    SCOPED_TRACE(ReportTitle(TReportKind(K)));
    ReportForm->ShowReport(TReportKind(K));
    std::string File = Dir.Path + "/report.csv";
    ReportForm->ExportCsv(File);
    std::vector<std::vector<String>> Csv = ParseCsv(scratch::Slurp(File));
    const TReportTable& T = ReportForm->Table();
    // The extra record is the headings, which is why row R of the table is compared with record R
    // + 1.
    ASSERT_EQ(Csv.size(), T.Plain.size() + 1);
    EXPECT_EQ(Csv[0], T.Columns);
    for (size_t R = 0; R < T.Plain.size(); ++R) {
      std::vector<String> Want = T.Plain[R];
      Want[0] = Stripped(Want[0]);  // the tree's indentation is the window's
      EXPECT_EQ(Csv[R + 1], Want) << "row " << R + 1;
    }
  }
  ReportForm->ShowReport(rkTrialBalance);
  std::string Csv = ReportForm->ReportGrid->CsvText();
  EXPECT_EQ(Csv.substr(0, Csv.find("\r\n")), "科目,コード,貸借,前期繰越,借方合計,貸方合計,残高");
  // Checked on the raw text, since ParseCsv would hide how the field was quoted. The line breaks
  // at both ends hold the record to exactly these fields.
  EXPECT_NE(Csv.find("\r\n\"現金, \"\"手元\"\"\",101,借方,0,88000,1234.5,86765.5\r\n"), std::string::npos)
      << Csv;
}

TEST_F(ReportOutputTest, EachReportPrintsItsTitleOnEveryPage) {
  if (!Have("pdftotext") || !Have("pdfinfo")) GTEST_SKIP() << "poppler's tools are not installed";
  for (int K = 0; K < ReportKindCount; ++K) {
    SCOPED_TRACE(ReportTitle(TReportKind(K)));
    ReportForm->ShowReport(TReportKind(K));
    std::string File = Dir.Path + "/report.pdf";
    ReportForm->PrintPdf(File);
    TPrinter Upright;
    TGridPrintLayout L = ReportForm->ReportGrid->PrintLayout(Upright.PageWidth(), Upright.PageHeight());
    std::string Info = Output("pdfinfo '" + File + "'");
    // The spaces are pdfinfo's own column padding. The newline after the number keeps a count of 1
    // from matching 12.
    EXPECT_NE(Info.find("Pages:           " + std::to_string(L.Pages.size()) + "\n"), std::string::npos)
        << Info;
    // The depreciation schedule's thirteen columns need the paper lying down.
    EXPECT_EQ(L.Landscape, K == rkDepreciation);
    // A4 in points, the width first.
    EXPECT_NE(Info.find(L.Landscape ? "842 x 595" : "595 x 842"), std::string::npos) << Info;
    std::string Text = Output("pdftotext '" + File + "' -");
    // pdftotext may put spaces between pieces of text, so they are taken out of both the page text
    // and the title before comparing.
    std::erase(Text, ' ');
    std::string Title = ReportForm->Table().Title;
    std::erase(Title, ' ');
    size_t Pages = 0;
    // pdftotext ends each page with a form feed, so each turn looks at the text from At up to the
    // next one. With "AB\fCD\f" the pages start at 0 and 3, and the search from 6 finds nothing,
    // leaving Pages at 2.
    for (size_t At = 0, End; (End = Text.find('\f', At)) != std::string::npos; At = End + 1, ++Pages)
      EXPECT_EQ(Text.substr(At, Title.size()), Title) << "page " << Pages + 1;
    // Without this, text with no form feed would pass, as the loop would have checked nothing.
    EXPECT_EQ(Pages, L.Pages.size());
  }
  // The trial balance of the standard chart takes two upright pages.
  ReportForm->ShowReport(rkTrialBalance);
  TPrinter Upright;
  EXPECT_EQ(ReportForm->ReportGrid->PrintLayout(Upright.PageWidth(), Upright.PageHeight()).Pages.size(), 2u);
}

TEST_F(ReportOutputTest, AnEmptyReportGivesItsHeadingsAlone) {
  // Replaces the book from SetUp, but the new one brings depreciable accounts of its own, which
  // the loop below removes.
  BooksData->NewBook(2026, "山田");
  for (TFiscSubject* S : BooksData->MatchAccounts(""))
    if (S->Is<TDeprecProperty>()) BooksData->DeleteAccount(S);
  ReportForm->ShowReport(rkDepreciation);
  ASSERT_TRUE(ReportForm->Table().Rows.empty());
  EXPECT_EQ(ReportForm->ReportGrid->RowCount(), 2) << "the titles and one empty row, as the window shows it";
  std::string Csv = ReportForm->ReportGrid->CsvText();
  // The single line feed ends the headings; the grid's empty row must not become a blank record.
  EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 1) << Csv;
  EXPECT_EQ(Csv.substr(0, Csv.find(',')), "科目");
  // Placed after the grid and CSV checks so that those still run where the tools are missing.
  if (!Have("pdfinfo")) GTEST_SKIP() << "poppler's tools are not installed";
  std::string File = Dir.Path + "/empty.pdf";
  ReportForm->PrintPdf(File);
  EXPECT_NE(Output("pdfinfo '" + File + "'").find("Pages:           1\n"), std::string::npos);
  std::string Text = Output("pdftotext '" + File + "' -");
  std::erase(Text, ' ');
  EXPECT_NE(Text.find("2026年減価償却明細"), std::string::npos) << Text;
  EXPECT_NE(Text.find("未償却残高"), std::string::npos) << Text;
}
