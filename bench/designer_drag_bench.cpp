// One step of a drag in the designer, offscreen: the ledger browser's data module and main form
// open, the data module's book loaded (the sample book, or one of 10^5 slips), a control of the
// main form pressed and the mouse moved by one grid step, through the toolkit as a person's mouse
// arrives, with the repaint that follows. A frame is 16 ms: each step must fit in one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "controls/KivGrid.h"
#include "designer/DesignerWindow.h"
#include "designer/Packages.h"
#include "platform/ui/testing/UiTesting.h"
#include "sample/Unit1.h"
#include "sample/Unit3.h"

namespace fs = std::filesystem;

namespace {
fs::path Scratch() {
  static fs::path Dir = fs::temp_directory_path() / ("kiv-drag-bench-" + std::to_string(getpid()));
  fs::create_directories(Dir);
  return Dir;
}

// 0: the sample book the build lays out; else a book of the sample's accounts with Slips slips.
fs::path Book(int64_t Slips) {
  if (Slips == 0) return fs::path(KIV_BINARY_DIR) / "share" / "kiv" / "SampleBook.kiv";
  fs::path P = Scratch() / ("book-" + std::to_string(Slips) + ".kiv");
  if (!fs::exists(P)) {
    const char* Tool = std::getenv("KIVTOOL");
    std::string Cmd = std::string(Tool ? Tool : KIVTOOL_PATH) + " sample " + P.string() + " --slips " +
                      std::to_string(Slips) + " --seed 1 >/dev/null";
    if (std::system(Cmd.c_str()) != 0) std::abort();
  }
  return P;
}

// Control's drag, one mouse move a step, back and forth by the grid so that it stays in place.
// WholeForm: the whole designed form painted again at every step (its tree and grid read their
// rows from the book), the most a step can cost.
void DragStep(benchmark::State& State, const char* Control, bool WholeForm = false) {
  fs::path U3 = Scratch() / "Unit3.txt", U1 = Scratch() / "Unit1.txt";
  std::ofstream(U3, std::ios::binary) << WithDataFile(Unit3FormText, Book(State.range(0)).string());
  std::ofstream(U1, std::ios::binary) << Unit1FormText;
  TDesignerWindow* W = nullptr;
  Application->CreateForm(W);
  W->SetBounds(0, 0, 1400, 800);
  UiTest::ShowForm(W);
  TFormDesigner* Dm = W->OpenModule(U3.string());
  TFormDesigner* Fm = W->OpenModule(U1.string());
  auto* C = Fm ? DynCast<TControl>(Fm->Root()->FindComponent(Control)) : nullptr;
  if (!Dm || !C) {
    State.SkipWithError("the modules did not open");
    W->Destroy();
    return;
  }
  UiTest::ProcessEvents();
  const int32_t Step = DesignGrid().Size;
  TPoint Start = C->ClientToScreen(TPoint{4, 4});
  UiTest::MousePress(C, 4, 4);
  bool Out = false;
  int64_t Moved = 0;
  for (auto _ : State) {
    Out = !Out;
    TPoint P = C->ScreenToClient(TPoint{Start.X + (Out ? Step : 0), Start.Y});
    int32_t Before = C->Left();
    UiTest::MouseMove(C, P.X, P.Y);
    UiTest::ProcessEvents();  // the repaint the move asked for
    if (WholeForm) Fm->Module()->Form()->Repaint();
    Moved += C->Left() != Before;
  }
  TPoint P = C->ScreenToClient(Start);
  UiTest::MouseRelease(C, P.X, P.Y);
  if (Moved != int64_t(State.iterations())) State.SkipWithError("a step did not move the control");
  State.counters["frame_ms"] = 16;
  // The book is there: the main form's grid shows the picked account's lines.
  if (auto* G = DynCast<TKivGrid>(Fm->Root()->FindComponent("KivGrid1")))
    State.counters["grid_rows"] = G->RowObjectCount();
  W->Destroy();
  UiTest::ProcessEvents();
}

void DragKivEdit(benchmark::State& State) {
  DragStep(State, "KivEdit1");
}
void DragButton(benchmark::State& State) {
  DragStep(State, "Button1");
}
void DragKivEditPaintingTheForm(benchmark::State& State) {
  DragStep(State, "KivEdit1", true);
}
BENCHMARK(DragKivEdit)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DragKivEditPaintingTheForm)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DragButton)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  Application->Initialize();
  RegisterStandardPalette();
  LoadDesignPackage(KIV_DESIGN_PACKAGE);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndWindowSession();
  for (TDesignPackage* P : LoadedDesignPackages()) UnloadDesignPackage(P);
  return 0;
}
