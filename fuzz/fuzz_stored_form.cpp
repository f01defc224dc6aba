// A stored form on any bytes, read by the window layer into a form that is designing (no fields
// needed), shown, painted and freed; what it writes reads back into a form that writes the same.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "controls/KivControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"

namespace {
[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

TForm* Read(const String& Text) {
  auto* Form = new TForm(nullptr);
  Form->SetDesigning(true);
  try {
    ReadComponentText(Form, Text);
  } catch (...) {
    Form->Destroy();
    throw;
  }
  return Form;
}

// What the form writes once read; false when the form refuses the input or cannot write what it
// took (text no code page holds), both clean refusals.
bool ReadWrite(const String& Text, bool Show, String& Written) {
  TForm* Form = nullptr;
  try {
    Form = Read(Text);
  } catch (const Exception&) {
    UiTest::ProcessEvents();
    return false;
  }
  bool Ok = true;
  try {
    if (Show) {
      UiTest::ShowForm(Form);
      UiTest::Paint(Form);
    }
    Written = WriteComponentText(Form);
  } catch (const Exception&) {
    Ok = false;
  }
  Form->Destroy();
  UiTest::ProcessEvents();
  return Ok;
}

[[noreturn]] void Differ(const char* What, const String& A, const String& B) {
  std::fprintf(stderr, "before:\n%s\nafter:\n%s\n", A.c_str(), B.c_str());
  Fail(What);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  UiTest::KeepNothingBetweenWindows();
  // No box may wait for an answer: what a component says while it is read (a data file it cannot
  // open) and errors of the toolkit's call backs are dropped.
  MessageSink = [](TMessageKind, const String&) {};
  Application->OnException = [](TObject*, const Exception&) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String First, Second, Third;
  if (!ReadWrite(String(reinterpret_cast<const char*>(Data), Size), true, First)) return 0;
  if (!ReadWrite(First, true, Second)) Differ("a written form does not read back", First, "");
  // What the form first writes must read back as it is; KIV_FUZZ_STRICT=0 looks from the second
  // writing on only, to tell a value measured again on reading from one that drifts every time.
  static const bool Strict = [] {
    const char* V = std::getenv("KIV_FUZZ_STRICT");
    return !V || std::string_view(V) != "0";
  }();
  if (Strict && Second != First) Differ("a form read back writes another text", First, Second);
  if (!ReadWrite(Second, false, Third)) Differ("a written form does not read back", Second, "");
  if (Third != Second) Differ("a form read back twice writes another text", Second, Third);
  return 0;
}
