// The player: timers of the event loop run the lines, so that a line that opens a modal form
// leaves its loop running and the next lines are the input that form gets. There is always one
// timer waiting (a new one each time: the toolkit does not run a timer again inside its own call).
#include "platform/ui/ScriptPlayer.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractScrollArea>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/UiInternal.h"

// Plays a text script against the running program. Play reads the lines, takes over message boxes
// and file dialogs and runs the event loop; Pump takes one line per timer call, and Run offers it
// to RunCommand and then to RunCommon, which sends events to widgets or checks what they show. A
// line that fails throws, and Pump prints its file and number and ends the run through Finish. A
// line that opens a modal form stays in FRunning while later lines run inside it.
struct TState {
  QEventLoop Loop;
};

namespace {
std::vector<String> Words(const String& Line) {
  std::vector<String> Out;
  std::istringstream In(Line);
  String W;
  while (In >> W) Out.push_back(W);
  return Out;
}

// Line breaks become blanks, so that a box's text takes one line of the log; the trim also removes
// the "\r" a script line may end with.
String OneLine(String Text) {
  for (char& C : Text)
    if (C == '\n' || C == '\r') C = ' ';
  return Trim(Text);
}

// A caption as a script may write it: without "&", a hot key's "(X)" and a trailing "...".
String BareCaption(const String& Caption) {
  // The dots go first, because the "(X)" is only at the end without them: "開く(O)..." becomes
  // "開く(O)" and then "開く".
  String S = StripHotKey(Caption);
  if (S.size() >= 3 && S.compare(S.size() - 3, 3, "...") == 0) S.resize(S.size() - 3);
  if (S.size() >= 3 && S[S.size() - 3] == '(' && S.back() == ')') S.resize(S.size() - 3);
  return Trim(S);
}
// Both sides are stripped, so a script may write the caption in full or bare.
bool SameCaption(const String& Caption, const String& Written) {
  return StripHotKey(Caption) == Written || BareCaption(Caption) == BareCaption(Written);
}

// Whether Word stands in Text between blanks or its ends.
bool HasWord(const String& Text, const String& Word) {
  // An empty word would be found everywhere, so it is turned away first.
  if (Word.empty()) return false;
  // A hit inside a longer word does not end the search: "ab" in "abc ab" fails at 0 and is found
  // at 4.
  for (size_t At = Text.find(Word); At != String::npos; At = Text.find(Word, At + 1)) {
    size_t End = At + Word.size();
    if ((At == 0 || Text[At - 1] == ' ') && (End == Text.size() || Text[End] == ' ')) return true;
  }
  return false;
}

// Null for no widget, for one that is not ours and for a control that is not a form, so callers
// can pass whatever the toolkit returns.
TCustomForm* FormOf(QWidget* W) {
  auto* Peer = W ? dynamic_cast<TWidgetPeer*>(W) : nullptr;
  return Peer ? DynCast<TCustomForm>(Peer->Control()) : nullptr;
}

// Never returns null: a control without a peer is a script error. The widget may still be hidden,
// which Click checks for itself.
QWidget* WidgetOf(const TControl* C) {
  TWidgetPeer* P = TUiImpl::PeerOf(C);
  if (!P) throw EScriptError(C->Name() + " is not shown");
  return P->Widget();
}

// activateWindow only asks the window system; setActiveWindow makes the toolkit count the window
// as active at once, which the search for the focused widget relies on.
void Activate(QWidget* Window) {
  if (QApplication::activeWindow() == Window) return;
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
}

// sendEvent returns once the event is handled. If the press opens a modal form, the release is
// sent only after that form has closed.
void SendKey(QWidget* W, int Key, Qt::KeyboardModifiers M, const QString& Text) {
  QKeyEvent Press(QEvent::KeyPress, Key, M, Text);
  QApplication::sendEvent(W, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, M, Text);
  QApplication::sendEvent(W, &Release);
}

// The script's answer to a box with these buttons: a box that only tells is confirmed, and one
// without the answer's button gets the nearest it has.
TModalResult AnswerOf(TMsgDlgButtons Buttons, TModalResult Answer) {
  // A box with neither Yes nor No only tells, so "no" to a lone OK gives mrOk. For Yes and No
  // without Cancel, "ok" becomes mrYes and "cancel" becomes mrNo.
  bool Asks = Buttons.Contains(mbYes) || Buttons.Contains(mbNo);
  if (!Asks) return Answer == mrCancel && Buttons.Contains(mbCancel) ? mrCancel : mrOk;
  if (Answer == mrOk) return mrYes;
  if (Answer == mrCancel && !Buttons.Contains(mbCancel)) return mrNo;
  return Answer;
}

// Held is what remains pressed after the event: the left button for a press, none for a release.
void SendMouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButtons Held) {
  QPointF Local(P);
  QMouseEvent E(Type, Local, W->mapToGlobal(Local), Qt::LeftButton, Held, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
}
}  // namespace

// The rest of the line after N words, with its inner blanks as written, which joining Words would
// lose: for "click Tree Cash  box", After(2) is "Cash  box". Each search begins where the last
// word ended, so a repeated word is found at its own place. It is empty when no words are left.
String TScriptLine::After(size_t N) const {
  size_t At = 0;
  for (size_t I = 0; I < N && I < Words.size(); ++I) At = Text.find(Words[I], At) + Words[I].size();
  return Trim(Text.substr(std::min(At, Text.size())));
}

// N counts the words after the command itself.
void TScriptLine::Need(size_t N) const {
  if (Words.size() < N + 1) throw EScriptError(Words[0] + " needs " + IntToStr(int(N)) + " words");
}

// Names are compared without regard to case. "F" alone is the letter, as a function key needs a
// number after it: "F12" gives VK_F1 + 11, and "F25" is an unknown key.
uint16_t TScriptPlayer::KeyCode(const String& Name) {
  static const std::pair<const char*, uint16_t> Named[] = {
      {"Left", VK_LEFT},     {"Right", VK_RIGHT},    {"Up", VK_UP},         {"Down", VK_DOWN},
      {"Delete", VK_DELETE}, {"Escape", VK_ESCAPE},  {"Return", VK_RETURN}, {"Enter", VK_RETURN},
      {"Tab", VK_TAB},       {"Backspace", VK_BACK}, {"Home", VK_HOME},     {"End", VK_END},
      {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},  {"Insert", VK_INSERT}, {"Space", VK_SPACE}};
  for (auto [N, K] : Named)
    if (SameText(Name, N)) return K;
  if (Name.size() > 1 && (Name[0] == 'F' || Name[0] == 'f')) {
    int32_t N = 0;
    if (TryStrToInt(Name.substr(1), N) && N >= 1 && N <= 24) return uint16_t(VK_F1 + N - 1);
  }
  if (Name.size() == 1 && std::isalnum(uint8_t(Name[0]))) return uint16_t(std::toupper(uint8_t(Name[0])));
  throw EScriptError("unknown key " + Name);
}

// Reads the words from First on, in whatever order; a misspelt one fails the line instead of
// sending the key without it.
TShiftState TScriptPlayer::ShiftOf(const std::vector<String>& Words, size_t First) {
  TShiftState S;
  for (size_t I = First; I < Words.size(); ++I) {
    if (SameText(Words[I], "ctrl"))
      S.Include(ssCtrl);
    else if (SameText(Words[I], "shift"))
      S.Include(ssShift);
    else if (SameText(Words[I], "alt"))
      S.Include(ssAlt);
    else
      throw EScriptError("unknown modifier " + Words[I]);
  }
  return S;
}

// Takes no command here. Run passes a line on to RunCommon when this answers false.
bool TScriptPlayer::RunCommand(const TScriptLine&) {
  return false;
}

// The form a person's input would reach. A modal form comes first, since it blocks the others; the
// main form and then any visible form stand in when no window is active.
TCustomForm* TScriptPlayer::ActiveForm() {
  if (TCustomForm* F = FormOf(QApplication::activeModalWidget()); F && F->Visible()) return F;
  if (TCustomForm* F = FormOf(QApplication::activeWindow()); F && F->Visible()) return F;
  if (TCustomForm* F = Application->MainForm(); F && F->Visible()) return F;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (TCustomForm* F = FormOf(W); F && F->Visible()) return F;
  return nullptr;
}

namespace {
// The program's forms: the application's (shown or not yet) and the other windows that are forms.
std::vector<TCustomForm*> Forms() {
  std::vector<TCustomForm*> Out;
  for (int I = 0; Application && I < Application->GetComponentCount(); ++I)
    if (auto* F = DynCast<TCustomForm>(Application->ComponentAt(I))) Out.push_back(F);
  // Adds forms the application does not own; the search in Out keeps one that it does from being
  // listed twice.
  for (QWidget* W : QApplication::topLevelWidgets())
    if (TCustomForm* F = FormOf(W); F && std::find(Out.begin(), Out.end(), F) == Out.end()) Out.push_back(F);
  return Out;
}
}  // namespace

// "Form.Control" looks only in forms of that name. A bare name is tried in the active form first,
// so that when two forms each have an "OK", the one in front wins. Throws rather than return null.
TComponent* TScriptPlayer::Find(const String& Name) {
  size_t Dot = Name.find('.');
  if (Dot != String::npos) {
    String FormName = Name.substr(0, Dot);
    for (TCustomForm* F : Forms())
      if (SameText(F->Name(), FormName))
        if (TComponent* C = F->FindComponent(Name.substr(Dot + 1))) return C;
    throw EScriptError("no control " + Name);
  }
  TCustomForm* Active = ActiveForm();
  if (Active) {
    if (SameText(Active->Name(), Name)) return Active;
    if (TComponent* C = Active->FindComponent(Name)) return C;
  }
  for (TCustomForm* F : Forms())
    if (F != Active) {
      if (SameText(F->Name(), Name)) return F;
      if (TComponent* C = F->FindComponent(Name)) return C;
    }
  throw EScriptError("no control " + Name);
}

// Find also gives components that are not controls, such as menu entries; they are refused here.
TControl* TScriptPlayer::FindControl(const String& Name) {
  auto* C = DynCast<TControl>(Find(Name));
  if (!C) throw EScriptError(Name + " is no control");
  return C;
}

namespace {
// Where typing goes: the focused widget of the window that takes input (made the active window, as
// the person would have it in front).
QWidget* KeyTarget(TCustomForm* Form) {
  if (!Form) throw EScriptError("no window is open");
  QWidget* Window = WidgetOf(Form);
  Activate(Window);
  QWidget* Focus = QApplication::focusWidget();
  // The focus may be nowhere or in another window. The window's own focusWidget is then the child
  // that would have it, and the window itself the last resort.
  if (!Focus || Focus->window() != Window) Focus = Window->focusWidget();
  return Focus ? Focus : Window;
}
}  // namespace

void TScriptPlayer::TypeText(const String& Text) {
  QWidget* W = KeyTarget(ActiveForm());
  // Each character goes as a press and a release: "a" is sent with the key of the letter A and the
  // text "a".
  for (QChar Ch : QStr(Text)) {
    // Characters beyond ASCII come as an input method delivers them: text without a key.
    int Key = Ch.unicode() >= 0x20 && Ch.unicode() < 0x7F ? int(QChar(Ch).toUpper().unicode()) : 0;
    SendKey(W, Key, Qt::NoModifier, QString(Ch));
    // A key may move the focus (into a grid's editor, a list that opens).
    W = KeyTarget(ActiveForm());
  }
}

// The text has to be filled in by hand, as KeyPressed raises KeyPress only for an event that
// carries some. Keys such as Delete or the arrows go without.
void TScriptPlayer::PressKey(uint16_t Key, TShiftState Shift) {
  QString Text;
  if (Key == VK_RETURN) Text = "\r";
  if (Key == VK_TAB) Text = "\t";
  if (Key == VK_SPACE) Text = " ";
  if (Key == VK_BACK) Text = "\b";
  if (Key == VK_ESCAPE) Text = QString(QChar(27));
  // With Ctrl or Alt held a letter types nothing and is sent as a key alone; otherwise Shift
  // decides between "A" and "a".
  if (((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) && !Shift.Contains(ssCtrl) &&
      !Shift.Contains(ssAlt))
    Text = Shift.Contains(ssShift) ? QString(QChar(Key)) : QString(QChar(Key)).toLower();
  SendKey(KeyTarget(ActiveForm()), TWidgetPeer::QtKeyOf(Key), TWidgetPeer::QtModifiersOf(Shift), Text);
}

// X and Y are in the control's own widget. Hidden and disabled controls are refused, as a person
// could not click them either.
void TScriptPlayer::Click(TControl* Control, int32_t X, int32_t Y, bool Double) {
  QWidget* W = WidgetOf(Control);
  if (!W->isVisible()) throw EScriptError(Control->Name() + " is not shown");
  if (!W->isEnabled()) throw EScriptError(Control->Name() + " is not enabled");
  Activate(W->window());
  QPoint P(X, Y);
  // A scroll area gets its mouse events on its viewport, so both the receiver and the point are
  // moved there.
  if (auto* Area = qobject_cast<QAbstractScrollArea*>(W)) {
    P = Area->viewport()->mapFrom(W, P);
    W = Area->viewport();
  }
  // The toolkit gives the focus on a click only for the screen's own events: given here as it would.
  QWidget* Focus = W;
  // Climbs to the nearest widget that takes the focus by click, and stops at the window.
  while (Focus && !(Focus->focusPolicy() & Qt::ClickFocus) && !Focus->isWindow())
    Focus = Focus->parentWidget();
  if (Focus && (Focus->focusPolicy() & Qt::ClickFocus)) Focus->setFocus(Qt::MouseFocusReason);
  SendMouse(W, QEvent::MouseButtonPress, P, Qt::LeftButton);
  SendMouse(W, QEvent::MouseButtonRelease, P, Qt::NoButton);
  // The same order as from a real mouse: press, release, double click, release.
  if (Double) {
    SendMouse(W, QEvent::MouseButtonDblClick, P, Qt::LeftButton);
    SendMouse(W, QEvent::MouseButtonRelease, P, Qt::NoButton);
  }
}

// Works out the point to click: the middle of the control, or of the grid cell, a place on the
// tree node's text, or the X and Y given.
void TScriptPlayer::ClickItem(const TScriptLine& L, bool Double) {
  L.Need(1);
  TControl* C = FindControl(L.Words[1]);
  int32_t X = C->Width() / 2, Y = C->Height() / 2;
  int32_t A = 0, B = 0;
  // True only for exactly two numbers after the control's name.
  bool Pair = L.Words.size() == 4 && TryStrToInt(L.Words[2], A) && TryStrToInt(L.Words[3], B);
  if (auto* Tree = DynCast<TCustomTreeView>(C); Tree && L.Words.size() > 2) {
    String Text = L.After(2);
    // The node of that text; else the first that has it as one of its words, so that a script
    // names an account whose node also shows its code and its balance by its name alone.
    TTreeNode* Node = nullptr;
    // The whole tree is searched for the exact text before words are tried, so that a node called
    // "Cash" wins over an earlier "101 Cash".
    for (TTreeNode* N = Tree->Items()->GetFirstNode(); N && !Node; N = N->GetNext())
      if (N->Text() == Text) Node = N;
    for (TTreeNode* N = Tree->Items()->GetFirstNode(); N && !Node; N = N->GetNext())
      if (HasWord(N->Text(), Text)) Node = N;
    if (!Node) throw EScriptError(L.Words[1] + " has no node " + Text);
    Node->MakeVisible();
    // The tree must take in the scrolling before the node's place is read.
    Application->ProcessMessages();
    TRect R = Node->DisplayRect();
    if (R.Right <= R.Left) throw EScriptError("the node " + Text + " is not shown");
    // On the text, past the indent and the expand mark.
    X = std::min(R.Left + 20, (R.Left + R.Right) / 2);
    Y = (R.Top + R.Bottom) / 2;
  } else if (auto* Grid = DynCast<TCustomGrid>(C); Grid && L.Words.size() > 2) {
    if (!Pair) throw EScriptError("a cell of " + L.Words[1] + " is COL ROW");
    if (A < 0 || A >= Grid->ColCount() || B < 0 || B >= Grid->RowCount())
      throw EScriptError(L.Words[1] + " has no cell " + L.After(2));
    // Scrolled into view as the person would scroll.
    if (B >= Grid->FixedRows() && (B < Grid->TopRow() || B >= Grid->TopRow() + Grid->VisibleRowCount()))
      Grid->SetTopRow(std::max(Grid->FixedRows(), B - Grid->VisibleRowCount() / 2));
    // The scrolling must take effect before the cell's place is read. With 10 rows in view, row 50
    // has made row 45 the top one. Columns are not scrolled, so a cell whose rectangle stays empty
    // ends in the error below.
    Application->ProcessMessages();
    TRect R = Grid->CellRect(A, B);
    if (R.Right <= R.Left) throw EScriptError("the cell " + L.After(2) + " is not shown");
    X = (R.Left + R.Right) / 2;
    Y = (R.Top + R.Bottom) / 2;
  } else if (L.Words.size() > 2) {
    if (!Pair) throw EScriptError("a point of " + L.Words[1] + " is X Y");
    X = A;
    Y = B;
  }
  Click(C, X, Y, Double);
}

// Carries out one built-in command. Returning means it was done or the check held; whatever goes
// wrong is thrown as EScriptError, which ends the script or, inside "repeat all", the repetition.
void TScriptPlayer::RunCommon(const TScriptLine& L) {
  const String& Cmd = L.Words[0];
  if (Cmd == "type") {
    L.Need(1);
    TypeText(L.After(1));
  } else if (Cmd == "key") {
    L.Need(1);
    PressKey(KeyCode(L.Words[1]), ShiftOf(L.Words, 2));
  } else if (Cmd == "click" || Cmd == "double-click") {
    ClickItem(L, Cmd == "double-click");
  } else if (Cmd == "window") {
    L.Need(1);
    auto* F = DynCast<TCustomForm>(Find(L.Words[1]));
    if (!F) throw EScriptError(L.Words[1] + " is no window");
    if (!F->Visible()) throw EScriptError(L.Words[1] + " is not shown");
    // A modal form blocks the other windows, so a script cannot bring one of them forward past it.
    if (TCustomForm* Modal = FormOf(QApplication::activeModalWidget()); Modal && Modal != F)
      throw EScriptError(Modal->Name() + " is open");
    Activate(WidgetOf(F));
  } else if (Cmd == "menu") {
    L.Need(2);
    TCustomForm* F = ActiveForm();
    TMainMenu* Menu = nullptr;
    // The first main menu among the form's components is the one used.
    for (int I = 0; F && !Menu && I < F->GetComponentCount(); ++I)
      Menu = DynCast<TMainMenu>(F->ComponentAt(I));
    if (!Menu) throw EScriptError("the window has no menu bar");
    const String Entry = L.After(2);
    for (int I = 0; I < Menu->Count(); ++I) {
      TMenuItem* Top = Menu->Items(I);
      if (!Top->Visible() || !SameCaption(Top->Caption(), L.Words[1])) continue;
      // Direct entries are tried before submenus, so a plain entry wins over a submenu reading the
      // same. Hidden entries are skipped, while a disabled one that matches is an error.
      for (int J = 0; J < Top->Count(); ++J) {
        TMenuItem* Item = Top->Items(J);
        if (!Item->Visible() || !SameCaption(Item->Caption(), Entry)) continue;
        if (!Top->Enabled() || !Item->Enabled()) throw EScriptError(Entry + " cannot run now");
        if (!Menu->ChooseItem(StripHotKey(Top->Caption()), StripHotKey(Item->Caption())))
          throw EScriptError(Entry + " cannot run now");
        return;
      }
      // An entry of a submenu: its caption, a space, the entry's ("最近使ったファイル 1 a.kiv").
      for (int J = 0; J < Top->Count(); ++J) {
        TMenuItem* Item = Top->Items(J);
        if (!Item->Visible() || Item->Count() == 0) continue;
        // What is left of the entry once the submenu's caption is taken off: "1 a.kiv" in the
        // example above. The caption is tried with and without its "(X)" and dots.
        String Rest;
        for (const String& Head : {StripHotKey(Item->Caption()), BareCaption(Item->Caption())})
          if (Rest.empty() && Entry.size() > Head.size() + 1 &&
              Entry.compare(0, Head.size() + 1, Head + " ") == 0)
            Rest = Entry.substr(Head.size() + 1);
        for (int K = 0; !Rest.empty() && K < Item->Count(); ++K) {
          TMenuItem* Sub = Item->Items(K);
          if (!Sub->Visible() || !SameCaption(Sub->Caption(), Rest)) continue;
          if (!Top->Enabled() || !Item->Enabled() || !Sub->Enabled())
            throw EScriptError(Entry + " cannot run now");
          CallGuarded(Sub, [Sub] { Sub->Click(); });
          return;
        }
      }
      throw EScriptError("no entry " + Entry + " in " + L.Words[1]);
    }
    throw EScriptError("no menu " + L.Words[1]);
  } else if (Cmd == "answer") {
    L.Need(1);
    static const std::pair<const char*, TModalResult> Answers[] = {
        {"ok", mrOk}, {"yes", mrYes}, {"no", mrNo}, {"cancel", mrCancel}};
    for (auto [N, R] : Answers)
      if (SameText(L.Words[1], N)) {
        // Stays in force for all later boxes until another answer line changes it.
        Answer = R;
        return;
      }
    throw EScriptError("unknown answer " + L.Words[1]);
  } else if (Cmd == "file") {
    L.Need(1);
    // Queued: each file dialog that opens takes the oldest name.
    Files.push_back(L.After(1));
  } else if (Cmd == "repeat") {
    L.Need(2);
    int32_t Times = 0;
    bool All = SameText(L.Words[1], "all");
    if (!All && (!TryStrToInt(L.Words[1], Times) || Times < 0))
      throw EScriptError("repeat needs a count or all, not " + L.Words[1]);
    // A copy without "repeat" and the count, so that the inner command finds its words where it
    // expects them: "repeat 3 key Down" runs as "key Down".
    TScriptLine Inner = L;
    Inner.Words.erase(Inner.Words.begin(), Inner.Words.begin() + 2);
    Inner.Text = L.After(2);
    // Without an end it stops as a line that runs for ever would: told.
    constexpr int32_t Most = 100000;
    for (int32_t I = 0; All ? I < Most : I < Times; ++I) {
      // With "all" the first run must succeed, as a command that fails at once is an error and not
      // an end. From the second on, a script error is the normal way to stop; other exceptions
      // still go through.
      if (!All || I == 0) {
        Run(Inner);
      } else {
        try {
          Run(Inner);
        } catch (const EScriptError&) {
          return;
        }
      }
      // Lets each run take effect before the next one.
      Application->ProcessMessages();
    }
    if (All) throw EScriptError(Inner.Text + " still runs after " + IntToStr(Most) + " times");
  } else if (Cmd == "expect") {
    // The text wanted may be left out: After(2) is then empty and the control must show nothing.
    L.Need(1);
    TControl* C = FindControl(L.Words[1]);
    String Want = L.After(2);
    if (C->GetText() != Want) throw EScriptError(L.Words[1] + " shows " + C->GetText());
  } else if (Cmd == "expect-cell") {
    L.Need(3);
    auto* Grid = DynCast<TCustomGrid>(FindControl(L.Words[1]));
    int32_t A = 0, B = 0;
    if (!Grid) throw EScriptError(L.Words[1] + " is no grid");
    if (!TryStrToInt(L.Words[2], A) || !TryStrToInt(L.Words[3], B) || A < 0 || B < 0 ||
        A >= Grid->ColCount() || B >= Grid->RowCount())
      throw EScriptError(L.Words[1] + " has no cell " + L.Words[2] + " " + L.Words[3]);
    if (Grid->CellText(A, B) != L.After(4)) throw EScriptError(L.Words[1] + " shows " + Grid->CellText(A, B));
  } else if (Cmd == "expect-shown") {
    L.Need(2);
    TControl* C = FindControl(L.Words[1]);
    bool Want = SameText(L.Words[2], "yes");
    if (!Want && !SameText(L.Words[2], "no")) throw EScriptError("expect-shown takes yes or no");
    TWidgetPeer* P = TUiImpl::PeerOf(C);
    // A control without a peer counts as not shown and raises no error here. isVisible is also
    // false when a parent is hidden.
    bool Shown = P && P->Widget()->isVisible();
    if (Shown != Want) throw EScriptError(L.Words[1] + (Shown ? " is shown" : " is not shown"));
  } else if (Cmd == "expect-enabled") {
    L.Need(2);
    // Find and not FindControl, so that a menu entry can be checked by its name too.
    TComponent* C = Find(L.Words[1]);
    bool Want = SameText(L.Words[2], "yes");
    if (!Want && !SameText(L.Words[2], "no")) throw EScriptError("expect-enabled takes yes or no");
    bool Enabled = false;
    if (auto* Item = DynCast<TMenuItem>(C))
      Enabled = Item->Enabled();
    else if (auto* Ctl = DynCast<TControl>(C))
      Enabled = Ctl->Enabled();
    else
      throw EScriptError(L.Words[1] + " is no control or menu entry");
    if (Enabled != Want) throw EScriptError(L.Words[1] + (Enabled ? " is enabled" : " is not enabled"));
  } else if (Cmd == "picture") {
    L.Need(2);
    TControl* C = FindControl(L.Words[1]);
    // Changes still waiting in the event queue get into the picture this way.
    Application->ProcessMessages();
    if (!WidgetOf(C)->grab().save(QStr(L.After(2)), "PNG"))
      throw EScriptError("cannot write the picture " + L.After(2));
  } else if (Cmd == "expect-box") {
    L.Need(1);
    // FBoxesFrom marks where the boxes of the last line that was no check begin. It is enough that
    // one of them contains the text; the error quotes the newest.
    if (FBoxesFrom >= FBoxes.size()) throw EScriptError("no box was shown");
    bool Said = false;
    for (size_t I = FBoxesFrom; I < FBoxes.size(); ++I) Said |= FBoxes[I].find(L.After(1)) != String::npos;
    if (!Said) throw EScriptError("the box said " + FBoxes.back());
  } else if (Cmd == "expect-focus") {
    L.Need(1);
    auto* C = DynCast<TWinControl>(FindControl(L.Words[1]));
    TWidgetPeer* P = C ? TUiImpl::PeerOf(C) : nullptr;
    QWidget* Focus = KeyTarget(ActiveForm());
    // The focus may also be on a widget inside the control, as when a grid's editor is open.
    if (!P || !Focus || (Focus != P->Widget() && !P->Widget()->isAncestorOf(Focus))) {
      auto* Peer = dynamic_cast<TWidgetPeer*>(Focus);
      throw EScriptError(L.Words[1] + " has not the focus" +
                         (Peer && Peer->Control() ? ", " + Peer->Control()->Name() + " has" : String()));
    }
  } else {
    throw EScriptError("unknown command " + Cmd);
  }
}

// The line must have at least one word. The boxes are marked before the command runs, so that
// those it raises are counted, and "repeat" comes through here again for its inner line.
void TScriptPlayer::Run(const TScriptLine& Line) {
  // The boxes a check looks at are those of the last line that was not one.
  if (Line.Words[0].rfind("expect", 0) != 0) FBoxesFrom = FBoxes.size();
  if (!RunCommand(Line)) RunCommon(Line);
}

// For a line from code and not from a file: it runs at once, and its errors go to the caller.
void TScriptPlayer::RunLine(const String& Line) {
  String Bare = OneLine(Line);
  if (Bare.empty() || Bare[0] == '#') return;
  Run(TScriptLine{String(), 0, Words(Bare), Bare});
}

// Counts the modal forms still waiting for a result; one whose result is set is already closing.
int TScriptPlayer::OpenModals() const {
  int N = 0;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (TCustomForm* F = FormOf(W); F && F->Modal() && F->ModalResult() == mrNone) ++N;
  return N;
}

// The loop is the timer's context, so a timer still waiting when Play ends is dropped with it.
// Call only while FState is set.
void TScriptPlayer::Schedule() {
  QTimer::singleShot(0, &FState->Loop, [this] { Pump(); });
}

void TScriptPlayer::Pump() {
  if (FDone) return;
  // Comes before the line is run, so that a timer is waiting when the line enters a modal form's
  // loop.
  Schedule();
  // A line still at work runs the events; the next runs only when it waits in a modal form it opened.
  if (!FRunning.empty() && OpenModals() <= FRunning.back()) return;
  // The program quitting is a success only when no line was left to run.
  if (Application->Terminated()) {
    if (FNext < FLines.size()) {
      const TScriptLine& L = FLines[FNext];
      std::fprintf(stderr, "%s:%d: the program has ended\n", L.File.c_str(), L.Number);
      return Finish(1);
    }
    return Finish(0);
  }
  // A modal form still waiting after the last line is a failure, as nothing more will answer it.
  if (FNext == FLines.size()) {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (TCustomForm* F = FormOf(W); F && F->Modal() && F->ModalResult() == mrNone) {
        std::fprintf(stderr, "%s: the script ended with %s still open\n",
                     FLines.empty() ? "" : FLines.back().File.c_str(), F->Name().c_str());
        return Finish(1);
      }
    return Finish(0);
  }
  // FNext moves on before the line runs, since a nested call may take the next one meanwhile. L
  // stays valid because FLines does not grow during the run.
  const TScriptLine& L = FLines[FNext++];
  // Remembers how many modal forms were open at the start. A line that began with 0 holds the
  // others back while the count is 0; once it has opened a form, 1 > 0 lets the next line run
  // inside it.
  FRunning.push_back(OpenModals());
  try {
    Run(L);
    // Within the try and before the pop, so that the line counts as running until its effects have
    // settled.
    Application->ProcessMessages();
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s:%d: %s\n", L.File.c_str(), L.Number, E.Message().c_str());
    Finish(1);
  }
  FRunning.pop_back();
}

// The first call decides the status; later ones do nothing.
void TScriptPlayer::Finish(int Status) {
  if (FDone) return;
  FDone = true;
  FStatus = Status;
  // The forms still waiting for input are cancelled, so that the lines waiting in them return.
  for (QWidget* W : QApplication::topLevelWidgets())
    if (TCustomForm* F = FormOf(W); F && F->Modal()) F->SetModalResult(mrCancel);
  FState->Loop.quit();
}

// Returns 0 when the script passed, 1 when it failed and 2 when it cannot be read.
int TScriptPlayer::Play(const String& ScriptFile) {
  std::ifstream In(ScriptFile);
  if (!In) {
    std::fprintf(stderr, "%s: cannot read %s\n", FProgram.c_str(), ScriptFile.c_str());
    return 2;
  }
  String Text;
  // N counts blank and comment lines too, so that the numbers in messages match the file.
  for (int N = 1; std::getline(In, Text); ++N) {
    String Bare = OneLine(Text);
    if (Bare.empty() || Bare[0] == '#') continue;
    FLines.push_back(TScriptLine{ScriptFile, N, Words(Bare), Bare});
  }
  TMessageBoxHook OldBoxes = MessageBoxHook;
  TOpenDialog::TExecuteHook OldFiles = TOpenDialog::ExecuteHook;
  // For the length of the run boxes are logged, kept for expect-box and answered at once, without
  // being shown.
  MessageBoxHook = [this](const TMessageBoxRequest& R) {
    String Said = OneLine(R.Text);
    std::fprintf(stderr, "%s: box: %s\n", FProgram.c_str(), Said.c_str());
    FBoxes.push_back(Said);
    return AnswerOf(R.Buttons, Answer);
  };
  TOpenDialog::ExecuteHook = [this](TOpenDialog& D) {
    // A dialog the script gave no file for is cancelled, so that the run does not wait for a
    // person.
    if (Files.empty()) {
      std::fprintf(stderr, "%s: file dialog: no file given, cancelled\n", FProgram.c_str());
      return false;
    }
    D.SetFileName(Files.front());
    Files.pop_front();
    return true;
  };
  TState State;
  // Points at a local, so it must be cleared again before this method returns.
  FState = &State;
  // When Begin refuses, no line runs, but the code below still puts the hooks back.
  if (!Begin()) {
    FDone = true;
    FStatus = 1;
  }
  if (!FDone) {
    Schedule();
    State.Loop.exec();
  }
  // Ended without the player: the program quit its event loops (its main window closed).
  if (!FDone) {
    if (FNext < FLines.size() || !FRunning.empty()) {
      // Names the next line due, or the last one when all have been taken and one is still at
      // work.
      const TScriptLine& L = FLines[std::min(FNext, FLines.size() - 1)];
      std::fprintf(stderr, "%s:%d: the program has ended\n", L.File.c_str(), L.Number);
      FStatus = 1;
    }
    FDone = true;
  }
  FState = nullptr;
  MessageBoxHook = OldBoxes;
  TOpenDialog::ExecuteHook = OldFiles;
  return FStatus;
}
