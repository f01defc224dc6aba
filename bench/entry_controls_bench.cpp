// The costs of the controls that keep a book, on the sizes a small business reaches: committing
// one cell of the editing grid with ten thousand journal lines shown (the write, the whole pass
// that collects the rows again, the repaint of the rows in view), and opening the look-up's list
// of a thousand accounts (the candidates collected from the data, the list filled and shown), and
// narrowing it by a typed text. Each should stay within a frame (16 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "accounting/FiscCls.h"
#include "controls/KivControls.h"
#include "platform/ui/testing/UiTesting.h"

namespace {

// A book whose asset group holds Accounts accounts, the first of which has Lines journal lines,
// each on a slip of its own against a revenue account; a selector on the group and one on the
// account, whose filter keeps its lines for the grid.
struct TBenchBook {
  TAccountBook* Book;
  TFiscProperty* Assets;
  TFiscProperty* Account = nullptr;
  TComponent* Module;
  TDataSelector* Sel1;
  TDataSelector* Sel2;
  TForm* Form;

  TBenchBook(int Accounts, int Lines) {
    Book = new TAccountBook(nullptr);
    Book->SetYear(2000);
    auto* Ledger = new TFiscLedger(Book);
    Assets = new TFiscProperty(Ledger);
    Assets->SetDataName("資産");
    auto* Revenue = new TFiscProfit(Ledger);
    auto* Folder = new TSlipFolder(Book);
    new TFiscIncome(Book);
    for (int I = 0; I < Accounts; ++I) {
      auto* A = new TFiscProperty(Assets);
      A->SetDataName((I % 3 == 0 ? "普通預金" : I % 3 == 1 ? "売掛金" : "現金") + IntToStr(I));
      A->SetCode(IntToStr(1000 + I));
      if (!Account) Account = A;
    }
    for (int I = 0; I < Lines; ++I) {
      auto* S = new TSlip(nullptr);
      S->SetDate(TDateTime(EncodeDate(2000, 1, 1).Value + I % 366));
      S->SetSummary("売上 " + IntToStr(I));
      Folder->BindSlip(S);
      for (auto [To, Side] : {std::pair<TFiscSubject*, TDrCr>{Account, dcDebtor}, {Revenue, dcCreditor}}) {
        auto* N = new TAllotNote(To);
        N->SetDrCr(Side);
        N->SetV(Currency(1000 + I % 97));
        N->SetSlip(S);
      }
    }
    Module = new TComponent(nullptr);
    Sel1 = new TDataSelector(Module);
    Sel2 = new TDataSelector(Module);
    Sel2->SetParentSelector(Sel1);
    Sel2->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
      if (!Data || !Data->Is<TAllotNote>()) Accept = false;
    };
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 795, 720);
  }
  void Show() {
    UiTest::ShowForm(Form);
    Sel1->SetData(Assets);
    Sel2->SetData(Account);
    UiTest::ProcessEvents();
  }
  ~TBenchBook() {
    Form->Destroy();
    Module->Destroy();
    Book->Destroy();
    UiTest::ProcessEvents();
  }
};

// One cell committed as the editor's Enter commits it: the amount written into the first line,
// the pass from the top (the grid collects its rows again), and the repaint of the rows in view.
void BM_EditGridCommit(benchmark::State& State) {
  TBenchBook B(100, int(State.range(0)));
  auto* Grid = new TKivEditGrid(B.Form);
  Grid->SetParent(B.Form);
  Grid->SetBounds(0, 0, 560, 40 * 24 + 30);
  Grid->SetColCount(4);
  Grid->SetFixedCols(0);
  for (auto [Title, Path] :
       {std::pair{"日付", "Date"}, {"摘要", "Slip.Summary"}, {"貸借", "DrCr"}, {"金額", "V"}}) {
    TColSection* C = Grid->ColSections()->Add();
    C->SetTitle(Title);
    C->SetPropertyName(Path);
  }
  Grid->SetDataSelector(B.Sel2);
  B.Show();
  bool Odd = false;
  for (auto _ : State) {
    if (!Grid->CommitCell(3, 1, Odd ? "1500" : "1600")) State.SkipWithError("the cell refused the amount");
    Grid->Repaint();
    Odd = !Odd;
  }
  if (Grid->RowCountOfObjects() != int(State.range(0)))
    State.SkipWithError("the grid does not show the lines");
  State.counters["rows"] = double(Grid->RowCountOfObjects());
}
BENCHMARK(BM_EditGridCommit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The look-up's list opened on the accounts: collected from the data, filled and shown, closed.
void BM_LookupOpen(benchmark::State& State) {
  TBenchBook B(int(State.range(0)), 10);
  auto* Lookup = new TKivLookup(B.Form);
  Lookup->SetParent(B.Form);
  Lookup->SetBounds(0, 0, 240, 25);
  Lookup->SetListSelector(B.Sel1);
  Lookup->SetKeyField("Code");
  B.Show();
  for (auto _ : State) {
    Lookup->SetDroppedDown(true);
    Lookup->SetDroppedDown(false);
  }
  if (Lookup->ItemCount() != int(State.range(0))) State.SkipWithError("the list does not hold the accounts");
  State.counters["candidates"] = double(Lookup->ItemCount());
}
BENCHMARK(BM_LookupOpen)->Arg(1000)->Unit(benchmark::kMillisecond);

// A character typed into the box and taken back: the list narrowed to the entries containing the
// text, then every entry again, each shown.
void BM_LookupNarrow(benchmark::State& State) {
  TBenchBook B(int(State.range(0)), 10);
  auto* Lookup = new TKivLookup(B.Form);
  Lookup->SetParent(B.Form);
  Lookup->SetBounds(0, 0, 240, 25);
  Lookup->SetListSelector(B.Sel1);
  B.Show();
  Lookup->SetDroppedDown(true);
  for (auto _ : State) {
    UiTest::TypeText(Lookup, "預");     // narrowed to the deposits
    UiTest::PressKey(Lookup, VK_BACK);  // the whole list again
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * 2);
}
BENCHMARK(BM_LookupNarrow)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  Application->Initialize();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndWindowSession();
  return 0;
}
