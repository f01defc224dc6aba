// The designer on large books, offscreen: the ledger browser's three modules opened on a book of
// 10^5 or 10^6 slips (the data module loads it while it is read, the main form's tree and grid
// show every object) and the shown module switched Form1 -> Form2 -> Form1, which takes each form's
// controls out of the window and puts them back; and the last of 64k sibling nodes selected in a
// tree view. The book is made once per size with kivtool (KIVTOOL, default beside this program).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/testing/UiTesting.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"

namespace fs = std::filesystem;

namespace {
fs::path Scratch() {
  static fs::path Dir = fs::temp_directory_path() / ("kiv-designer-bench-" + std::to_string(getpid()));
  fs::create_directories(Dir);
  return Dir;
}

void Spit(const fs::path& P, std::string_view Bytes) {
  std::ofstream(P, std::ios::binary) << Bytes;
}

// The sample book's objects with Slips slips (the same seed names the same accounts).
fs::path Book(int64_t Slips) {
  fs::path P = Scratch() / ("book-" + std::to_string(Slips) + ".kiv");
  if (!fs::exists(P)) {
    const char* Tool = std::getenv("KIVTOOL");
    std::string Cmd = std::string(Tool ? Tool : KIVTOOL_PATH) + " sample " + P.string() + " --slips " +
                      std::to_string(Slips) + " --seed 1";
    if (std::system(Cmd.c_str()) != 0) std::abort();
  }
  return P;
}

void OpenAndSwitch(benchmark::State& State) {
  fs::path B = Book(State.range(0));
  fs::path U3 = Scratch() / "Unit3.txt", U1 = Scratch() / "Unit1.txt", U2 = Scratch() / "Unit2.txt";
  Spit(U3, WithDataFile(Unit3FormText, B.string()));
  Spit(U1, Unit1FormText);
  Spit(U2, Unit2FormText);
  for (auto _ : State) {
    TDesignerWindow* W = nullptr;
    Application->CreateForm(W);
    UiTest::ShowForm(W);
    TFormDesigner* Dm = W->OpenModule(U3.string());
    TFormDesigner* F1 = W->OpenModule(U1.string());
    TFormDesigner* F2 = W->OpenModule(U2.string());
    if (!Dm || !F1 || !F2) State.SkipWithError("a module did not open");
    W->ShowModule(F1);
    W->ShowModule(F2);
    W->ShowModule(F1);
    UiTest::ProcessEvents();
    W->Destroy();
  }
}
BENCHMARK(OpenAndSwitch)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 64k nodes side by side under one root: the last one selected (the tree finds its place).
void SelectLastOf64kSiblings(benchmark::State& State) {
  auto* Form = new TForm(nullptr);
  Form->SetBounds(0, 0, 300, 400);
  auto* Tree = new TTreeView(Form);
  Tree->SetParent(Form);
  Tree->SetAlign(alClient);
  TTreeNodes* Items = Tree->Items();
  Items->BeginUpdate();
  TTreeNode* Root = Items->Add(nullptr, "root");
  TTreeNode* Last = nullptr;
  for (int I = 0; I < 65536; ++I) Last = Items->AddChild(Root, "n" + IntToStr(I));
  Items->EndUpdate();
  UiTest::ShowForm(Form);
  for (auto _ : State) {
    Tree->SetSelected(Root);
    Tree->SetSelected(Last);
    benchmark::DoNotOptimize(Last->AbsoluteIndex());
    benchmark::DoNotOptimize(Items->Item(Items->Count() - 1));
  }
  Form->Destroy();
}
BENCHMARK(SelectLastOf64kSiblings)->Unit(benchmark::kMillisecond);
// A stored form of N labels, each at a place of its own, written once per size.
fs::path FormOfLabels(int64_t N) {
  fs::path P = Scratch() / ("labels-" + std::to_string(N) + ".txt");
  if (fs::exists(P)) return P;
  std::ofstream Out(P, std::ios::binary);
  Out << "object Form9: TForm9\n  Left = 0\n  Top = 0\n  Width = 800\n  Height = 600\n  Caption = "
         "'Form9'\n";
  for (int64_t I = 0; I < N; ++I)
    Out << "  object Label" << I + 1 << ": TLabel\n    Left = " << I % 700 << "\n    Top = " << I / 700 % 500
        << "\n    Caption = 'L" << I << "'\n  end\n";
  Out << "end\n";
  return P;
}

String ReadFile(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return String(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A form of N labels, each at a place of its own, opened in the designer (read, shown, selected).
void OpenFormOfLabels(benchmark::State& State) {
  fs::path P = FormOfLabels(State.range(0));
  for (auto _ : State) {
    TDesignerWindow* W = nullptr;
    Application->CreateForm(W);
    UiTest::ShowForm(W);
    if (!W->OpenModule(P.string())) State.SkipWithError("the form did not open");
    UiTest::ProcessEvents();
    // Opening is what is measured; closing is timed apart below.
    State.PauseTiming();
    W->Destroy();
    State.ResumeTiming();
  }
}
BENCHMARK(OpenFormOfLabels)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same form closed: the designer's window freed with the module open (the form, its controls,
// their widgets, the designer's selection and tray), once the form has been painted as a user sees
// it, and, with a second argument of 0, before its first paint.
void CloseFormOfLabels(benchmark::State& State) {
  fs::path P = FormOfLabels(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    TDesignerWindow* W = nullptr;
    Application->CreateForm(W);
    UiTest::ShowForm(W);
    if (!W->OpenModule(P.string())) State.SkipWithError("the form did not open");
    UiTest::ProcessEvents();
    if (State.range(1)) UiTest::Settle(100);
    State.ResumeTiming();
    W->Destroy();
    UiTest::ProcessEvents();
  }
}
BENCHMARK(CloseFormOfLabels)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A form of N labels read and shown by the window layer alone, then freed: what any program pays.
void FreeShownFormOfLabels(benchmark::State& State) {
  String Text = ReadFile(FormOfLabels(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    auto* Form = new TForm(nullptr);
    Form->SetDesigning(true);
    ReadComponentText(Form, Text);
    UiTest::ShowForm(Form);
    State.ResumeTiming();
    Form->Destroy();
    UiTest::ProcessEvents();
  }
}
BENCHMARK(FreeShownFormOfLabels)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  RegisterStandardPalette();
  const char* Package = std::getenv("KIV_DESIGN_PACKAGE");
  LoadDesignPackage(Package ? Package : KIV_DESIGN_PACKAGE);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndWindowSession();
  fs::remove_all(Scratch());
  return 0;
}
