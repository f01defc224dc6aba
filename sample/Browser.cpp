// The start-up, in its order: the data module first, so that the forms' references into it resolve
// by name when they are read.
#include "sample/Browser.h"

#include <vector>

#include "platform/rtl/SafeText.h"
#include "platform/streams/Streams.h"
#include "platform/ui/Dialogs.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"

namespace {
// The book's reading warnings while it loads, told in one box afterwards, not a box each.
std::vector<String> Warnings;
constexpr size_t WarningsShown = 20;

void CollectWarning(const TReadErrorPlace& Where, const String& Message) {
  Warnings.push_back(ReadErrorText(Where, Message));
}

// Text from a file, shown line by line as kivtool shows it: nothing in it can pass for more lines
// or drive what shows it.
String Shown(const String& Text) {
  String Out;
  size_t Start = 0;
  for (;;) {
    size_t End = Text.find('\n', Start);
    AppendSafeText(Out, std::string_view(Text).substr(Start, End == String::npos ? End : End - Start),
                   TBreaks::Spaces);
    if (End == String::npos) return Out;
    Out += '\n';
    Start = End + 1;
  }
}

String WarningsText() {
  String Text = IntToStr(int(Warnings.size())) + " 件の読み込みの警告:";
  for (size_t I = 0; I < Warnings.size() && I < WarningsShown; ++I) Text += "\n" + Warnings[I];
  if (Warnings.size() > WarningsShown)
    Text += "\n…ほか " + IntToStr(int(Warnings.size() - WarningsShown)) + " 件";
  return Text;
}
}  // namespace

void StartLedgerBrowser(const String& Book) {
  Application->Initialize();
  RegisterFormText(TForm1::StaticClass(), String(Unit1FormText), false, "Unit1.txt");
  RegisterFormText(TForm2::StaticClass(), String(Unit2FormText), false, "Unit2.txt");
  // The module is read here rather than by CreateForm: the book is set while it is read.
  auto* Module = new TDataModule3(Application);
  DataModule3 = Module;
  String Problems;
  Warnings.clear();
  TReadingErrorSink SinkBefore = ReadingErrorSink;
  ReadingErrorSink = CollectWarning;
  try {
    Problems = ReadDataModule3(Module, Unit3FormText, Book);
  } catch (const Exception& E) {
    ReadingErrorSink = SinkBefore;
    Warnings.clear();
    DataModule3 = nullptr;
    Module->Destroy();
    throw Exception(Shown(E.Message()));
  } catch (...) {
    ReadingErrorSink = SinkBefore;
    DataModule3 = nullptr;
    Module->Destroy();
    throw;
  }
  ReadingErrorSink = SinkBefore;
  if (!Warnings.empty()) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageDlg(Shown(WarningsText()), mtWarning, {mbOK});
    Warnings.clear();
  }
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  if (!Problems.empty()) MessageDlg(Shown(Problems), mtWarning, {mbOK});
}
