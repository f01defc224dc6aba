// The designer's own lines, beside those every program's script may hold (platform/ui/ScriptPlayer.h):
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
//   expect-saved ROOT yes|no     the module's changes are saved (or not)
//   expect-steps ROOT UNDO REDO  the module has so many steps to undo and to redo
// NAME in select, drag, size and band is a component of the current module.
#include "designer/Script.h"

#include <cstdio>

#include "platform/ui/ScriptPlayer.h"

namespace {
class TDesignerPlayer : public TScriptPlayer {
 public:
  TDesignerPlayer(TDesignerWindow* W, const std::vector<String>& Files)
      : TScriptPlayer("kivdesigner"), FWindow(W), FOpen(Files) {}

 protected:
  bool Begin() override {
    for (const String& F : FOpen)
      if (!FWindow->OpenModule(F)) {
        std::fprintf(stderr, "kivdesigner: cannot open %s\n", F.c_str());
        return false;
      }
    return true;
  }
  bool RunCommand(const TScriptLine& L) override {
    const std::vector<String>& Words = L.Words;
    const String& Cmd = Words[0];
    auto Need = [&](size_t N) { L.Need(N); };
    if (Cmd == "open") {
      Need(1);
      if (!FWindow->OpenModule(L.After(1))) throw EScriptError("cannot open " + L.After(1));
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
      M.Shift = ShiftOf(Words, 2);
      TCustomForm* F = Designer()->Module()->Form();
      Designer()->IsDesignMsg(F ? static_cast<TControl*>(F) : static_cast<TControl*>(FWindow), M);
    } else if (Cmd == "menu") {
      Need(2);
      TButton* Title = FWindow->Menu()->TitleButton(Words[1]);
      if (!Title) throw EScriptError("no menu " + Words[1]);
      Title->Click();
      String Entry = L.After(2);
      const TCommand* C = FWindow->Menu()->Find(Words[1], Entry);
      if (C && C->Enabled && !C->Enabled()) throw EScriptError(Entry + " cannot run now");
      if (!FWindow->Menu()->Choose(Entry)) throw EScriptError("no entry " + Entry + " in " + Words[1]);
    } else if (Cmd == "set") {
      Need(2);
      TObjectInspector::TRow* R = FWindow->Inspector()->FindRow(Words[1]);
      if (!R) throw EScriptError("no property " + Words[1]);
      FWindow->Inspector()->SetValue(R, L.After(2));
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
      return false;
    }
    return true;
  }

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
  std::vector<String> FOpen;
  TPoint FDown;
};
}  // namespace

void PlayLine(TDesignerWindow* Window, const String& Line) {
  TDesignerPlayer Player(Window, {});
  Player.RunLine(Line);
}

int PlayScript(TDesignerWindow* Window, const String& ScriptFile, const std::vector<String>& Files) {
  TDesignerPlayer Player(Window, Files);
  return Player.Play(ScriptFile);
}
