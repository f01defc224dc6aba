// A session played from a script file, so that tests and demonstrations drive a program as shipped:
// the script's lines run one after the other, each as the person's input would reach the program
// (keys and text to the control with the focus, clicks on named controls, menu entries), boxes
// answered as the script says and file dialogs given the files it names. A line may run while a
// modal form that an earlier line opened waits for input, as a person answers a dialog.
//
// The lines every program's script may hold (one command and its words a line, # starts a comment):
//   type TEXT                  TEXT typed into the control with the focus
//   key KEY [ctrl] [shift] [alt]
//                              a key pressed there (Return Tab Escape Backspace Delete Insert Home
//                              End PageUp PageDown Left Right Up Down Space F1..F24, a letter or digit)
//   click NAME [ITEM]          a click on the control (its middle); ITEM is a tree's node by its text
//   double-click NAME [ITEM]   (or one of its words), a grid's cell as COL ROW, or a point X Y of any
//                              other control
//   window FORM                the form's window comes to the front (a click on its title bar)
//   menu TITLE ENTRY           the active form's menu bar: its title clicked, then its entry (captions
//                              with or without their "(&X)" and "..."); an entry of a submenu is
//                              the submenu's caption, a space and the entry's
//   answer ok|yes|no|cancel    how boxes that ask are answered from now on (no, at first)
//   file PATH                  the next file dialog chooses PATH (a dialog with no file given is
//                              cancelled)
//   repeat N|all LINE          LINE run N times, or as long as it runs (at least once)
//   expect NAME TEXT           the control shows TEXT (an edit its text, a label or form its caption)
//   expect-cell GRID COL ROW TEXT
//                              the grid's cell shows TEXT
//   expect-shown NAME yes|no   the control is on the screen (or not)
//   expect-box TEXT            a box that the last line before the checks showed said TEXT (a
//                              part of it)
//   expect-focus NAME          the control has the focus
//   expect-enabled NAME yes|no the control or menu entry can be used (or not)
//   picture NAME FILE          the control as drawn now, written to FILE as a PNG
// NAME is a component of the active form, else of any form (FORM.NAME names one form's).
#pragma once

#include <deque>
#include <vector>

#include "platform/ui/Forms.h"

KIV_EXCEPTION(EScriptError, Exception);

// A line of a script: its words (the command first) and its text after them.
struct TScriptLine {
  String File;
  int Number = 0;
  std::vector<String> Words;
  String Text;  // the whole line, trimmed
  // The line after its first N words, as written (a path or caption with spaces).
  String After(size_t N) const;
  // EScriptError unless the command has at least N words after it.
  void Need(size_t N) const;
};

class TScriptPlayer {
 public:
  // Program is what the player's messages on stderr start with ("kivbooks").
  explicit TScriptPlayer(const String& Program) : FProgram(Program) {}
  virtual ~TScriptPlayer() = default;
  TScriptPlayer(const TScriptPlayer&) = delete;
  TScriptPlayer& operator=(const TScriptPlayer&) = delete;

  // Plays the script; answers the program's exit status: 0 when every line ran, 1 when one could
  // not (told on stderr as SCRIPT:LINE: why, and the play ends there) or the program ended before
  // the script, 2 when the script cannot be read. Each box shown is told on stderr.
  int Play(const String& ScriptFile);

  // One line run as Play runs it, but without its answers: boxes and file dialogs are as the
  // caller has them. Raises with what could not run; a blank or comment line does nothing.
  void RunLine(const String& Line);

  TModalResult Answer = mrNo;
  std::deque<String> Files;

  // The key code of a key's name in a script; EScriptError for a name it does not know.
  static uint16_t KeyCode(const String& Name);
  // The shift state of the words from First on ("ctrl", "shift", "alt"); EScriptError for others.
  static TShiftState ShiftOf(const std::vector<String>& Words, size_t First);

 protected:
  // A program's own commands, tried before the common ones: answers false for one it does not
  // have. Throws EScriptError when the line cannot run.
  virtual bool RunCommand(const TScriptLine& Line);
  // What the program does before the first line, its boxes and file dialogs answered as the
  // script's are: false ends the play with status 1 (the program tells why).
  virtual bool Begin() { return true; }
  // The form that takes input now: the modal one on top, else the active window's, else the main
  // form.
  static TCustomForm* ActiveForm();
  // The component NAME names (see above); EScriptError when none.
  static TComponent* Find(const String& Name);
  static TControl* FindControl(const String& Name);

  // Input as the toolkit hands it to the program.
  static void TypeText(const String& Text);
  static void PressKey(uint16_t Key, TShiftState Shift);
  static void Click(TControl* Control, int32_t X, int32_t Y, bool Double = false);

  const String& Program() const { return FProgram; }
  // The common lines (those above).
  void RunCommon(const TScriptLine& Line);

 private:
  void Run(const TScriptLine& Line);
  void ClickItem(const TScriptLine& Line, bool Double);
  void Pump();
  void Schedule();
  void Finish(int Status);
  int OpenModals() const;

  String FProgram;
  std::vector<TScriptLine> FLines;
  size_t FNext = 0;
  std::vector<int> FRunning;  // the modal forms open when each running line began
  std::vector<String> FBoxes;
  size_t FBoxesFrom = 0;
  struct TState* FState = nullptr;
  int FStatus = 0;
  bool FDone = false;
};
