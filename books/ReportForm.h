// A report of the book in a grid, exported as CSV or printed to PDF.
#pragma once

#include <string_view>

#include "books/Reports.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Grids.h"

class TReportForm : public TForm {
  KIV_CLASS(TReportForm, TForm)
 public:
  explicit TReportForm(TComponent* AOwner) : TForm(AOwner) {}
  void Destroy() override;

  TStringGrid* ReportGrid = nullptr;
  TPanel* ReportBar = nullptr;
  TButton *CsvButton = nullptr, *PdfButton = nullptr, *CloseButton = nullptr;

  void CsvButtonClick(TObject* Sender);
  void PdfButtonClick(TObject* Sender);
  void CloseButtonClick(TObject* Sender);

  // Makes the report of the open book afresh and shows it.
  void ShowReport(TReportKind Kind);
  const TReportTable& Table() const { return FTable; }
  // The grid as it shows the report: to a CSV file, and printed to a PDF file.
  void ExportCsv(const String& FileName);
  void PrintPdf(const String& FileName);

 private:
  TReportTable FTable;
};

extern TReportForm* ReportForm;
extern const std::string_view ReportFormFormText;
