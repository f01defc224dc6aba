// kivdesigner: the form designer, with the stored forms and data modules named opened in the order
// given (a data module before the forms that refer into it); with --play, a scripted session.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "designer/DesignerWindow.h"
#include "designer/Monkey.h"
#include "designer/Packages.h"
#include "designer/Script.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TreeView.h"

namespace {
// Turns the command line into one of four runs over the same window object: interactive, batch
// (save or print), a played script, or a monkey run. Bad usage ends with status 2 before the
// toolkit starts. The order of the set-up matters: environment variables are set before
// Application->Initialize, the message hook before libraries and packages load, and the modules
// open after both. Every run that gets as far as the window closes the window session first and
// unloads the design packages last.
constexpr const char* Usage =
    "usage: kivdesigner [--package FILE]... [--library FILE]... [--save | --print | --play SCRIPT]\n"
    "                   [FORM]...\n"
    "       kivdesigner --monkey SEED --monkey-dir DIR [--events N] [--monkey-log FILE] [FORM]...\n"
    "Opens the stored forms and data modules named (text or resource form), a data module before\n"
    "the forms that refer into it, in the form designer.\n"
    "  --package FILE  load the design-time package FILE instead of KivDesign (repeatable); a\n"
    "                  package may name runtime libraries of its own, which are loaded with it\n"
    "  --library FILE  load the runtime library FILE, one that defines data classes, besides the\n"
    "                  bookkeeping model (repeatable): a module then opens with its book as the\n"
    "                  application that links FILE reads it\n"
    "  --save          write every module named back to its file as the designer saves it, then\n"
    "                  exit (no window; what a box would say goes to stderr)\n"
    "  --print         print every module's components and what each control shows, then exit\n"
    "                  (no window)\n"
    "  --play SCRIPT   run the session SCRIPT holds in the window (clicks, drags, keys, menu\n"
    "                  entries, values typed into the inspector; see the README), then exit\n"
    "  --monkey SEED   a test run: N random events (1000 by default) from the seed SEED in the\n"
    "                  window (clicks, drags, keys, typed text; components placed, moved, sized,\n"
    "                  deleted, undone; values typed into the inspector; saves, closes, opens;\n"
    "                  boxes answered or escaped), then exit. File dialogs answer with files of\n"
    "                  DIR, each file saved is kept as DIR/saves/EVENT-FILE, and the recent files\n"
    "                  are DIR/config's; every event goes to --monkey-log FILE\n"
    "  --help          show this help\n"
    "Exit status: 0, 1 when a module could not be opened or saved (or there is no display), 2 for\n"
    "bad usage.\n";

// What a control shows, on one line: its text, the nodes of a tree, the rows of a grid.
String Shown(TComponent* C) {
  // Trees and grids are tested before the general control case, so they are described by their
  // contents: a tree of three nodes gives "3 nodes, first Customers", an empty one "0 nodes".
  if (auto* T = DynCast<TCustomTreeView>(C)) {
    String First = T->Items()->Count() > 0 ? T->Items()->Item(0)->Text() : String();
    return IntToStr(T->Items()->Count()) + " nodes" + (First.empty() ? String() : ", first " + First);
  }
  if (auto* G = DynCast<TCustomGrid>(C)) return IntToStr(G->RowCount()) + " rows";
  if (auto* Ctl = DynCast<TControl>(C)) return Ctl->GetText();
  // A component that is no control has nothing to show, and PrintModule then leaves out the tab as
  // well.
  return {};
}

// Control characters of a file's text are not sent to the terminal as they are.
String Printable(const String& S) {
  String Out;
  for (unsigned char Ch : S) {
    // Ch is unsigned so that the bytes of UTF-8 text, 0x80 and up, do not compare as negative and
    // pass unchanged. A tab becomes \x09 and a line feed \x0A, which keeps each component on one
    // line of output.
    if (Ch < 0x20 || Ch == 0x7F)
      Out += Format("\\x%.2X", int(Ch));
    else
      Out += char(Ch);
  }
  return Out;
}

void PrintModule(TFormDesigner* D) {
  TComponent* Root = D->Root();
  std::printf("%s: %s\n", Printable(Root->Name()).c_str(), Root->ClassName().c_str());
  // Covers the components the root itself owns, in their stored order; it does not descend into
  // what those own.
  for (int I = 0; I < Root->GetComponentCount(); ++I) {
    TComponent* C = Root->ComponentAt(I);
    String Text = Shown(C);
    std::printf("%s.%s: %s%s%s\n", Printable(Root->Name()).c_str(), Printable(C->Name()).c_str(),
                C->ClassName().c_str(), Text.empty() ? "" : "\t", Printable(Text).c_str());
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<String> Packages, Libraries, Files;
  String Script;
  bool Save = false, Print = false;
  bool Monkey = false;
  TDesignerMonkey MonkeyRun;
  auto Number = [](const char* Text, uint64_t& Out) {
    char* End = nullptr;
    Out = std::strtoull(Text, &End, 10);
    // The whole argument must be digits up to its end, so "12x" and "" are refused. The minus sign
    // is tested because strtoull would accept "-1" and wrap it to a huge value. Out is written
    // even when the answer is false.
    return *Text && *Text != '-' && *End == '\0';
  };
  for (int I = 1; I < argc; ++I) {
    String A = argv[I];
    // An option whose operand is absent fails its own test and falls through to the error branch
    // further down, here as for the other options that take one.
    if ((A == "--package" || A == "--library") && I + 1 < argc) {
      (A == "--package" ? Packages : Libraries).push_back(argv[++I]);
    } else if (A == "--play" && I + 1 < argc) {
      Script = argv[++I];
    } else if (A == "--monkey" && I + 1 < argc && Number(argv[I + 1], MonkeyRun.Seed)) {
      Monkey = true;
      ++I;
    } else if (uint64_t N = 0; A == "--events" && I + 1 < argc && Number(argv[I + 1], N) && N <= 100000000) {
      // The limit tested in the condition keeps this cast within int.
      MonkeyRun.Events = int(N);
      ++I;
    } else if (A == "--monkey-dir" && I + 1 < argc && argv[I + 1][0]) {
      MonkeyRun.Dir = argv[++I];
    } else if (A == "--monkey-log" && I + 1 < argc && argv[I + 1][0]) {
      MonkeyRun.LogFile = argv[++I];
    } else if (A == "--save") {
      Save = true;
    } else if (A == "--print") {
      Print = true;
    } else if (A == "--help" || A == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (A == "--") {
      // Everything after "--" is a file name, even one that starts with a dash. The inner loop
      // uses up the arguments, so the outer one ends too.
      for (++I; I < argc; ++I) Files.push_back(argv[I]);
    } else if (A.size() > 1 && A[0] == '-') {
      // Known options arrive here too when their operand is absent or refused: "--events 5x"
      // reports "needs a number", not an unknown option. A lone "-" is too short for this branch
      // and is taken as a file name.
      std::fprintf(stderr, "kivdesigner: %s: %s\n%s", Printable(A).c_str(),
                   A == "--package" || A == "--library"         ? "needs a FILE"
                   : A == "--play"                              ? "needs a SCRIPT"
                   : A == "--monkey" || A == "--events"         ? "needs a number"
                   : A == "--monkey-dir" || A == "--monkey-log" ? "needs a name"
                                                                : "unknown option",
                   Usage);
      return 2;
    } else {
      Files.push_back(A);
    }
  }
  bool Batch = Save || Print;
  // Each mode counts as one, so any two together exceed 1; the message then names those given, as
  // in "--save and --print".
  if (int(Save) + int(Print) + int(!Script.empty()) + int(Monkey) > 1) {
    String Given;
    for (auto [On, Name] :
         {std::pair{Save, "--save"}, {Print, "--print"}, {!Script.empty(), "--play"}, {Monkey, "--monkey"}})
      if (On) Given += (Given.empty() ? "" : " and ") + String(Name);
    std::fprintf(stderr, "kivdesigner: %s cannot be given together\n", Given.c_str());
    return 2;
  }
  if (Monkey && MonkeyRun.Dir.empty()) {
    std::fprintf(stderr, "kivdesigner: --monkey needs --monkey-dir DIR\n");
    return 2;
  }
  if (!Monkey && (!MonkeyRun.Dir.empty() || !MonkeyRun.LogFile.empty())) {
    std::fprintf(stderr, "kivdesigner: --monkey-dir and --monkey-log go with --monkey\n");
    return 2;
  }
  if (Batch && Files.empty()) {
    std::fprintf(stderr, "kivdesigner: --%s needs a FORM\n", Save ? "save" : "print");
    return 2;
  }
  // A platform chosen through QT_QPA_PLATFORM counts as a display, so that choice is left alone
  // below.
  bool Display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
  if (!Display) {
    // Without a display the toolkit would end the program with a fatal message of its own; work
    // without a window needs none.
    if (!Batch) {
      std::fprintf(stderr, "kivdesigner: there is no display to open the window on (DISPLAY is not set)\n");
      return 1;
    }
    // Must come before Application->Initialize, which starts the toolkit. No earlier value is
    // lost, since this point is reached only when the variable was unset.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  char Self[PATH_MAX] = {};
  // readlink adds no terminating zero, so the length it returns bounds the string. When it fails,
  // argv[0] stands in as the program's path.
  ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  String Program = N > 0 ? String(Self, size_t(N)) : String(argv[0]);

  // A monkey run neither reads nor changes the person's recent files.
  if (Monkey) setenv("XDG_CONFIG_HOME", (MonkeyRun.Dir + "/config").c_str(), 1);
  Application->Initialize();
  Application->SetTitle("kivdesigner");
  // Without a window, what a box would say is a line on stderr; an error fails the run.
  bool Failed = false;
  if (Batch)
    MessageBoxHook = [&Failed](const TMessageBoxRequest& R) {
      // Only an error box changes the exit status; other boxes are printed with "warning: " and
      // the run goes on.
      if (R.Type == mtError) Failed = true;
      // Works on a copy, so that a message of several lines becomes one: "A\nB\n" is printed as "A
      // B".
      String Text = R.Text;
      for (char& C : Text)
        if (C == '\n') C = ' ';
      while (!Text.empty() && Text.back() == ' ') Text.pop_back();
      std::fprintf(stderr, "kivdesigner: %s%s\n", R.Type == mtError ? "" : "warning: ", Text.c_str());
      // Nobody is there to answer, so a question that offers No gets No, and any other box gets
      // OK.
      return R.Buttons.Contains(mbNo) ? mrNo : mrOk;
    };
  RegisterStandardPalette();
  // Problems from libraries and packages are collected, not fatal: the run continues with what did
  // load, and each kind of run reports them in its own way.
  std::vector<String> Problems = LoadStartLibraries(Program, Libraries);
  for (const String& P : LoadStartPackages(Program, Packages)) Problems.push_back(P);
  TDesignerWindow* W = nullptr;
  Application->CreateForm(W);
  W->RebuildPalette();
  if (Monkey) {
    for (const String& P : Problems) std::fprintf(stderr, "kivdesigner: %s\n", P.c_str());
    // The status is kept in a variable because the session and the packages must be closed down
    // before returning, while the run still needs the window.
    int Status = RunDesignerMonkey(W, MonkeyRun, Files);
    EndWindowSession();
    for (TDesignPackage* P : LoadedDesignPackages()) UnloadDesignPackage(P);
    return Status;
  }
  if (!Script.empty()) {
    // Played: what would be boxes goes to stderr, and the session ends with the script.
    for (const String& P : Problems) std::fprintf(stderr, "kivdesigner: %s\n", P.c_str());
    W->Show();
    // Lets the window handle its pending events before the first step of the script.
    Application->ProcessMessages();
    int Status = PlayScript(W, Script, Files);
    // The packages go after the window session, which took the modules and their components.
    EndWindowSession();
    for (TDesignPackage* P : LoadedDesignPackages()) UnloadDesignPackage(P);
    return Status;
  }
  // In a batch run the hook turns these into warning lines, so a problem here does not by itself
  // make the exit status 1.
  for (const String& P : Problems) MessageDlg(P, mtWarning, {mbOK});
  // Holds the modules that opened, in the order given. One that fails is left out and the rest are
  // still tried.
  std::vector<TFormDesigner*> Opened;
  for (const String& F : Files)
    if (TFormDesigner* D = W->OpenModule(F))
      Opened.push_back(D);
    else
      Failed = true;
  // The packages go after the window session, which took the modules and their components.
  auto End = [] {
    EndWindowSession();
    for (TDesignPackage* P : LoadedDesignPackages()) UnloadDesignPackage(P);
  };
  if (!Batch) {
    Application->Run();
    End();
    return 0;
  }
  // Starts after every file has been opened, so a module is saved or printed with the others
  // already loaded.
  for (TFormDesigner* D : Opened) {
    // No result is taken here: an error box shown during the save sets Failed through the hook.
    if (Save) W->SaveModule(D);
    if (Print) {
      // Handles pending events first, so that updates still queued reach the controls before their
      // text is read.
      Application->ProcessMessages();
      PrintModule(D);
    }
  }
  // Pushes the listing out before the modules and packages are torn down.
  std::fflush(stdout);
  End();
  return Failed ? 1 : 0;
}
