// The test driver over the toolkit's test functions.
#include "platform/ui/testing/UiTesting.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QFileSystemModel>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>
#include <algorithm>
#include <functional>

#include "platform/ui/UiInternal.h"

namespace UiTest {
namespace {
// Finds the widget the driver sends input to. It throws for a null control and for one without a
// peer, so the helpers built on it need no null check of their own.
QWidget* WidgetOf(const TControl* C) {
  TWidgetPeer* P = C ? C->Peer() : nullptr;
  if (!P) throw EInvalidOperation("the control has no window: " + (C ? C->Name() : String("nil")));
  return P->Widget();
}
// The point given, which may lie outside the control (a drag goes past its edge); the defaults
// (-1, -1) mean its middle.
QPoint At(const TControl* C, int32_t X, int32_t Y) {
  // Only the exact pair (-1, -1) is replaced: an 80 x 25 control gives (40, 12), while (-1, 5)
  // stays a real point one pixel left of the edge.
  if (X == -1 && Y == -1) return QPoint(C->Width() / 2, C->Height() / 2);
  return QPoint(X, Y);
}
// Where a mouse event for a point of the control goes: a scrolling widget takes it in its
// viewport, at the point mapped there.
std::pair<QWidget*, QPoint> MouseTarget(const TControl* C, int32_t X, int32_t Y) {
  QWidget* W = WidgetOf(C);
  QPoint P = At(C, X, Y);
  // The viewport lies inside the area's frame, so the point must be mapped as well: with a frame
  // one pixel wide, (10, 10) of the control is (9, 9) of the viewport.
  if (auto* Area = qobject_cast<QAbstractScrollArea*>(W))
    return {Area->viewport(), Area->viewport()->mapFrom(W, P)};
  return {W, P};
}
// Text typed one character at a time; characters beyond ASCII go as key events carrying the text,
// as an input method delivers them.
void SendText(QWidget* W, const QString& Text) {
  for (QChar Ch : Text) {
    if (Ch.unicode() >= 0x20 && Ch.unicode() < 0x7F) {
      QTest::keyClick(W, char(Ch.unicode()));
      continue;
    }
    // Key code 0 leaves the text as all the event carries. Control characters such as a newline
    // come this way too, and a character beyond the 16-bit range arrives as two events, one for
    // each half of its surrogate pair.
    QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Ch));
    QApplication::sendEvent(W, &Press);
    QKeyEvent Release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(Ch));
    QApplication::sendEvent(W, &Release);
  }
}
Qt::MouseButton QtButton(TMouseButton B) {
  return B == mbRight ? Qt::RightButton : B == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}
// The window is shown and made active before the focus is set, because a widget in an inactive
// window is only remembered as the one to focus. The events run at the end let the focus change
// reach the control before any key is sent.
void Focus(TWinControl* C) {
  QWidget* W = WidgetOf(C);
  QWidget* Window = W->window();
  if (!Window->isVisible()) Window->show();
  Window->activateWindow();
  QApplication::setActiveWindow(Window);
  W->setFocus(Qt::OtherFocusReason);
  ProcessEvents();
}
}  // namespace

void ShowForm(TCustomForm* Form) {
  Form->Show();
  QWidget* W = WidgetOf(Form);
  W->activateWindow();
  QApplication::setActiveWindow(W);
  ProcessEvents();
}

// For a window the toolkit's pos() includes the frame, whereas size(), used by WindowSize, leaves
// it out.
TPoint WindowPlace(TCustomForm* Form) {
  QPoint P = WidgetOf(Form)->pos();
  return TPoint{P.x(), P.y()};
}
TPoint WindowSize(TCustomForm* Form) {
  QSize S = WidgetOf(Form)->size();
  return TPoint{S.width(), S.height()};
}
TRect ScreenWorkArea() {
  EnsureToolkit();
  QRect A = QGuiApplication::primaryScreen()->availableGeometry();
  // The right and bottom edges are computed because QRect::right() is one less than left plus
  // width: a screen 1920 wide starting at 0 gives 1920 here, not 1919.
  return Rect(A.left(), A.top(), A.left() + A.width(), A.top() + A.height());
}
void MoveWindow(TCustomForm* Form, int32_t X, int32_t Y) {
  // The toolkit's own move, which reaches the form as the window system's would.
  WidgetOf(Form)->move(X, Y);
  ProcessEvents();
}

void ProcessEvents() {
  // Application is null before the unit's Initialize makes it and again after Finalize; the
  // toolkit's own queue is run then.
  if (Application)
    Application->ProcessMessages();
  else
    QCoreApplication::processEvents();
}

void Settle(int Ms) {
  EnsureToolkit();
  QTest::qWait(Ms);
}

void KeepNothingBetweenWindows() {
  // A pixmap the cache cannot take is not kept, nor is its key.
  QPixmapCache::setCacheLimit(0);
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

void Later(std::function<void()> Fn, int Ms) {
  // The application object must exist first, as it is the timer's context: if it goes before the
  // time is up, Fn is not run. Even with 0 milliseconds Fn waits for the event loop and never runs
  // inside this call.
  EnsureToolkit();
  QTimer::singleShot(Ms, qApp, [Fn = std::move(Fn)] { CallGuarded(nullptr, Fn); });
}

void Wheel(TControl* Control, int Notches, int32_t X, int32_t Y) {
  auto [W, P] = MouseTarget(Control, X, Y);
  // The toolkit passes a wheel that a widget leaves on to its parents only for the system's own
  // events: a sent one is passed on here, as the screen's would be.
  QPoint Global = W->mapToGlobal(P);
  // Each widget gets a fresh event, since the local position differs and the accepted mark must
  // not carry over; the global point stays the same. The walk ends at the first widget that
  // accepts or at the window itself. A notch is 120 units, so two notches towards the user send
  // -240.
  for (QWidget* T = W; T; T = T->parentWidget()) {
    QWheelEvent E(QPointF(T->mapFromGlobal(Global)), QPointF(Global), QPoint(), QPoint(0, 120 * Notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(T, &E);
    if (E.isAccepted() || T->isWindow()) break;
  }
  ProcessEvents();
}

void Click(TControl* Control, int32_t X, int32_t Y, TMouseButton Button) {
  auto [W, P] = MouseTarget(Control, X, Y);
  QTest::mouseClick(W, QtButton(Button), Qt::NoModifier, P);
  ProcessEvents();
}
void DoubleClick(TControl* Control, int32_t X, int32_t Y) {
  auto [W, P] = MouseTarget(Control, X, Y);
  // A full press and release goes first, so the control sees a click before the double click, as
  // it does from a real mouse.
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, P);
  QTest::mouseDClick(W, Qt::LeftButton, Qt::NoModifier, P);
  ProcessEvents();
}
// Runs no waiting events, unlike Click and MouseRelease, so what the press posted stays queued
// until a later call runs events.
void MousePress(TControl* Control, int32_t X, int32_t Y, TMouseButton Button) {
  auto [W, P] = MouseTarget(Control, X, Y);
  QTest::mousePress(W, QtButton(Button), Qt::NoModifier, P);
}
void MouseRelease(TControl* Control, int32_t X, int32_t Y, TMouseButton Button) {
  auto [W, P] = MouseTarget(Control, X, Y);
  QTest::mouseRelease(W, QtButton(Button), Qt::NoModifier, P);
  ProcessEvents();
}
void MouseMove(TControl* Control, int32_t X, int32_t Y) {
  // The toolkit's test move does not carry the pressed buttons; a real move event does.
  auto [W, P] = MouseTarget(Control, X, Y);
  QPointF Local(P);
  // A move has no button of its own, hence NoButton; the held ones go in the next argument. The
  // left button is always among them, so each move counts as a drag even without a MousePress
  // before it.
  QMouseEvent E(QEvent::MouseMove, Local, W->mapToGlobal(Local), Qt::NoButton,
                QApplication::mouseButtons() | Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
}

void TypeText(TWinControl* Control, const String& Text) {
  Focus(Control);
  SendText(WidgetOf(Control), QStr(Text));
  ProcessEvents();
}

void PressKey(TWinControl* Control, uint16_t Key, TShiftState Shift) {
  Focus(Control);
  QTest::keyClick(WidgetOf(Control), TWidgetPeer::QtKeyOf(Key), TWidgetPeer::QtModifiersOf(Shift));
  ProcessEvents();
}

void TypeToFocus(const String& Text) {
  // Focus is not called here: it would take the focus away from the very editor or box the text is
  // meant for.
  QWidget* W = QApplication::focusWidget();
  if (!W) throw EInvalidOperation("nothing has the focus");
  SendText(W, QStr(Text));
  ProcessEvents();
}

void PressKeyToFocus(uint16_t Key, TShiftState Shift) {
  QWidget* W = QApplication::focusWidget();
  if (!W) throw EInvalidOperation("nothing has the focus");
  QTest::keyClick(W, TWidgetPeer::QtKeyOf(Key), TWidgetPeer::QtModifiersOf(Shift));
  ProcessEvents();
}

std::vector<String> TreeRows(const TControl* Tree) {
  auto* W = qobject_cast<QTreeWidget*>(WidgetOf(Tree));
  if (!W) throw EInvalidOperation("not a tree: " + Tree->Name());
  std::vector<String> Rows;
  // Walks depth first, a row before its children, which gives the order on the screen. It is a
  // std::function so that it can call itself by name.
  std::function<void(QTreeWidgetItem*, int)> Walk = [&](QTreeWidgetItem* I, int Level) {
    // An item two levels down with the text "c" becomes four spaces and "c".
    Rows.push_back(String(size_t(Level) * 2, ' ') + KStr(I->text(0)));
    if (I->isExpanded())
      for (int C = 0; C < I->childCount(); ++C) Walk(I->child(C), Level + 1);
  };
  for (int I = 0; I < W->topLevelItemCount(); ++I) Walk(W->topLevelItem(I), 0);
  return Rows;
}

namespace {
// Searches the grid's widget at any depth and gives null while there is no line edit in it.
// GridEditorText therefore also reads an editor that exists but is hidden; GridEditorShown tells
// the two apart.
QLineEdit* GridEditor(const TControl* Grid) {
  return WidgetOf(Grid)->findChild<QLineEdit*>();
}
}  // namespace
bool GridEditorShown(const TControl* Grid) {
  QLineEdit* E = GridEditor(Grid);
  return E && E->isVisible();
}
String GridEditorText(const TControl* Grid) {
  QLineEdit* E = GridEditor(Grid);
  return E ? KStr(E->text()) : String();
}

TRect WidgetRect(const TControl* Control) {
  QRect R = WidgetOf(Control)->geometry();
  return Bounds(R.x(), R.y(), R.width(), R.height());
}
bool WidgetVisible(const TControl* Control) {
  // Asks for the peer directly instead of through WidgetOf, so a control without a widget answers
  // false rather than throwing. HasFocus does the same.
  TWidgetPeer* P = Control->Peer();
  return P && P->Widget()->isVisible();
}
String WidgetText(const TControl* Control) {
  QWidget* W = WidgetOf(Control);
  // Line edits, buttons and windows are read from the widget itself, so a text that never reached
  // it shows up as a difference. For other widgets the answer is the control's own text.
  if (auto* E = qobject_cast<QLineEdit*>(W)) return KStr(E->text());
  if (auto* B = qobject_cast<QAbstractButton*>(W)) return KStr(B->text());
  if (W->isWindow()) return KStr(W->windowTitle());
  return Control->GetText();
}
bool HasFocus(const TWinControl* Control) {
  TWidgetPeer* P = Control->Peer();
  return P && P->Widget()->hasFocus();
}

namespace {
// A windowed control is asked for its handle first, so it need not have been shown; other controls
// must already have a widget or WidgetOf throws. Waiting events run before the grab so that
// pending changes are in the picture.
QImage Grab(TControl* Control) {
  if (auto* W = DynCast<TWinControl>(Control)) W->HandleNeeded();
  ProcessEvents();
  return WidgetOf(Control)->grab().toImage();
}
}  // namespace

void Paint(TControl* Control) {
  if (auto* W = DynCast<TWinControl>(Control)) W->HandleNeeded();
  ProcessEvents();
  WidgetOf(Control)->grab(QRect(0, 0, 2048, 2048));
}

TSnapshot Snapshot(TControl* Control) {
  QImage I = Grab(Control).convertToFormat(QImage::Format_RGB32);
  TSnapshot S;
  // The size is the image's, in device pixels: at a scale of 2, a 100 x 50 control gives 200 x
  // 100.
  S.Width = I.width();
  S.Height = I.height();
  S.Pixels.reserve(size_t(S.Width) * size_t(S.Height));
  for (int Y = 0; Y < S.Height; ++Y)
    for (int X = 0; X < S.Width; ++X) {
      QRgb P = I.pixel(X, Y);
      // The toolkit keeps red in the high byte and TColor in the low one: red 0xFF, green 0x80,
      // blue 0 becomes 0x000080FF. Pixels are stored row by row, as TSnapshot::At indexes them.
      S.Pixels.push_back(TColor(qRed(P) | (qGreen(P) << 8) | (qBlue(P) << 16)));
    }
  return S;
}

bool SaveImage(TControl* Control, const String& FileName) {
  QImage I = Grab(Control);
  return !I.isNull() && I.save(QStr(FileName), "PNG");
}

TColor PixelAt(TControl* Control, int32_t X, int32_t Y) {
  // Each call draws the whole control again; for many pixels one Snapshot is cheaper.
  QImage I = Grab(Control);
  QColor C = I.pixelColor(X, Y);
  return TColor(C.red() | (C.green() << 8) | (C.blue() << 16));
}
namespace {
QFileDialog* ShownFileDialog() {
  // Only the topmost modal widget counts, so a message box opened over the file dialog makes this
  // throw.
  auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!D) throw EInvalidOperation("no file dialog shows");
  return D;
}
}  // namespace

std::vector<String> FileDialogFilters() {
  std::vector<String> Out;
  for (const QString& F : ShownFileDialog()->nameFilters()) Out.push_back(KStr(F));
  return Out;
}

void ChooseFileDialogFilter(int Index) {
  QFileDialog* D = ShownFileDialog();
  QStringList Filters = D->nameFilters();
  if (Index < 0 || Index >= Filters.size()) throw EInvalidOperation("no such filter entry");
  D->selectNameFilter(Filters[Index]);
  ProcessEvents();
}

std::vector<String> FileDialogFiles() {
  QFileDialog* D = ShownFileDialog();
  auto* Model = D->findChild<QFileSystemModel*>();
  if (!Model) throw EInvalidOperation("the file dialog has no list of files");
  // The folder is read in the background: wait until it has been, a few seconds at most.
  QModelIndex Folder = Model->index(D->directory().absolutePath());
  QElapsedTimer Waited;
  Waited.start();
  while (Model->canFetchMore(Folder) && Waited.elapsed() < 5000) Model->fetchMore(Folder);
  // The count is taken as final after five readings in a row equal to the one before. Starting at
  // -1, the first reading never matches: counts 0, 7, 7, 7, 7, 7, 7 end the loop at the seventh,
  // after about 140 ms. Both loops share one clock, and when it runs out the rows found so far are
  // used without an error.
  int Rows = -1;
  for (int Same = 0; Same < 5 && Waited.elapsed() < 5000;) {
    QTest::qWait(20);
    int Now = Model->rowCount(Folder);
    Same = Now == Rows ? Same + 1 : 0;
    Rows = Now;
  }
  std::vector<String> Out;
  for (int I = 0; I < Model->rowCount(Folder); ++I) {
    QModelIndex File = Model->index(I, 0, Folder);
    // A name filter can leave files that do not match in the model but disabled, so the enabled
    // flag decides what a person could choose.
    if (!Model->isDir(File) && (Model->flags(File) & Qt::ItemIsEnabled))
      Out.push_back(KStr(Model->fileName(File)));
  }
  std::sort(Out.begin(), Out.end());
  return Out;
}

void CancelFileDialog() {
  // Ends the dialog as its Cancel button would, so the code waiting on it gets the rejected
  // result.
  ShownFileDialog()->reject();
}
}  // namespace UiTest
