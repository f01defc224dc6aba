// The designer's steps are script lines (designer/Script.h), so that what the monkey does is what
// a script can do; the rest of its input is the window layer's random input, on every part of the
// window. The boxes are real ones, answered by that input.
#include "designer/Monkey.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "designer/Script.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Monkey.h"

namespace {
namespace fs = std::filesystem;

// The menus' entries as a person finds them; 終了 is left out, as the run ends itself.
const std::pair<const char*, const char*> MenuEntries[] = {{"ファイル", "新規フォーム"},
                                                           {"ファイル", "新規データモジュール"},
                                                           {"ファイル", "開く..."},
                                                           {"ファイル", "保存"},
                                                           {"ファイル", "名前を付けて保存..."},
                                                           {"ファイル", "すべて保存"},
                                                           {"ファイル", "閉じる"},
                                                           {"編集", "元に戻す"},
                                                           {"編集", "やり直し"},
                                                           {"編集", "切り取り"},
                                                           {"編集", "コピー"},
                                                           {"編集", "貼り付け"},
                                                           {"編集", "削除"},
                                                           {"編集", "すべて選択"},
                                                           {"表示", "パレット"},
                                                           {"表示", "オブジェクトインスペクタ"},
                                                           {"表示", "構造"},
                                                           {"表示", "グリッドを表示"},
                                                           {"フォーム", "左端を揃える"},
                                                           {"フォーム", "右端を揃える"},
                                                           {"フォーム", "上端を揃える"},
                                                           {"フォーム", "下端を揃える"},
                                                           {"フォーム", "左右の中央を揃える"},
                                                           {"フォーム", "上下の中央を揃える"},
                                                           {"フォーム", "幅を揃える"},
                                                           {"フォーム", "高さを揃える"},
                                                           {"フォーム", "大きさを揃える"},
                                                           {"フォーム", "タブ順を選択の順に"},
                                                           {"フォーム", "グリッドに合わせる"},
                                                           {"フォーム", "グリッド 4 px"},
                                                           {"フォーム", "グリッド 16 px"},
                                                           {"フォーム", "プレビュー"}};

// Numbers that find the edges of what a property takes.
const char* const Numbers[] = {"0",          "1",           "-1",          "7",     "100",
                               "32767",      "32768",       "-32768",      "65536", "2147483647",
                               "2147483648", "-2147483649", "99999999999", "1e3",   "0x10",
                               "3.5",        "１２",        "True",        "False", "nil"};

// Holds the state of one run. RunDesignerMonkey hands its hooks to a single instance: Step plans
// and plays the designer's own events, Answer replies to the file dialogs those events bring up,
// and Keep copies what was written to the folder. The hooks hold this object by reference, so it
// must outlive the message loop.
class TRun {
 public:
  // The seed for Answers is derived from the run's seed but differs from it, so a dialog's draws
  // neither repeat the steps' stream nor move it on. A run stays repeatable from its one seed.
  TRun(TDesignerWindow* W, const TDesignerMonkey& Options)
      : Window(W), Options(Options), Answers(Options.Seed ^ 0x5DEECE66Dull) {}

  TDesignerWindow* Window;
  TDesignerMonkey Options;
  TMonkeyRandom Answers;  // the file dialogs' answers, a stream of their own
  std::ofstream Log;
  int Steps = 0, Refused = 0, Saves = 0;
  // Filled by Plan just before a line that opens a dialog, and emptied from the front by Answer.
  std::deque<String> Files;  // what the next file dialogs choose
  // By bare file name: modification time in nanoseconds, size and inode, as Keep last saw them.
  std::map<String, std::tuple<int64_t, int64_t, uint64_t>> Stamps;

  void Note(int N, const String& What) {
    // std::endl flushes each line, so the log still ends with the last thing begun if the program
    // dies in the middle of an event.
    if (Log) Log << N << ' ' << What << std::endl;
    if (What.rfind("box: ", 0) == 0) std::fprintf(stderr, "kivdesigner: event %d: %s\n", N, What.c_str());
  }

  // A file of the run's folder that changed since the last look is a save: a copy is kept.
  void Keep(int N) {
    // A folder that cannot be opened gives an end iterator and so no files. The walk does not go
    // into subfolders, and saves is no regular file, so the copies made below are never taken for
    // new saves.
    std::error_code E;
    for (const fs::directory_entry& F : fs::directory_iterator(Options.Dir.c_str(), E)) {
      if (!F.is_regular_file()) continue;
      struct stat S {};
      if (stat(F.path().c_str(), &S) != 0) continue;
      // Seconds are scaled to nanoseconds before the rest is added: 2 s and 5 ns give 2000000005.
      // Size and inode are compared too, so a file replaced by another one is noticed even when
      // the times agree.
      auto Stamp = std::tuple(int64_t(S.st_mtim.tv_sec) * 1000000000 + S.st_mtim.tv_nsec, int64_t(S.st_size),
                              uint64_t(S.st_ino));
      String Name = F.path().filename().string();
      auto It = Stamps.find(Name);
      if (It != Stamps.end() && It->second == Stamp) continue;
      // Recorded before the test below, so the look with N 0 leaves a stamp for each file already
      // there and only later changes count as saves.
      Stamps[Name] = Stamp;
      // A log kept in this folder changes with nearly each event and would otherwise be copied
      // each time.
      if (N == 0 || fs::path(Name).extension() == ".log") continue;  // what was there before the run
      ++Saves;
      char Prefix[16];
      // The event number goes in front, padded so that the copies sort in order of time:
      // Form1-3.txt found at event 42 becomes 0000042-Form1-3.txt. Later saves of the same file
      // get names of their own.
      std::snprintf(Prefix, sizeof Prefix, "%07d-", N);
      fs::copy_file(F.path(), fs::path(Options.Dir.c_str()) / "saves" / (Prefix + Name),
                    fs::copy_options::overwrite_existing, E);
      Note(N, "saved " + Name);
    }
  }

  std::vector<String> ModuleFiles() {
    std::vector<String> Out;
    std::error_code E;
    for (const fs::directory_entry& F : fs::directory_iterator(Options.Dir.c_str(), E))
      if (F.is_regular_file()) Out.push_back(F.path().string());
    // A directory is walked in no fixed order. Sorting makes the same draw choose the same file
    // when a seed is run again.
    std::sort(Out.begin(), Out.end());
    return Out;
  }

  // A name of a small pool, so that the folder stays small and a save now and then replaces a
  // file another module came from.
  String NewFile(TMonkeyRandom& R, const String& Root) {
    // Four of the six entries are .txt, which TDesignModule::Save writes as text; the other two
    // get the resource form. With Root Form1 a result may be Form1-3.txt in the run's folder.
    static const char* const Ext[] = {".txt", ".txt", ".txt", ".txt", ".dfm", ".kiv"};
    String Base = R.Chance(80) ? Root : String("Module");
    return (fs::path(Options.Dir.c_str()) /
            (Base + "-" + std::to_string(R.Between(1, 8)) + Ext[R.Below(uint32_t(std::size(Ext)))]))
        .string();
  }

  // A file dialog: what a step queued, else now and then cancelled, else a new file to save to or
  // one of the folder's to open.
  bool Answer(TOpenDialog& D) {
    // A queued name comes before any draw, so a planned save is neither cancelled nor given
    // another name, and Answers does not move on for it.
    if (!Files.empty()) {
      D.SetFileName(Files.front());
      Files.pop_front();
      return true;
    }
    if (Answers.Chance(20)) return false;
    if (D.Saving()) {
      // A dialog can come up with no module open, hence the fallback name.
      TFormDesigner* C = Window->Current();
      D.SetFileName(NewFile(Answers, C ? C->Root()->Name() : String("Module")));
    } else {
      std::vector<String> All = ModuleFiles();
      // Nothing to open counts as a cancelled dialog; it also keeps Below from being asked for an
      // index into an empty list.
      if (All.empty()) return false;
      D.SetFileName(All[Answers.Below(uint32_t(All.size()))]);
    }
    return true;
  }

  // The root's own components that are controls, in component order. Needs a current designer:
  // Window->Current() is used unchecked, and Plan calls this only when there is one.
  std::vector<TControl*> Controls() const {
    std::vector<TControl*> Out;
    TComponent* Root = Window->Current()->Root();
    for (int I = 0; I < Root->GetComponentCount(); ++I)
      if (auto* C = DynCast<TControl>(Root->ComponentAt(I))) Out.push_back(C);
    return Out;
  }

  // Chooses a text for an inspector row from one draw of ten. With a value list, 0 to 2 take a
  // listed value, 3 and 4 an edge number, 5 the present value with random text added, and 6 to 9
  // random text alone. Without a list, 0 to 2 fall through to the numbers; without an editor, 5
  // falls through to random text.
  String Value(TMonkeyRandom& R, TObjectInspector::TRow* Row) {
    std::vector<String> Listed;
    if (Row->Editor && Row->Editor->GetAttributes().Contains(paValueList))
      Row->Editor->GetValues([&](const String& S) { Listed.push_back(S); });
    uint32_t K = R.Below(10);
    if (K < 3 && !Listed.empty()) return Listed[R.Below(uint32_t(Listed.size()))];
    if (K < 5) return Numbers[R.Below(uint32_t(std::size(Numbers)))];
    if (K < 6 && Row->Editor) {
      String Now = Row->Editor->GetValue();
      return Now + R.Text(3);
    }
    return R.Text(16);
  }

  // One step of the designer's own, as a script line or two; false to leave the event to the
  // window layer's random input.
  bool Step(int N, TMonkeyRandom& R) {
    // Comes before the draw below, so the folder is looked at even for events left to the window
    // layer. What it finds was written by something earlier and is kept under this event's number.
    Keep(N);
    if (!R.Chance(55)) return false;
    std::vector<String> Lines;
    TFormDesigner* D = Window->Current();
    if (!D) {
      // With no module open, Plan has nothing to work on, so the step can only make a form or open
      // a file.
      Lines.push_back(R.Chance(50) ? "menu ファイル 新規フォーム" : "open " + Pick(R, ModuleFiles()));
    } else {
      Plan(R, D, Lines);
    }
    // Counted even when Plan gave no line, as with an empty palette; the event is still used up.
    ++Steps;
    for (const String& L : Lines) {
      // Noted before it is played, so a line that never returns is in the log.
      Note(N, "line " + L);
      try {
        PlayLine(Window, L);
      } catch (const Exception& E) {
        ++Refused;
        Note(N, "refused: " + E.Message());
        // The later lines build on the earlier ones, so the rest of the step is dropped. A step is
        // thus counted as refused once at most.
        break;
      }
    }
    return true;
  }

  // An empty list gives T(): null for a pointer, an empty string for a String. Callers that cannot
  // use that test for it or check the list first.
  template <class T>
  T Pick(TMonkeyRandom& R, const std::vector<T>& From) {
    return From.empty() ? T() : From[R.Below(uint32_t(From.size()))];
  }

  // Turns one draw of 100 into script lines; each branch's bound less the one before is its share,
  // so 65 to 84, twenty draws, set a property. A branch whose extra condition fails passes its
  // draw down to the next that fits: in a data module without controls, a K of 5 goes past
  // placing, selecting, dragging, sizing and the band, and ends as a key press.
  void Plan(TMonkeyRandom& R, TFormDesigner* D, std::vector<String>& Lines) {
    std::vector<TControl*> Cs = Controls();
    TCustomForm* Form = D->Module()->Form();
    auto Name = [&](TControl* C) { return C->Name(); };
    uint32_t K = R.Below(100);
    auto Delta = [&] { return IntToStr(R.Between(-60, 60)); };
    if (K < 14 && Form) {  // a component from the palette, on the form or into a container
      std::vector<TClass> Classes;
      for (const TPalettePage& P : GetPalettePages())
        for (const TPaletteItem& I : P.Items) Classes.push_back(I.Class);
      TClass C = Pick(R, Classes);
      if (!C) return;
      std::vector<TControl*> Boxes;
      for (TControl* B : Cs)
        if (DynCast<TWinControl>(B) && B->ControlStyle().Contains(csAcceptsControls)) Boxes.push_back(B);
      // About the form itself is the fallback, so In is never null here: this branch needs Form,
      // and Boxes is picked from only when it holds something.
      TControl* In = !Boxes.empty() && R.Chance(40) ? Pick(R, Boxes) : static_cast<TControl*>(Form);
      // The range goes 8 pixels past each edge, so some places fall just outside: a client width
      // of 300 gives -8 to 308. The max keeps the upper bound from falling below the lower one.
      int32_t X = R.Between(-8, std::max(0, In->ClientWidth() + 8)),
              Y = R.Between(-8, std::max(0, In->ClientHeight() + 8));
      // The container is named only when it is not the form, as in "place TButton Panel1 12 40"
      // against "place TButton 12 40".
      Lines.push_back("place " + C->ClassName + (In == Form ? String() : " " + In->Name()) + " " +
                      IntToStr(X) + " " + IntToStr(Y));
    } else if (K < 26 && !Cs.empty()) {
      String L = "select";
      // Each name is drawn on its own, so one control may be named twice in a line.
      for (int I = R.Between(1, 3); I > 0; --I) L += " " + Name(Pick(R, Cs));
      Lines.push_back(L);
    } else if (K < 36 && !Cs.empty()) {
      Lines.push_back("drag " + Name(Pick(R, Cs)) + " " + Delta() + " " + Delta());
    } else if (K < 44 && !Cs.empty()) {
      String C = Name(Pick(R, Cs));
      Lines.push_back("select " + C);
      Lines.push_back("size " + C + " " + Delta() + " " + Delta());
    } else if (K < 47 && Form) {
      Lines.push_back("band " + IntToStr(R.Between(0, Form->ClientWidth())) + " " +
                      IntToStr(R.Between(0, Form->ClientHeight())) + " " +
                      IntToStr(R.Between(0, Form->ClientWidth())) + " " +
                      IntToStr(R.Between(0, Form->ClientHeight())));
    } else if (K < 57) {
      static const char* const Keys[] = {"Delete",          "Escape", "Left",   "Right shift",  "Up ctrl",
                                         "Down ctrl shift", "Z ctrl", "Y ctrl", "Z ctrl shift", "C ctrl",
                                         "X ctrl",          "V ctrl", "A ctrl", "S ctrl",       "W ctrl",
                                         "R ctrl",          "F11",    "Return", "Tab"};
      Lines.push_back(String("key ") + Keys[R.Below(uint32_t(std::size(Keys)))]);
    } else if (K < 65) {
      auto [Title, Entry] = MenuEntries[R.Below(uint32_t(std::size(MenuEntries)))];
      Lines.push_back(String("menu ") + Title + " " + Entry);
    } else if (K < 85) {  // a value typed into the inspector
      TObjectInspector* I = Window->Inspector();
      if (I->RowCount() == 0) return;
      TObjectInspector::TRow* Row = I->Row(int(R.Below(uint32_t(I->RowCount()))));
      String V = Value(R, Row);
      // A script line is a single line, so line breaks in the value become spaces.
      for (char& C : V)
        if (C == '\n' || C == '\r') C = ' ';
      Lines.push_back("set " + Row->Path + " " + V);
    } else if (K < 91) {  // saved under a new name of the folder, or where it came from
      // A module with no file name has nowhere to be saved back to, so it always takes the dialog.
      // The name is queued first, for Answer to find when the menu line opens it.
      if (R.Chance(60) || D->Module()->FileName().empty()) {
        Files.push_back(NewFile(R, D->Root()->Name()));
        Lines.push_back("menu ファイル 名前を付けて保存...");
      } else {
        Lines.push_back("key S ctrl");
      }
    } else if (K < 94) {  // closed, and a file of the folder opened
      Lines.push_back("menu ファイル 閉じる");
      // The file is chosen while planning, before the close line above it is played, so a file
      // first written during that close is not among the choices.
      Lines.push_back("open " + Pick(R, ModuleFiles()));
    } else if (K < 96 && Window->ModuleCount() > 0) {
      Lines.push_back("show " +
                      Window->Module(int(R.Below(uint32_t(Window->ModuleCount()))))->Root()->Name());
    } else {
      // Several in a row, so that undo and redo go more than one step deep and cross each other.
      for (int I = R.Between(1, 4); I > 0; --I) Lines.push_back(R.Chance(60) ? "key Z ctrl" : "key Y ctrl");
    }
  }
};
}  // namespace

// Returns 1 when the saves folder or the log cannot be made, before any hook is set or the window
// shown; otherwise 0 once the run has ended, however many steps were refused.
int RunDesignerMonkey(TDesignerWindow* Window, const TDesignerMonkey& Options,
                      const std::vector<String>& Files) {
  TRun Run(Window, Options);
  std::error_code E;
  // Makes Options.Dir as well when it is missing; folders that already exist are no error.
  fs::create_directories(fs::path(Options.Dir.c_str()) / "saves", E);
  if (E) {
    std::fprintf(stderr, "kivdesigner: cannot make %s/saves: %s\n", Options.Dir.c_str(), E.message().c_str());
    return 1;
  }
  if (!Options.LogFile.empty()) {
    Run.Log.open(Options.LogFile, std::ios::trunc);
    if (!Run.Log) {
      std::fprintf(stderr, "kivdesigner: cannot write %s\n", Options.LogFile.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "kivdesigner: monkey seed %llu, %d events, saving in %s\n",
               static_cast<unsigned long long>(Options.Seed), Options.Events, Options.Dir.c_str());
  // Put back after the loop, as the new hook refers to Run, which is gone when this function
  // returns.
  TOpenDialog::TExecuteHook OldFiles = TOpenDialog::ExecuteHook;
  TOpenDialog::ExecuteHook = [&Run](TOpenDialog& D) { return Run.Answer(D); };
  // The run ends itself: until then the window does not close (終了 is among what is clicked).
  Window->OnCloseQuery = [](TObject*, bool& CanClose) {
    // Tied to the monkey still running, so the handler can stay on the window afterwards without
    // holding it open.
    if (MonkeyRunning()) CanClose = false;
  };
  Window->Show();
  Application->ProcessMessages();
  for (const String& F : Files) Window->OpenModule(F);
  // Must come after the given files are opened and before the first event: it takes the stamps
  // that later looks compare with.
  Run.Keep(0);
  TMonkeyOptions O;
  O.Seed = Options.Seed;
  O.Events = Options.Events;
  O.AvoidKeys = {{uint16_t('Q'), TShiftState{ssCtrl}}};
  O.OwnStep = [&Run](int N, TMonkeyRandom& R) { return Run.Step(N, R); };
  O.OnEvent = [&Run](int N, const String& What) { Run.Note(N, What); };
  O.OnDone = [&Run] {
    // Saves are otherwise found only at the next event, so the last event needs this extra look.
    // Adding 1 gives it the number that next event would have had, and keeps it from being 0,
    // which would copy nothing.
    Run.Keep(MonkeyEventsSent() + 1);
    Application->Terminate();
  };
  StartMonkey(O);
  // Handles messages until OnDone terminates the application; the figures printed below are final
  // only after that.
  Application->Run();
  TOpenDialog::ExecuteHook = OldFiles;
  std::fprintf(
      stderr,
      "kivdesigner: monkey seed %llu: %d events (%d steps of the designer's, %d refused), %d boxes, %d "
      "saves kept in %s/saves\n",
      static_cast<unsigned long long>(Options.Seed), MonkeyEventsSent(), Run.Steps, Run.Refused,
      MonkeyBoxesSeen(), Run.Saves, Options.Dir.c_str());
  return 0;
}
