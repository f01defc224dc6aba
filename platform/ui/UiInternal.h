// The window layer's inside: the toolkit's widgets behind our controls. Only platform/ui includes
// this header (and with it the toolkit's).
//
// Each control with a widget holds one TWidgetPeer, which is also the widget (a toolkit widget
// class mixed with the peer). The control owns it; the peer calls back into the control through
// CallGuarded, and forgets the control (Detach) when the control lets it go. A widget let go while
// the toolkit is inside one of its own events is deleted once that event is over, so that no
// event handler ever returns into a deleted widget.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <utility>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

class TButton;
class TCustomEdit;
class TCustomTreeView;
class TTreeNode;
class TCustomGrid;

inline QString QStr(const String& S) {
  return QString::fromUtf8(S.data(), qsizetype(S.size()));
}
inline String KStr(const QString& S) {
  QByteArray B = S.toUtf8();
  return String(B.constData(), size_t(B.size()));
}
QColor ToQColor(TColor Color);
QFont ToQFont(const TFont* Font);
Qt::CursorShape ToQCursor(TCursor Cursor);
QRect ToQRect(const TRect& R);

// The painter a canvas draws with while its control paints.
class TCanvasPainter {
 public:
  explicit TCanvasPainter(QPainter* P) : Painter(P) {}
  QPainter* Painter;
};

// Makes the toolkit's application object if there is none yet (the window session).
void EnsureToolkit();
// How deep the toolkit is inside calls into our code (see CallGuarded).
int UiEventDepth();

class TWidgetPeer {
 public:
  explicit TWidgetPeer(TControl* Control) : FControl(Control) {}
  virtual ~TWidgetPeer() = default;
  TWidgetPeer(const TWidgetPeer&) = delete;
  TWidgetPeer& operator=(const TWidgetPeer&) = delete;

  virtual QWidget* Widget() = 0;
  TControl* Control() const { return FControl; }
  // The control goes: the widget is deleted now, or after the toolkit's current event; inside a
  // widget that is going (TGoingWith) it is left to go with that one.
  static void Release(TWidgetPeer* Peer);
  // While alive, the widgets released inside Peer's widget are left for its deletion, which
  // takes all its children in one pass.
  class TGoingWith {
   public:
    explicit TGoingWith(TWidgetPeer* Peer);
    ~TGoingWith();
    TGoingWith(const TGoingWith&) = delete;
    TGoingWith& operator=(const TGoingWith&) = delete;

   private:
    QWidget* FSaved;
  };
  // The control's state into the widget (geometry, visibility, font, colour, hint, cursor).
  void ApplyCommon();

  // Routing of the toolkit's input to the control. Each answers true when the event was taken
  // (a designer's, or a key a handler cleared) and the widget's own handling must not run.
  bool MousePressed(QMouseEvent* E);
  bool MouseReleased(QMouseEvent* E);
  bool MouseMoved(QMouseEvent* E);
  bool MouseDoubleClicked(QMouseEvent* E);
  bool MouseWheeled(QWheelEvent* E);
  bool KeyPressed(QKeyEvent* E);
  bool KeyReleased(QKeyEvent* E);
  void FocusIn(QFocusEvent* E);
  void FocusOut(QFocusEvent* E);
  // Paints a self-painting control (graphic or custom); false for the others.
  bool Paint(QWidget* W);
  // A click on a control that has no click of its own in the toolkit (a push button's).
  void ClickControl();

  // The widget's own handling of a key (a key a handler changed goes there in its new form).
  virtual void BaseKeyPress(QKeyEvent* E) = 0;

  static TShiftState ShiftOf(Qt::KeyboardModifiers M, Qt::MouseButtons B = Qt::NoButton);

  // The one drag at a time: its source, what it carries, the control under it and whether that
  // control accepts. A control that goes during a drag leaves it (Forget).
  struct TDrag {
    TControl* Source = nullptr;
    TDragObject* Object = nullptr;
    TControl* Target = nullptr;
    QPoint Down;
    bool Started = false;
    bool Accepted = false;
  };
  static TDrag Drag;
  static void StartDrag();
  static void MoveDrag(const QPoint& Global);
  static void EndDrag(const QPoint& Global);
  static void Forget(TControl* Control);
  static uint16_t KeyCodeOf(const QKeyEvent* E);
  // The other way, for input the program makes itself (scripts, tests): the toolkit's key of a
  // virtual key code (Key_unknown for one it has none of), and its modifiers of a shift state.
  static Qt::Key QtKeyOf(uint16_t Key);
  static Qt::KeyboardModifiers QtModifiersOf(TShiftState S);

 protected:
  bool Designing() const;
  bool ToDesigner(TDesignMessage Message);
  TControl* FControl;
};

// A toolkit widget class with the peer's routing.
template <class Base>
class TPeerWidget : public Base, public TWidgetPeer {
 public:
  template <class... A>
  explicit TPeerWidget(TControl* Control, A&&... Args)
      : Base(std::forward<A>(Args)...), TWidgetPeer(Control) {}
  QWidget* Widget() override { return this; }

 protected:
  void mousePressEvent(QMouseEvent* E) override {
    if (!MousePressed(E)) Base::mousePressEvent(E);
  }
  void mouseReleaseEvent(QMouseEvent* E) override {
    if (!MouseReleased(E)) Base::mouseReleaseEvent(E);
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    if (!MouseMoved(E)) Base::mouseMoveEvent(E);
  }
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    if (!MouseDoubleClicked(E)) Base::mouseDoubleClickEvent(E);
  }
  void wheelEvent(QWheelEvent* E) override {
    if (MouseWheeled(E))
      E->accept();
    else
      Base::wheelEvent(E);
  }
  void keyPressEvent(QKeyEvent* E) override {
    if (!KeyPressed(E)) Base::keyPressEvent(E);
  }
  void BaseKeyPress(QKeyEvent* E) override { Base::keyPressEvent(E); }
  void keyReleaseEvent(QKeyEvent* E) override {
    if (!KeyReleased(E)) Base::keyReleaseEvent(E);
  }
  void focusInEvent(QFocusEvent* E) override {
    Base::focusInEvent(E);
    FocusIn(E);
  }
  void focusOutEvent(QFocusEvent* E) override {
    Base::focusOutEvent(E);
    FocusOut(E);
  }
  void paintEvent(QPaintEvent* E) override {
    if (!Paint(this)) Base::paintEvent(E);
  }
};

using TPlainWidget = TPeerWidget<QWidget>;

// A peer's widget as the class its control made it (a line edit, a tree widget, the grid's own);
// null without a peer, or when the widget is of another class.
template <class W>
W* WidgetAs(TWidgetPeer* Peer) {
  return Peer ? dynamic_cast<W*>(Peer->Widget()) : nullptr;
}

// Access to the controls' insides for the window layer's own code.
struct TUiImpl {
  static TWidgetPeer* PeerOf(const TControl* C) { return C->FPeer; }
  static void SetPeer(TControl* C, TWidgetPeer* P) { C->FPeer = P; }
  static TWidgetPeer* MakePeer(TControl* C, TWidgetPeer* ParentPeer) { return C->CreatePeer(ParentPeer); }
  static void FormShowing(TControl* C) { C->FormShowing(); }
  // A ShowModal whose form is destroyed returns at once.
  static void AbandonModal(TCustomForm* Form);
  // Enter or Escape that no control took: the form's default or cancel button.
  static void PressDialogKey(TCustomForm* Form, bool Enter);
  static void ClickButton(TButton* Button);
  static void EditTextEdited(TCustomEdit* Edit, const String& Text);
  // The tree widget's side of a tree view.
  static void* NodeItem(const TTreeNode* Node);
  static void TreeSelected(TCustomTreeView* Tree, TTreeNode* Node);
  static void TreeExpanded(TCustomTreeView* Tree, TTreeNode* Node, bool Expanded);
  static bool TreeMayEdit(TCustomTreeView* Tree, TTreeNode* Node);
  static void TreeEdited(TCustomTreeView* Tree, TTreeNode* Node, const String& Text);
  // The grid's widget and in-place editor.
  static void GridEditorChanged(TCustomGrid* Grid, const String& Text);
  static void GridEditorKey(TCustomGrid* Grid, int Key);
  static void GridEditorLeft(TCustomGrid* Grid);
  static void GridScrolled(TCustomGrid* Grid, bool Vertical, int Value);
  static void GridTyped(TCustomGrid* Grid, const String& Text);
};

namespace UiImpl {
void FlushReleasedWidgets();
void ShutDownToolkit();
// True once the program has exited without ending its window session: the toolkit's own static
// objects may be gone, so widgets are left to the system instead of deleted.
bool ToolkitLeftToSystem();
}  // namespace UiImpl
