// The bound controls' costs on a book the size a small business reaches: one keystroke in a name
// edit (its write-back, the whole pass, the tree's rebuild and the grid's row collection) and one
// full paint of the grid's visible rows. Nothing is cached between passes, so the keystroke grows
// with the accounts the tree shows and with the lines below them, and the paint with the visible
// rows only.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "accounting/FiscCls.h"
#include "controls/KivGrid.h"
#include "platform/ui/testing/UiTesting.h"

namespace {

// A book whose asset group holds Accounts accounts (ten groups of the rest below the first ten),
// the first of which has Lines journal lines, each on a slip of its own against a revenue account.
// Two selectors as the ledger browser chains them: the group, whose filter keeps the lines out of
// the tree, and the account, whose filter keeps only its lines for the grid.
struct TBenchForm {
  TAccountBook* Book;
  TFiscProperty* Assets;
  TFiscProperty* Account = nullptr;
  TComponent* Module;
  TDataSelector* Sel1;
  TDataSelector* Sel2;
  TForm* Form;
  TKivTreeView* Tree;
  TKivEdit* Edit;
  TKivText* Balance;
  TKivGrid* Grid;

  TBenchForm(int Accounts, int Lines) {
    Book = new TAccountBook(nullptr);
    Book->SetYear(2000);
    auto* Ledger = new TFiscLedger(Book);
    Assets = new TFiscProperty(Ledger);
    Assets->SetDataName("資産");
    auto* Revenue = new TFiscProfit(Ledger);
    auto* Folder = new TSlipFolder(Book);
    new TFiscIncome(Book);
    std::vector<TFiscProperty*> Made;
    for (int I = 0; I < Accounts; ++I) {
      auto* A = new TFiscProperty(I < 10 ? static_cast<TComponent*>(Assets) : Made[size_t(I) % 10]);
      A->SetDataName("勘定" + IntToStr(I));
      Made.push_back(A);
    }
    Account = Made[0];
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
    Sel1->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
      if (Data && Data->Is<TAllotNote>()) Accept = false;
    };
    Sel2 = new TDataSelector(Module);
    Sel2->SetParentSelector(Sel1);
    Sel2->OnFilterItem = [](TObject*, TObject* Data, bool& Accept) {
      if (!Data || !Data->Is<TAllotNote>()) Accept = false;
    };
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 795, 379);
    Tree = new TKivTreeView(Form);
    Tree->SetBounds(0, 0, 239, 351);
    Tree->SetParent(Form);
    Edit = new TKivEdit(Form);
    Edit->SetBounds(245, 4, 156, 23);
    Edit->SetParent(Form);
    Balance = new TKivText(Form);
    Balance->SetBounds(436, 8, 81, 17);
    Balance->SetParent(Form);
    Grid = new TKivGrid(Form);
    Grid->SetBounds(245, 31, 548, 40 * 24 + 30);
    Grid->SetParent(Form);
    Grid->SetColCount(4);
    Grid->SetFixedCols(0);
    for (auto [Title, Path] :
         {std::pair{"日付", "Date"}, {"摘要", "Slip.Summary"}, {"借方", "DrValue"}, {"貸方", "CrValue"}}) {
      TColSection* C = Grid->ColSections()->Add();
      C->SetTitle(Title);
      C->SetPropertyName(Path);
    }
    Tree->SetPropertyName("DataName");
    Tree->SetDataSelector(Sel1);
    Tree->SetChildSelector(Sel2);
    Edit->SetPropertyName("DataName");
    Edit->SetDataSelector(Sel2);
    Balance->SetPropertyName("Value");
    Balance->SetDataSelector(Sel2);
    Grid->SetDataSelector(Sel2);
    UiTest::ShowForm(Form);
    Sel1->SetData(Assets);
    Sel2->SetData(Account);
    UiTest::ProcessEvents();
  }
  ~TBenchForm() {
    Form->Destroy();
    Module->Destroy();
    Book->Destroy();
    UiTest::ProcessEvents();
  }
};

// One keystroke's worth of work: the edit's text changes, is written into the account's name, and
// the pass that follows rebuilds the tree, relabels the balance and collects the grid's rows.
void BM_Keystroke(benchmark::State& State) {
  TBenchForm F(int(State.range(0)), int(State.range(1)));
  bool Odd = false;
  for (auto _ : State) {
    F.Edit->SetText(Odd ? "現金" : "現金x");
    Odd = !Odd;
  }
  if (F.Tree->Items()->Count() != int(State.range(0)) + 1 || F.Grid->RowObjectCount() != int(State.range(1)))
    State.SkipWithError("the controls do not show the book");
  State.counters["nodes"] = double(F.Tree->Items()->Count());
  State.counters["rows"] = double(F.Grid->RowObjectCount());
}
BENCHMARK(BM_Keystroke)
    ->ArgsProduct({{100, 1000, 10000}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond);

// The same keystroke typed through the toolkit, with every repaint it causes.
void BM_KeystrokeTyped(benchmark::State& State) {
  TBenchForm F(int(State.range(0)), int(State.range(1)));
  for (auto _ : State) {
    UiTest::PressKey(F.Edit, 'X');
    UiTest::PressKey(F.Edit, VK_BACK);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * 2);
}
BENCHMARK(BM_KeystrokeTyped)->Args({1000, 10000})->Unit(benchmark::kMillisecond);

// One full paint of the grid with 40 rows in view: each data cell reads its path anew.
void BM_GridPaint(benchmark::State& State) {
  TBenchForm F(1000, int(State.range(0)));
  for (auto _ : State) F.Grid->Repaint();
  State.counters["visible_rows"] = double(F.Grid->VisibleRowCount());
}
BENCHMARK(BM_GridPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
