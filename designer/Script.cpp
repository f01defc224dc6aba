// The lines a script may hold (one command and its words a line, # starts a comment):
//   open FILE                    opens a module (as File > Open)
//   show ROOT                    the module of that root becomes the current one (its tab)
//   select NAME...               a click on the first, Ctrl and a click on each other
//   drag NAME DX DY              the control pressed, moved by DX, DY, released
//   size NAME DX DY              its bottom right handle dragged by DX, DY
//   place CLASS [IN] X Y         the class's palette page opened, its button clicked, then a click at
//                                X, Y of the form (or of the container IN), in its client pixels
//   band [IN] X1 Y1 X2 Y2        a rubber band over the form (or the aligned container IN), in
//                                its client pixels
//   key KEY [ctrl] [shift]       a key on the designed form (Left Right Up Down Delete Escape F1..
//                                F12, a letter or a digit)
//   menu TITLE ENTRY             the menu's title clicked, then its entry
//   set PATH VALUE...            the inspector's row of PATH typed and confirmed with Enter
//   answer ok|yes|no|cancel      how boxes are answered from now on (no, at first)
//   file PATH                    the next file dialog chooses PATH
//   expect-saved ROOT yes|no     the module's changes are saved (or not)
//   expect-steps ROOT UNDO REDO  the module has so many steps to undo and to redo
#include "designer/Script.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/ui/Dialogs.h"

namespace {
KIV_EXCEPTION(EScriptError, Exception);

std::vector<String> Words(const String& Line) {
  std::vector<String> Out;
  std::istringstream In(Line);
  String W;
  while (In >> W) Out.push_back(W);
  return Out;
}

uint16_t KeyCode(const String& Name) {
  static const std::pair<const char*, uint16_t> Named[] = {
      {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Up", VK_UP},         {"Down", VK_DOWN},
      {"Delete", VK_DELETE}, {"Escape", VK_ESCAPE}, {"Return", VK_RETURN}, {"Tab", VK_TAB}};
  for (auto [N, K] : Named)
    if (SameText(Name, N)) return K;
  if (Name.size() > 1 && (Name[0] == 'F' || Name[0] == 'f') && std::isdigit(uint8_t(Name[1]))) {
    int N = StrToInt(Name.substr(1));
    if (N >= 1 && N <= 24) return uint16_t(VK_F1 + N - 1);
  }
  if (Name.size() == 1 && std::isalnum(uint8_t(Name[0]))) return uint16_t(std::toupper(uint8_t(Name[0])));
  throw EScriptError("unknown key " + Name);
}

class TPlayer {
 public:
  explicit TPlayer(TDesignerWindow* W) : FWindow(W) {}

  void Run(const std::vector<String>& Words, const String& Rest) {
    const String& Cmd = Words[0];
    auto Need = [&](size_t N) {
      if (Words.size() < N + 1) throw EScriptError(Cmd + " needs " + IntToStr(int(N)) + " words");
    };
    if (Cmd == "open") {
      Need(1);
      if (!FWindow->OpenModule(Rest)) throw EScriptError("cannot open " + Rest);
    } else if (Cmd == "show") {
      Need(1);
      TFormDesigner* D = FWindow->FindModule(Words[1]);
      if (!D) throw EScriptError("no module " + Words[1]);
      FWindow->ShowModule(D);
    } else if (Cmd == "select") {
      Need(1);
      for (size_t I = 1; I < Words.size(); ++I) {
        TControl* C = Control(Words[I]);
        TShiftState S;
        if (I > 1) S.Include(ssCtrl);
        Mouse(C, dmMouseDown, 2, 2, S);
        Mouse(C, dmMouseUp, 2, 2, S, true);
      }
    } else if (Cmd == "drag" || Cmd == "size") {
      Need(3);
      TControl* C = Control(Words[1]);
      int32_t DX = StrToInt(Words[2]), DY = StrToInt(Words[3]);
      TControl* At = C;
      int32_t X = 3, Y = 3;
      if (Cmd == "size") {
        X = Y = 1;
        At = nullptr;
        for (const auto& H : Designer()->Handles())
          if (H.Control == C && H.DX == 1 && H.DY == 1) At = H.Mark;
        if (!At) throw EScriptError(Words[1] + " shows no handles");
      }
      Mouse(At, dmMouseDown, X, Y, {});
      // The steps a hand makes: each move is one step of the same drag.
      for (int K = 1; K <= 4; ++K) Mouse(At, dmMouseMove, X + DX * K / 4, Y + DY * K / 4, {}, true);
      Mouse(At, dmMouseUp, X + DX, Y + DY, {}, true);
    } else if (Cmd == "place") {
      Need(3);
      TClass Class = nullptr;
      for (const TPalettePage& P : GetPalettePages())
        for (const TPaletteItem& I : P.Items)
          if (!Class && SameText(I.Class->ClassName, Words[1])) {
            Class = I.Class;
            FWindow->ShowPalettePage(P.Name);
          }
      TPaletteButton* B = Class ? FWindow->PaletteButton(Class->ClassName) : nullptr;
      if (!B) throw EScriptError("no palette item " + Words[1]);
      TControl* F = Designer()->Module()->Form();
      size_t At = 2;
      if (Words.size() > 4) F = Control(Words[At++]);
      if (!F) throw EScriptError("the module has no form");
      FWindow->PickPaletteItem(B);
      int32_t X = StrToInt(Words[At]), Y = StrToInt(Words[At + 1]);
      Mouse(F, dmMouseDown, X, Y, {});
      Mouse(F, dmMouseUp, X, Y, {}, true);
    } else if (Cmd == "band") {
      Need(4);
      TControl* F = Designer()->Module()->Form();
      size_t At = 1;
      if (Words.size() > 5) F = Control(Words[At++]);
      if (!F) throw EScriptError("the module has no form");
      int32_t X1 = StrToInt(Words[At]), Y1 = StrToInt(Words[At + 1]);
      int32_t X2 = StrToInt(Words[At + 2]), Y2 = StrToInt(Words[At + 3]);
      Mouse(F, dmMouseDown, X1, Y1, {});
      Mouse(F, dmMouseMove, X2, Y2, {}, true);
      Mouse(F, dmMouseUp, X2, Y2, {}, true);
    } else if (Cmd == "key") {
      Need(1);
      TDesignMessage M;
      M.Kind = dmKeyDown;
      M.Key = KeyCode(Words[1]);
      for (size_t I = 2; I < Words.size(); ++I) {
        if (SameText(Words[I], "ctrl")) M.Shift.Include(ssCtrl);
        if (SameText(Words[I], "shift")) M.Shift.Include(ssShift);
      }
      TCustomForm* F = Designer()->Module()->Form();
      Designer()->IsDesignMsg(F ? static_cast<TControl*>(F) : static_cast<TControl*>(FWindow), M);
    } else if (Cmd == "menu") {
      Need(2);
      TButton* Title = FWindow->Menu()->TitleButton(Words[1]);
      if (!Title) throw EScriptError("no menu " + Words[1]);
      Title->Click();
      String Entry = Trim(Rest.substr(Rest.find(Words[1]) + Words[1].size()));
      const TCommand* C = FWindow->Menu()->Find(Words[1], Entry);
      if (C && C->Enabled && !C->Enabled()) throw EScriptError(Entry + " cannot run now");
      if (!FWindow->Menu()->Choose(Entry)) throw EScriptError("no entry " + Entry + " in " + Words[1]);
    } else if (Cmd == "set") {
      Need(2);
      TObjectInspector::TRow* R = FWindow->Inspector()->FindRow(Words[1]);
      if (!R) throw EScriptError("no property " + Words[1]);
      FWindow->Inspector()->SetValue(R, Trim(Rest.substr(Rest.find(Words[1]) + Words[1].size())));
    } else if (Cmd == "answer") {
      Need(1);
      static const std::pair<const char*, TModalResult> Answers[] = {
          {"ok", mrOk}, {"yes", mrYes}, {"no", mrNo}, {"cancel", mrCancel}};
      bool Known = false;
      for (auto [N, R] : Answers)
        if (SameText(Words[1], N)) {
          Answer = R;
          Known = true;
        }
      if (!Known) throw EScriptError("unknown answer " + Words[1]);
    } else if (Cmd == "file") {
      Need(1);
      Files.push_back(Rest);
    } else if (Cmd == "expect-saved") {
      Need(2);
      TFormDesigner* D = FWindow->FindModule(Words[1]);
      if (!D) throw EScriptError("no module " + Words[1]);
      bool Want = SameText(Words[2], "yes");
      if (D->Module()->Modified() == Want)
        throw EScriptError(Words[1] + (Want ? " is not saved" : " is saved"));
    } else if (Cmd == "expect-steps") {
      Need(3);
      TFormDesigner* D = FWindow->FindModule(Words[1]);
      if (!D) throw EScriptError("no module " + Words[1]);
      const TUndoStack& S = D->Module()->Steps();
      if (int(S.UndoCount()) != StrToInt(Words[2]) || int(S.RedoCount()) != StrToInt(Words[3]))
        throw EScriptError(Words[1] + " has " + IntToStr(int(S.UndoCount())) + " steps to undo and " +
                           IntToStr(int(S.RedoCount())) + " to redo");
    } else {
      throw EScriptError("unknown command " + Cmd);
    }
  }

  TModalResult Answer = mrNo;
  std::deque<String> Files;

 private:
  TFormDesigner* Designer() const {
    if (!FWindow->Current()) throw EScriptError("no module is open");
    return FWindow->Current();
  }
  TControl* Control(const String& Name) const {
    auto* C = DynCast<TControl>(Designer()->Root()->FindComponent(Name));
    if (!C) throw EScriptError("no control " + Name);
    return C;
  }
  // What the window layer hands the designer for input on Sender at X, Y. A control that moves
  // while it is dragged keeps the place of the mouse on it, as the pointer's travel is measured on
  // the screen: the point is taken on the screen where the drag began.
  void Mouse(TControl* Sender, TDesignMessageKind Kind, int32_t X, int32_t Y, TShiftState Shift,
             bool Tracking = false) {
    if (!Tracking) FDown = Sender->ClientToScreen(TPoint{0, 0});
    TPoint P{X, Y};
    if (Tracking) {
      TPoint Now = Sender->ClientToScreen(TPoint{0, 0});
      P = TPoint{X + FDown.X - Now.X, Y + FDown.Y - Now.Y};
    }
    TDesignMessage M;
    M.Kind = Kind;
    M.Button = mbLeft;
    M.Shift = Shift;
    M.X = P.X;
    M.Y = P.Y;
    Designer()->IsDesignMsg(Sender, M);
    Application->ProcessMessages();
  }
  TDesignerWindow* FWindow;
  TPoint FDown;
};
}  // namespace

void PlayLine(TDesignerWindow* Window, const String& Line) {
  String Bare = Trim(Line);
  if (Bare.empty() || Bare[0] == '#') return;
  std::vector<String> W = Words(Bare);
  TPlayer Player(Window);
  Player.Run(W, Trim(Bare.substr(W[0].size())));
}

int PlayScript(TDesignerWindow* Window, const String& ScriptFile, const std::vector<String>& Files) {
  std::ifstream In(ScriptFile);
  if (!In) {
    std::fprintf(stderr, "kivdesigner: cannot read %s\n", ScriptFile.c_str());
    return 2;
  }
  TPlayer Player(Window);
  TMessageBoxHook OldBoxes = MessageBoxHook;
  TOpenDialog::TExecuteHook OldFiles = TOpenDialog::ExecuteHook;
  MessageBoxHook = [&](const TMessageBoxRequest& R) {
    std::fprintf(stderr, "kivdesigner: box: %s\n", R.Text.c_str());
    if (R.Buttons.Contains(mbOK) && !R.Buttons.Contains(mbYes)) return mrOk;
    return Player.Answer;
  };
  TOpenDialog::ExecuteHook = [&](TOpenDialog& D) {
    if (Player.Files.empty()) return false;
    D.SetFileName(Player.Files.front());
    Player.Files.pop_front();
    return true;
  };
  int Status = 0;
  for (const String& F : Files)
    if (!Window->OpenModule(F)) {
      std::fprintf(stderr, "kivdesigner: cannot open %s\n", F.c_str());
      Status = 1;
    }
  String Line;
  for (int N = 1; Status == 0 && std::getline(In, Line); ++N) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    String Bare = Trim(Line);
    if (Bare.empty() || Bare[0] == '#') continue;
    std::vector<String> W = Words(Bare);
    String Rest = Trim(Bare.substr(W[0].size()));
    try {
      Player.Run(W, Rest);
      Application->ProcessMessages();
    } catch (const Exception& E) {
      std::fprintf(stderr, "%s:%d: %s\n", ScriptFile.c_str(), N, E.Message().c_str());
      Status = 1;
      break;
    }
  }
  MessageBoxHook = OldBoxes;
  TOpenDialog::ExecuteHook = OldFiles;
  return Status;
}
