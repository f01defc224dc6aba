// The test driver over the toolkit's test functions.
#include "platform/ui/testing/UiTesting.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include "platform/ui/UiPrivate.h"

namespace UiTest {
namespace {
QWidget* WidgetOf(const TControl* C) {
  TWidgetPeer* P = C ? C->Peer() : nullptr;
  if (!P) throw EInvalidOperation("the control has no window: " + (C ? C->Name() : String("nil")));
  return P->Widget();
}
QPoint At(const TControl* C, int32_t X, int32_t Y) {
  if (X < 0 || Y < 0) return QPoint(C->Width() / 2, C->Height() / 2);
  return QPoint(X, Y);
}
Qt::MouseButton QtButton(TMouseButton B) {
  return B == mbRight ? Qt::RightButton : B == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}
Qt::Key QtKey(uint16_t Key) {
  if (Key >= 'A' && Key <= 'Z') return Qt::Key(Qt::Key_A + (Key - 'A'));
  if (Key >= '0' && Key <= '9') return Qt::Key(Qt::Key_0 + (Key - '0'));
  if (Key >= VK_F1 && Key < VK_F1 + 24) return Qt::Key(Qt::Key_F1 + (Key - VK_F1));
  switch (Key) {
    case VK_BACK:
      return Qt::Key_Backspace;
    case VK_TAB:
      return Qt::Key_Tab;
    case VK_RETURN:
      return Qt::Key_Return;
    case VK_ESCAPE:
      return Qt::Key_Escape;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_END:
      return Qt::Key_End;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_UP:
      return Qt::Key_Up;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_DELETE:
      return Qt::Key_Delete;
    default:
      return Qt::Key_unknown;
  }
}
Qt::KeyboardModifiers QtModifiers(TShiftState S) {
  Qt::KeyboardModifiers M;
  if (S.Contains(ssShift)) M |= Qt::ShiftModifier;
  if (S.Contains(ssCtrl)) M |= Qt::ControlModifier;
  if (S.Contains(ssAlt)) M |= Qt::AltModifier;
  return M;
}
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

void ProcessEvents() {
  if (Application)
    Application->ProcessMessages();
  else
    QCoreApplication::processEvents();
}

void Later(std::function<void()> Fn, int Ms) {
  EnsureToolkit();
  QTimer::singleShot(Ms, qApp, [Fn = std::move(Fn)] { CallGuarded(nullptr, Fn); });
}

void Click(TControl* Control, int32_t X, int32_t Y, TMouseButton Button) {
  QWidget* W = WidgetOf(Control);
  QTest::mouseClick(W, QtButton(Button), Qt::NoModifier, At(Control, X, Y));
  ProcessEvents();
}
void DoubleClick(TControl* Control, int32_t X, int32_t Y) {
  QWidget* W = WidgetOf(Control);
  QPoint P = At(Control, X, Y);
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, P);
  QTest::mouseDClick(W, Qt::LeftButton, Qt::NoModifier, P);
  ProcessEvents();
}
void MousePress(TControl* Control, int32_t X, int32_t Y, TMouseButton Button) {
  QTest::mousePress(WidgetOf(Control), QtButton(Button), Qt::NoModifier, At(Control, X, Y));
}
void MouseRelease(TControl* Control, int32_t X, int32_t Y, TMouseButton Button) {
  QTest::mouseRelease(WidgetOf(Control), QtButton(Button), Qt::NoModifier, At(Control, X, Y));
  ProcessEvents();
}
void MouseMove(TControl* Control, int32_t X, int32_t Y) {
  // The toolkit's test move does not carry the pressed buttons; a real move event does.
  QWidget* W = WidgetOf(Control);
  QPointF Local(X, Y);
  QMouseEvent E(QEvent::MouseMove, Local, W->mapToGlobal(Local), Qt::NoButton,
                QApplication::mouseButtons() | Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
}

void TypeText(TWinControl* Control, const String& Text) {
  Focus(Control);
  QTest::keyClicks(WidgetOf(Control), QStr(Text));
  ProcessEvents();
}

void PressKey(TWinControl* Control, uint16_t Key, TShiftState Shift) {
  Focus(Control);
  QTest::keyClick(WidgetOf(Control), QtKey(Key), QtModifiers(Shift));
  ProcessEvents();
}

TRect WidgetRect(const TControl* Control) {
  QRect R = WidgetOf(Control)->geometry();
  return Bounds(R.x(), R.y(), R.width(), R.height());
}
bool WidgetVisible(const TControl* Control) {
  TWidgetPeer* P = Control->Peer();
  return P && P->Widget()->isVisible();
}
String WidgetText(const TControl* Control) {
  QWidget* W = WidgetOf(Control);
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
QImage Grab(TControl* Control) {
  if (auto* W = DynCast<TWinControl>(Control)) W->HandleNeeded();
  ProcessEvents();
  return WidgetOf(Control)->grab().toImage();
}
}  // namespace

bool SaveImage(TControl* Control, const String& FileName) {
  QImage I = Grab(Control);
  return !I.isNull() && I.save(QStr(FileName), "PNG");
}

TColor PixelAt(TControl* Control, int32_t X, int32_t Y) {
  QImage I = Grab(Control);
  QColor C = I.pixelColor(X, Y);
  return TColor(C.red() | (C.green() << 8) | (C.blue() << 16));
}
}  // namespace UiTest
