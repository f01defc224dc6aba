// The random input goes in where the display's own input goes in (the toolkit's window system
// entry points, the ones its test library uses), so that modality, mouse grabs, popups, focus and
// shortcuts act on it as on a person's.
#include "platform/ui/Monkey.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/ui/UiInternal.h"

// The toolkit's own entry points for input as the window system gives it (exported by its GUI
// library, declared where its test library uses them).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* Window, const QPointF& Local, const QPointF& Global,
                                      Qt::MouseButtons State, Qt::MouseButton Button, QEvent::Type Type,
                                      Qt::KeyboardModifiers Mods, int Timestamp);
Q_GUI_EXPORT bool qt_handleKeyEvent(QWindow* Window, QEvent::Type Type, int Key, Qt::KeyboardModifiers Mods,
                                    const QString& Text, bool AutoRepeat, ushort Count);

uint64_t TMonkeyRandom::Next() {
  // splitmix64: every seed, 0 included, gives a full-period stream.
  uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

String TMonkeyRandom::Text(int32_t Length) {
  // Pools a person types from, the awkward ones included: each a range of code points.
  static const std::pair<char32_t, char32_t> Pools[] = {
      {U'a', U'z'},       {U'A', U'Z'},     {U'0', U'9'},     {U' ', U'/'},   {U'ぁ', U'ゖ'},
      {U'ァ', U'ヺ'},     {U'一', U'龥'},   {U'ｦ', U'ﾟ'},     {U'０', U'９'}, {U'、', U'〜'},
      {0x01, 0x1F},       {0x7F, 0x7F},     {0x80, 0x9F},     {0x300, 0x36F}, {0x1F600, 0x1F64F},
      {0x20000, 0x2A6DF}, {0x200B, 0x200F}, {0xFEFF, 0xFEFF}, {U'\'', U'\''}, {U'#', U'#'}};
  String Out;
  int32_t N = Between(1, std::max<int32_t>(1, Length));
  for (int32_t I = 0; I < N; ++I) {
    // The plain pools most of the time, the awkward ones now and then.
    uint32_t P = Chance(70) ? Below(10) : Below(uint32_t(std::size(Pools)));
    auto [Lo, Hi] = Pools[P];
    char32_t C = Lo + char32_t(Below(uint32_t(Hi - Lo + 1)));
    QString Q = QString::fromUcs4(&C, 1);
    Out += KStr(Q);
  }
  return Out;
}

namespace {
struct TKeyChoice {
  Qt::Key Key;
  uint16_t Vk;
};
const TKeyChoice Keys[] = {{Qt::Key_Left, VK_LEFT},
                           {Qt::Key_Right, VK_RIGHT},
                           {Qt::Key_Up, VK_UP},
                           {Qt::Key_Down, VK_DOWN},
                           {Qt::Key_Home, VK_HOME},
                           {Qt::Key_End, VK_END},
                           {Qt::Key_PageUp, VK_PRIOR},
                           {Qt::Key_PageDown, VK_NEXT},
                           {Qt::Key_Tab, VK_TAB},
                           {Qt::Key_Return, VK_RETURN},
                           {Qt::Key_Enter, VK_RETURN},
                           {Qt::Key_Escape, VK_ESCAPE},
                           {Qt::Key_Space, VK_SPACE},
                           {Qt::Key_Backspace, VK_BACK},
                           {Qt::Key_Delete, VK_DELETE},
                           {Qt::Key_Insert, VK_INSERT},
                           {Qt::Key_F1, VK_F1},
                           {Qt::Key_F2, VK_F2},
                           {Qt::Key_F4, uint16_t(VK_F1 + 3)},
                           {Qt::Key_F10, uint16_t(VK_F1 + 9)},
                           {Qt::Key_F11, uint16_t(VK_F1 + 10)},
                           {Qt::Key_Menu, 93}};

class TMonkeyRun {
 public:
  explicit TMonkeyRun(const TMonkeyOptions& O) : Options(O), Random(O.Seed) {}
  TMonkeyOptions Options;
  TMonkeyRandom Random;
  int Sent = 0;
  int Boxes = 0;
  int EndTries = 0;
  bool Done = false;
  int Time = 1;  // the events' own clock in milliseconds: double clicks come from the stream, not the machine
  QPointer<QWidget> LastModal;
  // The modal window and popup at the start of each event under way, the innermost last.
  std::vector<std::pair<QWidget*, QWidget*>> Entered;

  void Tick();

 private:
  void Log(const String& What) {
    if (Options.OnEvent) Options.OnEvent(Sent, What);
  }
  QWidget* MainWidget() const {
    TCustomForm* F = Application ? Application->MainForm() : nullptr;
    return F && F->Peer() ? F->Peer()->Widget()->window() : nullptr;
  }
  QWidget* Target();
  void NoteBox();
  void End();
  void OneEvent();
  void Mouse(QWidget* Window, QPoint At, Qt::MouseButton Button, QEvent::Type Type, Qt::MouseButtons State,
             Qt::KeyboardModifiers Mods);
  QPoint PointIn(QWidget* Window, String& Where);
  void Key(QWidget* Window);
  void Type(QWidget* Window);
  Qt::KeyboardModifiers Modifiers();
};

// Kept after the run for its counts; a new run replaces it.
std::unique_ptr<TMonkeyRun> Run;

// A widget by the control it shows (its class and name), else by its own class.
String Describe(QWidget* W) {
  for (QWidget* Up = W; Up; Up = Up->parentWidget())
    if (auto* P = dynamic_cast<TWidgetPeer*>(Up); P && P->Control()) {
      TControl* C = P->Control();
      return C->ClassName() + " " + C->Name() +
             (Up == W ? String() : " (" + String(W->metaObject()->className()) + ")");
    }
  String Name = KStr(W->objectName());
  return String(W->metaObject()->className()) + (Name.empty() ? String() : " " + Name);
}

// The windows a person could put input into, in an order that does not depend on where they lie in
// memory: by title, name and place.
std::vector<QWidget*> Windows() {
  std::vector<QWidget*> Out;
  for (QWidget* W : QApplication::topLevelWidgets()) {
    Qt::WindowType T = W->windowType();
    if (!W->isVisible() || !W->windowHandle() || T == Qt::ToolTip || T == Qt::Popup || T == Qt::Desktop)
      continue;
    Out.push_back(W);
  }
  std::sort(Out.begin(), Out.end(), [](QWidget* A, QWidget* B) {
    auto Key = [](QWidget* W) {
      return std::tuple(W->windowTitle(), W->objectName(), QString(W->metaObject()->className()), W->x(),
                        W->y(), W->width(), W->height());
    };
    return Key(A) < Key(B);
  });
  return Out;
}

// Where keys go: the focused widget, else the window.
QWidget* Focused(QWidget* Window) {
  QWidget* F = QApplication::focusWidget();
  return F && F->window() == Window ? F : Window;
}

QWidget* TMonkeyRun::Target() {
  if (QWidget* P = QApplication::activePopupWidget()) return P;
  if (QWidget* M = QApplication::activeModalWidget()) return M;
  std::vector<QWidget*> All = Windows();
  if (All.empty()) return nullptr;
  QWidget* Active = QApplication::activeWindow();
  if (Active && std::find(All.begin(), All.end(), Active) != All.end() && Random.Chance(85)) return Active;
  return All[Random.Below(uint32_t(All.size()))];
}

void TMonkeyRun::NoteBox() {
  QWidget* M = QApplication::activeModalWidget();
  if (!M || M == LastModal) return;
  LastModal = M;
  if (auto* Box = qobject_cast<QMessageBox*>(M)) {
    ++Boxes;
    String Text = KStr(Box->text());
    for (char& C : Text)
      if (C == '\n') C = ' ';
    Log("box: " + Text);
  }
}

Qt::KeyboardModifiers TMonkeyRun::Modifiers() {
  switch (Random.Below(20)) {
    case 0:
    case 1:
    case 2:
      return Qt::ShiftModifier;
    case 3:
    case 4:
    case 5:
      return Qt::ControlModifier;
    case 6:
      return Qt::ControlModifier | Qt::ShiftModifier;
    case 7:
      return Qt::AltModifier;
    default:
      return Qt::NoModifier;
  }
}

void TMonkeyRun::Mouse(QWidget* Window, QPoint At, Qt::MouseButton Button, QEvent::Type Type,
                       Qt::MouseButtons State, Qt::KeyboardModifiers Mods) {
  // A window the event went into may be gone or hidden after the one before (a click closed
  // it): the display sends nothing to a window that does not show.
  if (!Window->windowHandle() || !Window->isVisible()) return;
  Time += Type == QEvent::MouseMove ? 7 : 40;
  qt_handleMouseEvent(Window->windowHandle(), QPointF(At), QPointF(Window->mapToGlobal(At)), State, Button,
                      Type, Mods, Time);
}

// A point of the window: most often on one of its widgets that shows, else anywhere in it.
QPoint TMonkeyRun::PointIn(QWidget* Window, String& Where) {
  QList<QWidget*> Parts = Window->findChildren<QWidget*>();
  std::vector<QWidget*> Shown;
  for (QWidget* W : Parts)
    if (W->isVisibleTo(Window) && W->width() > 0 && W->height() > 0 && W->window() == Window)
      Shown.push_back(W);
  if (!Shown.empty() && Random.Chance(75)) {
    QWidget* W = Shown[Random.Below(uint32_t(Shown.size()))];
    QPoint P(Random.Below(uint32_t(W->width())), Random.Below(uint32_t(W->height())));
    Where = Describe(W);
    return W->mapTo(Window, P);
  }
  Where = Describe(Window);
  return QPoint(Random.Below(uint32_t(std::max(1, Window->width()))),
                Random.Below(uint32_t(std::max(1, Window->height()))));
}

void TMonkeyRun::Key(QWidget* Window) {
  Qt::KeyboardModifiers Mods = Modifiers();
  bool Letter = Random.Chance(35);
  Qt::Key K;
  uint16_t Vk;
  if (Letter) {
    uint32_t I = Random.Below(36);
    K = I < 26 ? Qt::Key(Qt::Key_A + int(I)) : Qt::Key(Qt::Key_0 + int(I - 26));
    Vk = I < 26 ? uint16_t('A' + I) : uint16_t('0' + (I - 26));
  } else {
    const TKeyChoice& C = Keys[Random.Below(uint32_t(std::size(Keys)))];
    K = C.Key;
    Vk = C.Vk;
  }
  TShiftState S;
  if (Mods & Qt::ShiftModifier) S.Include(ssShift);
  if (Mods & Qt::ControlModifier) S.Include(ssCtrl);
  if (Mods & Qt::AltModifier) S.Include(ssAlt);
  for (const auto& [AK, AS] : Options.AvoidKeys)
    if (AK == Vk && AS == S) {
      Log("key avoided");
      return;
    }
  // The text a keyboard gives with the key: Ctrl and a letter give its control character.
  QString Text;
  if (Letter) {
    char C = char(Vk);
    if (Mods & Qt::ControlModifier)
      Text = C >= 'A' && C <= 'Z' ? QString(QChar(char16_t(C - 'A' + 1))) : QString();
    else if (!(Mods & Qt::AltModifier))
      Text = QString(QChar(char16_t((Mods & Qt::ShiftModifier) || C < 'A' ? C : C - 'A' + 'a')));
  } else if (K == Qt::Key_Space) {
    Text = " ";
  } else if (K == Qt::Key_Return || K == Qt::Key_Enter) {
    Text = "\r";
  } else if (K == Qt::Key_Tab) {
    Text = "\t";
  } else if (K == Qt::Key_Backspace) {
    Text = "\b";
  } else if (K == Qt::Key_Escape) {
    Text = "\x1b";
  } else if (K == Qt::Key_Delete) {
    Text = "\x7f";
  }
  if (K == Qt::Key_Tab && (Mods & Qt::ShiftModifier)) K = Qt::Key_Backtab;
  String Names;
  if (Mods & Qt::ControlModifier) Names += "Ctrl+";
  if (Mods & Qt::ShiftModifier) Names += "Shift+";
  if (Mods & Qt::AltModifier) Names += "Alt+";
  Log("key " + Names + Format("0x%.2X", int(Vk)) + " to " + Describe(Focused(Window)));
  QPointer<QWidget> W(Window);
  if (!W->windowHandle()) return;
  qt_handleKeyEvent(W->windowHandle(), QEvent::KeyPress, K, Mods, Text, false, 1);
  if (W && W->windowHandle())
    qt_handleKeyEvent(W->windowHandle(), QEvent::KeyRelease, K, Mods, Text, false, 1);
}

// What the window shows as text: its labels, fields, buttons and the rows of its trees, the
// texts a person might type again (a name that is taken already, say).
std::vector<QString> ShownTexts(QWidget* Window) {
  std::vector<QString> Out;
  for (QWidget* W : Window->findChildren<QWidget*>()) {
    if (!W->isVisibleTo(Window)) continue;
    if (auto* L = qobject_cast<QLabel*>(W)) Out.push_back(L->text());
    if (auto* E = qobject_cast<QLineEdit*>(W)) Out.push_back(E->text());
    if (auto* B = qobject_cast<QAbstractButton*>(W)) Out.push_back(B->text());
    if (auto* T = qobject_cast<QTreeWidget*>(W))
      for (QTreeWidgetItemIterator It(T); *It && Out.size() < 4096; ++It) Out.push_back((*It)->text(0));
  }
  Out.erase(std::remove_if(Out.begin(), Out.end(), [](const QString& S) { return S.isEmpty(); }), Out.end());
  return Out;
}

void TMonkeyRun::Type(QWidget* Window) {
  String Text = Random.Text(12);
  if (Random.Chance(20)) {
    // A bounded piece of it: typing a field's own text into it would double it each time.
    std::vector<QString> Seen = ShownTexts(Window);
    if (!Seen.empty()) Text = KStr(Seen[Random.Below(uint32_t(Seen.size()))].left(40));
  }
  QString Q = QStr(Text);
  String Shown;
  for (unsigned char C : Text)
    Shown += C < 0x20 || C == 0x7F ? Format("\\x%.2X", int(C)) : String(1, char(C));
  QWidget* Focus = QApplication::focusWidget();
  // Half of what is typed in Japanese comes through an input method: shown first, then committed.
  if (Focus && Focus->testAttribute(Qt::WA_InputMethodEnabled) && Random.Chance(30)) {
    Log("input method " + Shown + " to " + Describe(Focus));
    QPointer<QWidget> F(Focus);
    QInputMethodEvent Pre(Q, {});
    QCoreApplication::sendEvent(F, &Pre);
    if (!F) return;
    QInputMethodEvent Commit;
    Commit.setCommitString(Q);
    QCoreApplication::sendEvent(F, &Commit);
    return;
  }
  Log("type " + Shown + " to " + Describe(Focused(Window)));
  QPointer<QWidget> W(Window);
  // One key event a character as the keyboard sends it (a pair of surrogates is one character).
  for (qsizetype I = 0; I < Q.size() && W && W->windowHandle(); ++I) {
    qsizetype N = Q[I].isHighSurrogate() && I + 1 < Q.size() ? 2 : 1;
    QString One = Q.mid(I, N);
    I += N - 1;
    qt_handleKeyEvent(W->windowHandle(), QEvent::KeyPress, 0, Qt::NoModifier, One, false, 1);
    if (W && W->windowHandle())
      qt_handleKeyEvent(W->windowHandle(), QEvent::KeyRelease, 0, Qt::NoModifier, One, false, 1);
  }
}

void TMonkeyRun::OneEvent() {
  NoteBox();
  QWidget* Window = Target();
  if (!Window) {
    Log("no window");
    return;
  }
  if (Window != QApplication::activeWindow() && Window->windowType() != Qt::Popup) {
    // A click on a window makes it the active one, as the window manager does.
    Window->activateWindow();
    QApplication::setActiveWindow(Window);
  }
  QPointer<QWidget> W(Window);
  uint32_t Kind = Random.Below(100);
  String Where;
  if (Kind < 30) {  // a click, mostly of the left button
    QPoint P = PointIn(Window, Where);
    Qt::MouseButton B = Random.Chance(85)   ? Qt::LeftButton
                        : Random.Chance(80) ? Qt::RightButton
                                            : Qt::MiddleButton;
    Qt::KeyboardModifiers Mods = Random.Chance(80) ? Qt::NoModifier : Modifiers();
    Log(Format("click %d at %d,%d on ", int(B), P.x(), P.y()) + Where);
    Mouse(W, P, Qt::NoButton, QEvent::MouseMove, Qt::NoButton, Mods);
    if (W) Mouse(W, P, B, QEvent::MouseButtonPress, B, Mods);
    if (W) Mouse(W, P, B, QEvent::MouseButtonRelease, Qt::NoButton, Mods);
  } else if (Kind < 37) {  // a double click
    QPoint P = PointIn(Window, Where);
    Log(Format("double click at %d,%d on ", P.x(), P.y()) + Where);
    Time += 1000;  // far from the click before
    for (int I = 0; I < 2 && W; ++I) {
      Mouse(W, P, Qt::LeftButton, QEvent::MouseButtonPress, Qt::LeftButton, {});
      if (W) Mouse(W, P, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoButton, {});
    }
  } else if (Kind < 50) {  // a drag: pressed, moved in a few steps, released
    QPoint P = PointIn(Window, Where);
    String To;
    QPoint Q = PointIn(Window, To);
    Qt::KeyboardModifiers Mods = Random.Chance(80) ? Qt::NoModifier : Modifiers();
    Log(Format("drag from %d,%d on ", P.x(), P.y()) + Where + Format(" to %d,%d", Q.x(), Q.y()));
    Mouse(W, P, Qt::LeftButton, QEvent::MouseButtonPress, Qt::LeftButton, Mods);
    int Steps = Random.Between(1, 5);
    for (int I = 1; I <= Steps && W; ++I)
      Mouse(W, P + (Q - P) * I / Steps, Qt::NoButton, QEvent::MouseMove, Qt::LeftButton, Mods);
    if (W) Mouse(W, Q, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoButton, Mods);
  } else if (Kind < 55) {  // the wheel, a notch or a few either way
    QPoint P = PointIn(Window, Where);
    int Notches = Random.Between(-3, 3);
    Log(Format("wheel %d at %d,%d on ", Notches, P.x(), P.y()) + Where);
    QWheelEvent E(QPointF(P), QPointF(Window->mapToGlobal(P)), QPoint(), QPoint(0, 120 * Notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    if (Window->windowHandle()) QCoreApplication::sendEvent(Window->windowHandle(), &E);
  } else if (Kind < 80) {
    Key(Window);
  } else if (Kind < 95) {
    Type(Window);
  } else if (Kind < 97) {  // what another program left on the clipboard
    String Text = Random.Text(40);
    Log("clipboard");
    QGuiApplication::clipboard()->setText(QStr(Text));
  } else if (Kind < 98 && Window != MainWidget() && Window->windowType() != Qt::Popup) {
    // Its close button, as the window manager would press it.
    Log("close " + Describe(Window));
    Window->close();
  } else if (Window->windowType() != Qt::Popup && !Window->isModal()) {
    int32_t Wd = Random.Between(40, 1600), Ht = Random.Between(30, 1000);
    Log(Format("resize %s to %d x %d", Describe(Window).c_str(), Wd, Ht));
    Window->resize(Wd, Ht);
  } else {
    Log("nothing");
  }
}

void TMonkeyRun::End() {
  // Boxes escaped (a question answered no, so that nothing is kept that the run did not ask
  // for), forms closed, popups hidden: one a turn, until none is left.
  if (QWidget* P = QApplication::activePopupWidget()) {
    P->close();
  } else if (QWidget* M = QApplication::activeModalWidget()) {
    if (auto* Box = qobject_cast<QMessageBox*>(M)) {
      if (QAbstractButton* No = Box->button(QMessageBox::No))
        No->click();
      else
        Box->reject();
    } else if (auto* D = qobject_cast<QDialog*>(M)) {
      D->reject();
    } else {
      M->close();
    }
  } else {
    Done = true;
    LastModal = nullptr;
    if (Options.OnDone)
      Options.OnDone();
    else if (Application && Application->MainForm())
      Application->MainForm()->Close();
    return;
  }
  if (++EndTries > 200) {
    std::fprintf(stderr, "monkey: seed %llu: a window cannot be closed after the last event\n",
                 static_cast<unsigned long long>(Options.Seed));
    std::_Exit(3);
  }
  QTimer::singleShot(0, qApp, [] {
    if (Run) Run->Tick();
  });
}

void TMonkeyRun::Tick() {
  if (Done) return;
  QWidget* Modal = QApplication::activeModalWidget();
  QWidget* Popup = QApplication::activePopupWidget();
  if (!Entered.empty() && Entered.back().first == Modal && Entered.back().second == Popup) {
    // The event under way runs the waiting events itself (no new loop of a box or a form): a
    // person's next input comes after it, so the turn waits.
    QTimer::singleShot(1, qApp, [] {
      if (Run) Run->Tick();
    });
    return;
  }
  if (Sent >= Options.Events) {
    End();
    return;
  }
  // The next turn first: an event that opens a modal loop runs on inside it.
  QTimer::singleShot(0, qApp, [] {
    if (Run) Run->Tick();
  });
  ++Sent;
  Entered.emplace_back(Modal, Popup);
  try {
    // What the program has waiting (a form let go, work it posted) runs before a person's next
    // input can reach it; a box or form it opens takes the input instead.
    QCoreApplication::processEvents();
    Modal = QApplication::activeModalWidget();
    Popup = QApplication::activePopupWidget();
    Entered.back() = {Modal, Popup};
    if (!Options.OwnStep || Modal || Popup || !Options.OwnStep(Sent, Random)) OneEvent();
  } catch (const Exception& E) {
    Log("error: " + E.Message());
  } catch (const std::exception& E) {
    Log(String("error: ") + E.what());
  }
  Entered.pop_back();
}
}  // namespace

void StartMonkey(const TMonkeyOptions& Options) {
  EnsureToolkit();
  Run = std::make_unique<TMonkeyRun>(Options);
  QTimer::singleShot(0, qApp, [] {
    if (Run) Run->Tick();
  });
}

bool MonkeyRunning() {
  return Run && !Run->Done;
}
int MonkeyEventsSent() {
  return Run ? Run->Sent : 0;
}
int MonkeyBoxesSeen() {
  return Run ? Run->Boxes : 0;
}
