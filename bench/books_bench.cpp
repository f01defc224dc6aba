// kivbooks on a large book, offscreen, as the program runs: a book of 10^5 slips opened to the
// first paint of its main window; a keystroke in slip entry (a summary letter, which looks for
// earlier slips to offer, and an amount digit, which updates the difference), each with its
// repaint; and a slip posted from the entry window to the repainted journal. The book is made
// once per size with kivtool (KIVTOOL, default the one built beside this program).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "books/Books.h"
#include "books/BooksData.h"
#include "books/MainForm.h"
#include "books/SlipForm.h"
#include "platform/ui/testing/UiTesting.h"

namespace fs = std::filesystem;

namespace {
fs::path Scratch() {
  static fs::path Dir = fs::temp_directory_path() / ("kivbooks-bench-" + std::to_string(getpid()));
  fs::create_directories(Dir);
  return Dir;
}

fs::path Book(int64_t Slips) {
  fs::path P = Scratch() / ("book-" + std::to_string(Slips) + ".kiv");
  if (!fs::exists(P)) {
    const char* Tool = std::getenv("KIVTOOL");
    std::string Cmd = std::string(Tool ? Tool : KIVTOOL_PATH) + " sample " + P.string() + " --slips " +
                      std::to_string(Slips) + " --seed 1 >/dev/null";
    if (std::system(Cmd.c_str()) != 0) std::abort();
  }
  return P;
}

void Open(int64_t Slips) {
  String File = Book(Slips).string();
  if (BooksData->FileName() != File && !BooksMainForm->OpenFile(File)) std::abort();
  UiTest::ShowForm(BooksMainForm);
}

void BM_OpenToFirstPaint(benchmark::State& State) {
  fs::path P = Book(State.range(0));
  for (auto _ : State) {
    if (!BooksMainForm->OpenFile(P.string())) State.SkipWithError("the book did not open");
    // The window as it is drawn first: every control painted once.
    benchmark::DoNotOptimize(UiTest::Snapshot(BooksMainForm).Width);
  }
  State.counters["slips"] = double(BooksData->Folder()->GetSlipCount());
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One key typed and taken back in the summary: each looks through the earlier slips, the most
// recent first, until eight are found. Text that matches none looks through every slip.
void KeystrokeSummary(benchmark::State& State, const char* First, const char* Key) {
  Open(State.range(0));
  SlipForm->StartNew();
  UiTest::ShowForm(SlipForm);
  UiTest::TypeText(SlipForm->SummaryEdit, First);
  bool Typed = false;
  for (auto _ : State) {
    if (Typed)
      UiTest::PressKey(SlipForm->SummaryEdit, VK_BACK);
    else
      UiTest::TypeText(SlipForm->SummaryEdit, Key);
    Typed = !Typed;
  }
  SlipForm->Hide();
}
void BM_KeystrokeSummary(benchmark::State& State) {
  KeystrokeSummary(State, "売", "上");
}
void BM_KeystrokeSummaryNoMatch(benchmark::State& State) {
  KeystrokeSummary(State, "ゑ", "ゐ");
}
BENCHMARK(BM_KeystrokeSummary)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeSummaryNoMatch)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A digit typed into an amount's cell editor: the difference is worked out again.
void BM_KeystrokeAmount(benchmark::State& State) {
  Open(State.range(0));
  SlipForm->StartNew();
  UiTest::ShowForm(SlipForm);
  TRect R = SlipForm->LinesGrid->CellRect(1, 1);
  UiTest::Click(SlipForm->LinesGrid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  UiTest::TypeToFocus("1");
  bool Typed = false;
  for (auto _ : State) {
    if (Typed)
      UiTest::PressKeyToFocus(VK_BACK);
    else
      UiTest::TypeToFocus("5");
    Typed = !Typed;
  }
  UiTest::PressKeyToFocus(VK_ESCAPE);
  SlipForm->Hide();
}
BENCHMARK(BM_KeystrokeAmount)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A digit typed into the account's look-up over the first line: the accounts narrowed to it.
void BM_KeystrokeAccount(benchmark::State& State) {
  Open(State.range(0));
  SlipForm->StartNew();
  UiTest::ShowForm(SlipForm);
  TKivEditGrid* G = SlipForm->LinesGrid;
  G->SetFocus();
  G->SetCol(0);
  G->SetRow(1);
  UiTest::TypeToFocus("1");
  if (!G->LookupShown()) State.SkipWithError("the look-up did not open");
  bool Typed = false;
  for (auto _ : State) {
    if (Typed)
      UiTest::PressKeyToFocus(VK_BACK);
    else
      UiTest::TypeToFocus("0");
    Typed = !Typed;
  }
  UiTest::PressKeyToFocus(VK_ESCAPE);
  UiTest::PressKeyToFocus(VK_ESCAPE);
  SlipForm->Hide();
}
BENCHMARK(BM_KeystrokeAccount)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Ctrl+Enter on a filled slip: posted, the windows repainted, the entry ready for the next.
void BM_PostSlip(benchmark::State& State) {
  Open(State.range(0));
  TFiscSubject* Cash = BooksData->MatchAccounts("").at(1);
  TFiscSubject* Other = BooksData->MatchAccounts("").at(2);
  SlipForm->StartNew();
  UiTest::ShowForm(SlipForm);
  for (auto _ : State) {
    State.PauseTiming();
    SlipForm->DateEdit->SetText("6/1");
    SlipForm->SummaryEdit->SetText("ベンチマーク");
    TSlipDraft* D = SlipForm->Draft();
    D->ClearLines(2);
    D->Line(0)->SetAccount(Cash);
    D->Line(0)->SetDebit(Currency::FromUnits(1000));
    D->Line(1)->SetAccount(Other);
    D->Line(1)->SetCredit(Currency::FromUnits(1000));
    SlipForm->DraftSelector->NotifyUpdate();
    int32_t Before = BooksData->Folder()->GetSlipCount();
    State.ResumeTiming();
    UiTest::PressKey(SlipForm->SummaryEdit, VK_RETURN, {ssCtrl});
    if (BooksData->Folder()->GetSlipCount() != Before + 1) State.SkipWithError("the slip was not posted");
  }
  SlipForm->Hide();
}
BENCHMARK(BM_PostSlip)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_CONFIG_HOME", Scratch().c_str(), 1);  // the recent files of the runs stay apart
  benchmark::Initialize(&argc, argv);
  StartKivBooks();
  UiTest::ShowForm(BooksMainForm);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndWindowSession();
  std::error_code E;
  fs::remove_all(Scratch(), E);
  return 0;
}
