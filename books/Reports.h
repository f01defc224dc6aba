// The year's reports of a book as tables: the trial balance, the profit and loss statement, the
// balance sheet and the depreciation schedule. Figures are read through the published
// properties, as the windows and kivtool read them, so the three agree to the yen.
#pragma once

#include <vector>

#include "accounting/FiscCls.h"

struct TReportTable {
  enum TAlign : uint8_t { alLeft, alRight };
  String Title;
  std::vector<String> Columns;
  std::vector<TAlign> Aligns;
  // Shown texts (amounts grouped: "1,234,567"); Plain holds the figures exactly (amounts
  // "-1234.5"), as the report's CSV gives them.
  std::vector<std::vector<String>> Rows;
  std::vector<std::vector<String>> Plain;

  void AddColumn(const String& Title, TAlign Align) {
    Columns.push_back(Title);
    Aligns.push_back(Align);
  }
};

enum TReportKind : uint8_t { rkTrialBalance, rkProfitLoss, rkBalanceSheet, rkDepreciation };
inline constexpr int ReportKindCount = 4;
const char* ReportTitle(TReportKind Kind);

TReportTable MakeReport(TAccountBook* Book, TReportKind Kind);
// Amounts as the windows show them: grouped, without decimals unless the amount has some.
String ShownAmount(Currency Value);
