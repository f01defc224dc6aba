// The ledger window: the account's months from the model, in the table and the chart.
#include "books/LedgerForm.h"

#include "accounting/FiscCls.h"
#include "books/BooksData.h"
#include "books/Reports.h"

// Shows the twelve months of the account picked in AccountSelector, as a table and as a chart.
// Refresh copies the figures into the table's cells and then tells the chart that its data
// changed, while two handlers give the chart its values and month labels. The table is a snapshot,
// so it has to be refreshed after the book or the selection changes.
TLedgerForm* LedgerForm = nullptr;

TClass TLedgerForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TLedgerForm>()
                                     .Field("LedgerBar", &TLedgerForm::LedgerBar)
                                     .Field("AccountText", &TLedgerForm::AccountText)
                                     .Field("LedgerBalanceText", &TLedgerForm::LedgerBalanceText)
                                     .Field("MonthGrid", &TLedgerForm::MonthGrid)
                                     .Field("BalanceChart", &TLedgerForm::BalanceChart)
                                     .Method("BalanceChartGetValue", &TLedgerForm::BalanceChartGetValue)
                                     .Method("BalanceChartGetLabel", &TLedgerForm::BalanceChartGetLabel)
                                     .Build();
  return &Info;
}

void TLedgerForm::Destroy() {
  if (LedgerForm == this) LedgerForm = nullptr;
  TForm::Destroy();
}

void TLedgerForm::BalanceChartGetValue(TObject*, TDataObject* Obj, TKivChartSeries Series, int32_t Index,
                                       Currency& Value) {
  // Index counts from 0 and months from 1, so index 0 reads month 1 and index 11 month 12. For an
  // object that is not an account, or an index outside that range, Value stays as the caller set
  // it.
  auto* S = DynCast<TFiscSubject>(Obj);
  if (!S || Index < 0 || Index >= 12) return;
  switch (Series) {
    case kcBalance:
      Value = S->MonthlyCarry(Index + 1);
      break;
    case kcDebit:
      Value = S->MonthlyDrValue(Index + 1);
      break;
    case kcCredit:
      Value = S->MonthlyCrValue(Index + 1);
      break;
  }
}

void TLedgerForm::BalanceChartGetLabel(TObject*, int32_t Index, String& Label) {
  Label = IntToStr(Index + 1) + "月";
}

void TLedgerForm::Refresh() {
  const char* Titles[] = {"月", "借方", "貸方", "増減", "残高"};
  for (int32_t C = 0; C < 5; ++C) {
    MonthGrid->SetCells(C, 0, Titles[C]);
    MonthGrid->SetColAlignments(C, C == 0 ? taLeftJustify : taRightJustify);  // amounts to the right
  }
  auto* S = DynCast<TFiscSubject>(BooksData->AccountSelector->Data());
  // Row 1 is what was carried over; rows 2 to 13 the months.
  for (int32_t M = 0; M <= 12; ++M) {
    int32_t Row = M + 1;
    MonthGrid->SetCells(0, Row, M == 0 ? String("繰越") : IntToStr(M) + "月");
    // Emptied before the account is tested, so that no amounts of the account shown before remain
    // when none is picked.
    for (int32_t C = 1; C < 5; ++C) MonthGrid->SetCells(C, Row, String());
    if (!S) continue;
    // Caught month by month, so that one month that throws does not keep the later ones from being
    // read.
    try {
      if (M > 0) {
        MonthGrid->SetCells(1, Row, ShownAmount(S->MonthlyDrValue(M)));
        MonthGrid->SetCells(2, Row, ShownAmount(S->MonthlyCrValue(M)));
        MonthGrid->SetCells(3, Row, ShownAmount(S->MonthlyIncValue(M)));
      }
      // Month 0 has a balance only; its debit, credit and movement cells stay empty.
      MonthGrid->SetCells(4, Row, ShownAmount(S->MonthlyCarry(M)));
    } catch (const Exception&) {
      // A month the model cannot give (a line without a slip) stays empty.
    }
  }
  BalanceChart->DataChange(this);
}
