// The ledger of the account picked in the main window: its balance by month as a table (debit,
// credit, movement and balance of each month after the carried-over value) and as a chart.
#pragma once

#include <string_view>

#include "controls/KivChart.h"
#include "controls/KivCtrls.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Grids.h"

class TLedgerForm : public TForm {
  KIV_CLASS(TLedgerForm, TForm)
 public:
  explicit TLedgerForm(TComponent* AOwner) : TForm(AOwner) {}
  void Destroy() override;

  TPanel* LedgerBar = nullptr;
  TKivText *AccountText = nullptr, *LedgerBalanceText = nullptr;
  TStringGrid* MonthGrid = nullptr;
  TKivChart* BalanceChart = nullptr;

  // The balance at the end of month Index + 1, as the chart shows it.
  void BalanceChartGetValue(TObject* Sender, TDataObject* Obj, TKivChartSeries Series, int32_t Index,
                            Currency& Value);
  void BalanceChartGetLabel(TObject* Sender, int32_t Index, String& Label);
  // The table of the account's months read again.
  void Refresh();
};

extern TLedgerForm* LedgerForm;
extern const std::string_view LedgerFormFormText;
