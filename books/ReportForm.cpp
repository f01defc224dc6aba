// The report window and the printing of a report.
#include "books/ReportForm.h"

#include <algorithm>

#include "books/BooksData.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

// Puts the table that MakeReport builds into a string grid, and exports that grid as CSV or PDF.
// ShowReport comes first: it keeps the table in FTable, whose title also names the window, the
// suggested files and the printout. The exports read the grid and not the book, so they give the
// report as last shown, even if the book has changed since. The button handlers add the file
// dialog and show an exception to the user, whereas a direct caller of ExportCsv or PrintPdf
// receives it.
TReportForm* ReportForm = nullptr;

TClass TReportForm::StaticClass() {
  // Built on the first call and kept for later ones. The members are registered under these names,
  // so a new control or handler needs its entry here.
  static const TClassInfo Info = TClassBuilder<TReportForm>()
                                     .Field("ReportGrid", &TReportForm::ReportGrid)
                                     .Field("ReportBar", &TReportForm::ReportBar)
                                     .Field("CsvButton", &TReportForm::CsvButton)
                                     .Field("PdfButton", &TReportForm::PdfButton)
                                     .Field("CloseButton", &TReportForm::CloseButton)
                                     .Method("CsvButtonClick", &TReportForm::CsvButtonClick)
                                     .Method("PdfButtonClick", &TReportForm::PdfButtonClick)
                                     .Method("CloseButtonClick", &TReportForm::CloseButtonClick)
                                     .Build();
  return &Info;
}

void TReportForm::Destroy() {
  // The global is cleared only when it points to this very form, so destroying another instance
  // leaves it alone.
  if (ReportForm == this) ReportForm = nullptr;
  TForm::Destroy();
}

void TReportForm::ShowReport(TReportKind Kind) {
  FTable = MakeReport(BooksData->Book(), Kind);
  SetCaption(FTable.Title);
  int32_t Cols = std::max<int32_t>(1, int32_t(FTable.Columns.size()));
  ReportGrid->SetColCount(Cols);
  // One row for the headings plus one for each table row, but at least two: 12 accounts make 13
  // rows, and an empty report still has a blank row under its headings.
  ReportGrid->SetRowCount(std::max<int32_t>(2, int32_t(FTable.Rows.size()) + 1));
  for (int32_t C = 0; C < Cols; ++C) {
    // A column without an entry in Aligns falls back to the left.
    bool Right = C < int32_t(FTable.Aligns.size()) && FTable.Aligns[size_t(C)] == TReportTable::alRight;
    ReportGrid->SetColAlignments(C, Right ? taRightJustify : taLeftJustify);
    ReportGrid->SetCells(C, 0, C < int32_t(FTable.Columns.size()) ? FTable.Columns[size_t(C)] : String());
    // The grid is reused from report to report. When the new one has no rows, nothing below writes
    // to row 1, and the previous report's texts would stay there.
    ReportGrid->SetCells(C, 1, String());
  }
  for (size_t R = 0; R < FTable.Rows.size(); ++R)
    for (size_t C = 0; C < FTable.Rows[R].size(); ++C) {
      // Table row 0 goes to grid row 1, below the headings.
      ReportGrid->SetCells(int32_t(C), int32_t(R + 1), FTable.Rows[R][C]);
    }
  // Each column as wide as its widest text, so that a short column (a code, a side) leaves room
  // for the amounts and the balance stays in view; an amount column keeps room for a larger
  // figure than the book holds today.
  for (int32_t C = 0; C < Cols; ++C)
    ReportGrid->FitColWidth(C, C == 0 ? 160 : ReportGrid->ColAlignments(C) == taRightJustify ? 90 : 40, 300);
  Show();
}

void TReportForm::ExportCsv(const String& FileName) {
  ReportGrid->SaveToCsv(FileName);
}

void TReportForm::PrintPdf(const String& FileName) {
  TPrinter Printer;
  Printer.Title = FTable.Title;
  ReportGrid->Print(Printer, FileName);
}

void TReportForm::CsvButtonClick(TObject*) {
  TSaveDialog Dialog(nullptr);
  Dialog.SetTitle("CSVに出力");
  Dialog.SetFilter("CSVファイル (*.csv)|*.csv");
  Dialog.SetDefaultExt("csv");
  // The title carries the year, so the suggested name reads like "2026年 損益計算書.csv".
  Dialog.SetFileName(FTable.Title + ".csv");
  bool Chosen = Dialog.Execute();
  String Name = Dialog.FileName();
  if (!Chosen) return;
  try {
    ExportCsv(Name);
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
}

void TReportForm::PdfButtonClick(TObject*) {
  TSaveDialog Dialog(nullptr);
  Dialog.SetTitle("PDFに印刷");
  Dialog.SetFilter("PDFファイル (*.pdf)|*.pdf");
  Dialog.SetDefaultExt("pdf");
  Dialog.SetFileName(FTable.Title + ".pdf");
  bool Chosen = Dialog.Execute();
  String Name = Dialog.FileName();
  if (!Chosen) return;
  // PrintPdf lets its exceptions through; caught here, a failed print ends in a message and the
  // report stays open.
  try {
    PrintPdf(Name);
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
}

void TReportForm::CloseButtonClick(TObject*) {
  Close();
}
