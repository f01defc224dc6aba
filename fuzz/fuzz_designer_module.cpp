// A module on any bytes, opened by the designer's code as kivdesigner opens a file, changed (a
// control moved and sized, the change undone and done again), saved and opened again: what opens
// is what was saved. A save the designer refuses (its own read-back check) is a clean refusal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "controls/KivControls.h"
#include "designer/Module.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"

namespace {
std::filesystem::path Dir;

[[noreturn]] void Fail(const char* What, const String& A, const String& B) {
  std::fprintf(stderr, "before:\n%s\nafter:\n%s\nfuzz check failed: %s\n", A.c_str(), B.c_str(), What);
  std::abort();
}

void Change(TDesignModule& M) {
  TCustomForm* Form = M.Form();
  if (!Form || Form->ControlCount() == 0) return;
  TControl* C = Form->Controls(0);
  M.Checkpoint();
  C->SetBounds(C->Left() + 5, C->Top() + 3, C->Width() + 7, C->Height() + 1);
  M.SetModified(true);
  std::vector<String> Warnings;
  M.Undo(Warnings);
  M.Redo(Warnings);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  UiTest::KeepNothingBetweenWindows();
  MessageSink = [](TMessageKind, const String&) {};
  Application->OnException = [](TObject*, const Exception&) {};
  Dir = std::filesystem::temp_directory_path() / ("kiv-fuzz-module-" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  std::atexit([] { std::filesystem::remove_all(Dir); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String In = (Dir / "in.txt").string(), Out = (Dir / "out.txt").string();
  {
    std::ofstream F(In, std::ios::binary | std::ios::trunc);
    F.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  std::vector<String> Warnings;
  String Saved;
  try {
    auto M = TDesignModule::Open(In, Warnings);
    Change(*M);
    M->Save(Out);
    Saved = M->Text();
  } catch (const Exception&) {
    UiTest::ProcessEvents();
    return 0;
  }
  UiTest::ProcessEvents();
  String Again;
  try {
    auto M = TDesignModule::Open(Out, Warnings);
    Again = M->Text();
  } catch (const Exception& E) {
    Fail("a saved module does not open", Saved, E.Message());
  }
  UiTest::ProcessEvents();
  if (Again != Saved) Fail("a saved module opens as another", Saved, Again);
  return 0;
}
