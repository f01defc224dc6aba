// The report window and the printing of a report.
#include "books/ReportForm.h"

#include <algorithm>

#include "books/BooksData.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

TReportForm* ReportForm = nullptr;

TClass TReportForm::StaticClass() {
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
  if (ReportForm == this) ReportForm = nullptr;
  TForm::Destroy();
}

void TReportForm::ShowReport(TReportKind Kind) {
  FTable = MakeReport(BooksData->Book(), Kind);
  SetCaption(FTable.Title);
  int32_t Cols = std::max<int32_t>(1, int32_t(FTable.Columns.size()));
  ReportGrid->SetColCount(Cols);
  ReportGrid->SetRowCount(std::max<int32_t>(2, int32_t(FTable.Rows.size()) + 1));
  // Each column as wide as its widest text, so that a short column (a code, a side) leaves room
  // for the amounts and the balance stays in view.
  TCanvas* Measure = ReportGrid->Canvas();
  Measure->Font()->Assign(ReportGrid->Font());
  auto WidestText = [&](size_t Column) {
    int32_t W = Column < FTable.Columns.size() ? Measure->TextWidth(FTable.Columns[Column]) : 0;
    for (const auto& Row : FTable.Rows)
      if (Column < Row.size()) W = std::max(W, Measure->TextWidth(Row[Column]));
    return W;
  };
  for (int32_t C = 0; C < Cols; ++C) {
    bool Right = C < int32_t(FTable.Aligns.size()) && FTable.Aligns[size_t(C)] == TReportTable::alRight;
    // An amount column keeps room for a larger figure than the book holds today.
    ReportGrid->SetColWidths(C, std::clamp(WidestText(size_t(C)) + 12, C == 0 ? 160 : Right ? 90 : 40, 300));
    ReportGrid->SetColAlignments(C, Right ? taRightJustify : taLeftJustify);
    ReportGrid->SetCells(C, 0, C < int32_t(FTable.Columns.size()) ? FTable.Columns[size_t(C)] : String());
    ReportGrid->SetCells(C, 1, String());
  }
  for (size_t R = 0; R < FTable.Rows.size(); ++R)
    for (size_t C = 0; C < FTable.Rows[R].size(); ++C) {
      ReportGrid->SetCells(int32_t(C), int32_t(R + 1), FTable.Rows[R][C]);
    }
  Show();
}

void TReportForm::ExportCsv(const String& FileName) {
  SaveReportCsv(FTable, FileName);
}

void TReportForm::PrintPdf(const String& FileName) {
  PrintReportTable(FTable, FileName);
}

void TReportForm::CsvButtonClick(TObject*) {
  TSaveDialog Dialog(nullptr);
  Dialog.SetTitle("CSVに出力");
  Dialog.SetFilter("CSVファイル (*.csv)|*.csv");
  Dialog.SetDefaultExt("csv");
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
  try {
    PrintPdf(Name);
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
}

void TReportForm::CloseButtonClick(TObject*) {
  Close();
}

void PrintReportTable(const TReportTable& Table, const String& FileName) {
  TPrinter Printer;
  Printer.Title = Table.Title;
  Printer.BeginDoc(FileName);
  try {
    TCanvas* C = Printer.Canvas();
    C->Font()->SetName("Noto Sans CJK JP");
    C->Font()->SetHeight(-11);
    C->Brush()->SetStyle(bsClear);
    const int32_t Width = Printer.PageWidth(), Height = Printer.PageHeight();
    const int32_t Line = C->TextHeight("国") + 4;
    // Each column as wide as its widest text, the first taking what is left.
    size_t N = Table.Columns.size();
    std::vector<int32_t> W(N, 0);
    for (size_t I = 0; I < N; ++I) {
      W[I] = C->TextWidth(Table.Columns[I]) + 12;
      for (const auto& R : Table.Rows)
        if (I < R.size()) W[I] = std::max(W[I], C->TextWidth(R[I]) + 12);
    }
    int32_t Total = 0;
    for (int32_t X : W) Total += X;
    if (N > 0 && Total < Width) W[0] += Width - Total;
    auto Header = [&](int32_t& Y) {
      C->Font()->SetHeight(-16);
      C->TextOut(0, Y, Table.Title);
      Y += C->TextHeight(Table.Title) + 8;
      C->Font()->SetHeight(-11);
      int32_t X = 0;
      for (size_t I = 0; I < N; ++I) {
        C->TextOut(X + 4, Y + 2, Table.Columns[I]);
        X += W[I];
      }
      Y += Line;
      C->MoveTo(0, Y - 1);
      C->LineTo(std::min(Width, Total > Width ? Width : X), Y - 1);
    };
    int32_t Y = 0;
    Header(Y);
    for (const auto& R : Table.Rows) {
      if (Y + Line > Height) {
        Printer.NewPage();
        Y = 0;
        Header(Y);
      }
      int32_t X = 0;
      for (size_t I = 0; I < N && I < R.size(); ++I) {
        bool Right = I < Table.Aligns.size() && Table.Aligns[I] == TReportTable::alRight;
        int32_t TX = Right ? X + W[I] - 4 - C->TextWidth(R[I]) : X + 4;
        C->TextOut(TX, Y + 2, R[I]);
        X += W[I];
      }
      Y += Line;
    }
  } catch (...) {
    Printer.Abort();
    throw;
  }
  Printer.EndDoc();
}
