// The widgets' side of the controls: state pushed into a widget, input routed into the controls'
// hooks, self-painting controls painted with their canvas, and widgets let go safely.
#include <QtCore/QCoreApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <utility>

#include "platform/ui/UiInternal.h"

namespace {
// Joins each control to its widget in both directions. ApplyCommon pushes the control's state out
// to the widget; mouse, key, focus and paint events come in through the handlers below, which call
// the control's hooks through CallGuarded. A hook may destroy the control, and Release then clears
// FControl, so the handlers look at FControl again after a call before they touch the control. The
// static Drag record is shared by all peers, because a drag starts on one widget and passes over
// others.
QWidget* GoingWidget = nullptr;  // the outermost widget whose deletion takes the ones inside
}  // namespace

// Nested scopes keep the outermost widget: when a form goes and a panel inside it goes too,
// GoingWidget stays the form's, and the destructor puts back the value its own scope found.
TWidgetPeer::TGoingWith::TGoingWith(TWidgetPeer* Peer) : FSaved(GoingWidget) {
  if (!GoingWidget && Peer) GoingWidget = Peer->Widget();
}
TWidgetPeer::TGoingWith::~TGoingWith() {
  GoingWidget = FSaved;
}

// Ends the tie between a control and its widget, then picks how the widget dies: left to the
// system, left to the ancestor being deleted, deleted later, or deleted at once. FControl is
// cleared first, so that an event still reaching the widget finds no control to call.
void TWidgetPeer::Release(TWidgetPeer* Peer) {
  if (!Peer) return;
  Peer->FControl = nullptr;
  QWidget* W = Peer->Widget();
  if (UiImpl::ToolkitLeftToSystem()) return;  // the process is ending; the system takes the widget
  // Unbound from its control, it goes with the widget it is inside, a moment later.
  if (GoingWidget && W != GoingWidget && GoingWidget->isAncestorOf(W)) return;
  if (UiEventDepth() > 0) {
    // The toolkit is inside an event, perhaps of this very widget: it goes once that is over.
    W->hide();
    // deleteLater waits for the event loop, so the widget is hidden first; otherwise it would stay
    // on the screen without a control until then.
    W->deleteLater();
  } else {
    delete W;
  }
}

// Copies the control's current state into the widget as a whole, so it can be called after a
// change to any of these properties.
void TWidgetPeer::ApplyCommon() {
  TControl* C = FControl;
  if (!C) return;
  QWidget* W = Widget();
  // A window's place, size and visibility are not set here; only widgets inside another take them
  // from the control.
  if (!W->isWindow()) {
    TPoint Place = C->PlaceInParent();
    W->setGeometry(Place.X, Place.Y, C->FWidth, C->FHeight);
    // While designing, a control with FVisible false still shows, so that it can be picked and
    // edited.
    W->setVisible(C->FVisible || C->InState(csDesigning));
  }
  W->setEnabled(C->FEnabled);
  if (C->FFont) W->setFont(ToQFont(C->FFont));
  QPalette Pal = W->palette();
  Pal.setColor(QPalette::Window, ToQColor(C->FColor));
  // Entry fields and lists fill their background with Base, plain widgets with Window, so the
  // control's colour goes into both. Buttons keep the standard face colour whatever FColor is.
  Pal.setColor(QPalette::Base, ToQColor(C->FColor));
  Pal.setColor(QPalette::Button, ToQColor(clBtnFace));
  if (C->FFont) {
    Pal.setColor(QPalette::WindowText, ToQColor(C->FFont->Color()));
    Pal.setColor(QPalette::Text, ToQColor(C->FFont->Color()));
    Pal.setColor(QPalette::ButtonText, ToQColor(C->FFont->Color()));
  }
  W->setPalette(Pal);
  W->setToolTip(C->FShowHint ? QStr(C->FHint) : QString());
  // Unsetting lets the widget show its parent's cursor, which setting an arrow would not.
  if (C->FCursor == crDefault)
    W->unsetCursor();
  else
    W->setCursor(ToQCursor(C->FCursor));
  // StrongFocus takes the focus by Tab and by click. With FTabStop off only the click remains, but
  // a widget that had NoFocus keeps it, so that a click does not start giving it the focus.
  if (auto* WC = DynCast<TWinControl>(C)) {
    if (WC->FTabStop)
      W->setFocusPolicy(Qt::StrongFocus);
    else if (W->focusPolicy() != Qt::NoFocus)
      W->setFocusPolicy(Qt::ClickFocus);
  }
}

// False too once the control is gone, so true also means that FControl may be used.
bool TWidgetPeer::Designing() const {
  return FControl && FControl->InState(csDesigning);
}

// Call only when Designing() is true, since FControl is used without a test. The answer of
// IsDesignMsg is not looked at.
bool TWidgetPeer::ToDesigner(TDesignMessage Message) {
  TControl* C = FControl;
  TCustomForm* F = C->ParentForm();
  if (F && F->Designer()) CallGuarded(C, [&] { F->Designer()->IsDesignMsg(C, Message); });
  // A designed control never reacts itself, designer or not.
  return true;
}

TShiftState TWidgetPeer::ShiftOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  TShiftState S;
  if (M & Qt::ShiftModifier) S.Include(ssShift);
  if (M & Qt::AltModifier) S.Include(ssAlt);
  if (M & Qt::ControlModifier) S.Include(ssCtrl);
  if (B & Qt::LeftButton) S.Include(ssLeft);
  if (B & Qt::RightButton) S.Include(ssRight);
  if (B & Qt::MiddleButton) S.Include(ssMiddle);
  return S;
}

Qt::KeyboardModifiers TWidgetPeer::QtModifiersOf(TShiftState S) {
  Qt::KeyboardModifiers M;
  if (S.Contains(ssShift)) M |= Qt::ShiftModifier;
  if (S.Contains(ssCtrl)) M |= Qt::ControlModifier;
  if (S.Contains(ssAlt)) M |= Qt::AltModifier;
  return M;
}

// Letters and digits have the same codes on both sides and pass straight through; function keys
// are shifted by their distance from F1, so VK_F1 + 4 gives Key_F5. A key outside these and the
// table gives Key_unknown.
Qt::Key TWidgetPeer::QtKeyOf(uint16_t Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return Qt::Key(Key);
  if (Key >= VK_F1 && Key < VK_F1 + 24) return Qt::Key(Qt::Key_F1 + (Key - VK_F1));
  static const std::pair<uint16_t, Qt::Key> Named[] = {
      {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},       {VK_RETURN, Qt::Key_Return},
      {VK_ESCAPE, Qt::Key_Escape},  {VK_SPACE, Qt::Key_Space},   {VK_PRIOR, Qt::Key_PageUp},
      {VK_NEXT, Qt::Key_PageDown},  {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
      {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
      {VK_DOWN, Qt::Key_Down},      {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete}};
  for (auto [K, Q] : Named)
    if (K == Key) return Q;
  return Qt::Key_unknown;
}

namespace {
// Whatever is neither right nor middle counts as left, including the NoButton that a move event
// carries.
TMouseButton ButtonOf(Qt::MouseButton B) {
  return B == Qt::RightButton ? mbRight : B == Qt::MiddleButton ? mbMiddle : mbLeft;
}
// button() is the one that caused the event, buttons() those held after it. So the Shift of a left
// release no longer contains ssLeft, while Button still says mbLeft.
TDesignMessage MouseMessage(TDesignMessageKind Kind, QMouseEvent* E) {
  TDesignMessage M;
  M.Kind = Kind;
  M.Button = ButtonOf(E->button());
  M.Shift = TWidgetPeer::ShiftOf(E->modifiers(), E->buttons());
  M.X = int32_t(E->position().x());
  M.Y = int32_t(E->position().y());
  return M;
}
}  // namespace

// The way back from QtKeyOf, with Shift, Ctrl and Alt as keys of their own. 0 means the key has no
// code here; KeyPressed then skips KeyDown but still looks at the text.
uint16_t TWidgetPeer::KeyCodeOf(const QKeyEvent* E) {
  int K = E->key();
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return uint16_t('A' + (K - Qt::Key_A));
  if (K >= Qt::Key_0 && K <= Qt::Key_9) return uint16_t('0' + (K - Qt::Key_0));
  if (K >= Qt::Key_F1 && K <= Qt::Key_F24) return uint16_t(VK_F1 + (K - Qt::Key_F1));
  switch (K) {
    case Qt::Key_Backspace:
      return VK_BACK;
    // The toolkit reports Shift+Tab as a key of its own; here it is Tab again, and the Shift is
    // found in the modifiers.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return 0;
  }
}

// --- Dragging -------------------------------------------------------------------------------
TWidgetPeer::TDrag TWidgetPeer::Drag;

namespace {
// The control whose widget is under a point of the screen, or null.
TControl* ControlAt(const QPoint& Global, QPoint& Local) {
  // Climbs from the innermost widget, so that a plain part inside a control's widget, such as a
  // viewport, leads to that control. Local is set only when a control is found.
  for (QWidget* W = QApplication::widgetAt(Global); W; W = W->parentWidget())
    if (auto* P = dynamic_cast<TWidgetPeer*>(W); P && P->Control()) {
      Local = W->mapFromGlobal(Global);
      return P->Control();
    }
  return nullptr;
}
}  // namespace

// Turns a press that has moved far enough into a running drag. Object stays null unless the
// handler supplies one, and the source itself is then what is carried.
void TWidgetPeer::StartDrag() {
  TControl* S = Drag.Source;
  Drag.Started = true;
  TDragObject* Object = nullptr;
  CallGuarded(S, [&] { S->DoStartDrag(Object); });
  if (Drag.Source != S) return;  // the handler ended it
  Drag.Object = Object;
  QApplication::setOverrideCursor(ToQCursor(S->DragCursor()));
}

// One step of a running drag: the target left behind hears dsDragLeave, then the control now under
// the mouse hears dsDragEnter or dsDragMove and says whether it accepts. Each handler may end the
// drag or free a control, so Drag.Source is compared with S after each call.
void TWidgetPeer::MoveDrag(const QPoint& Global) {
  TControl* S = Drag.Source;
  TObject* Carried = Drag.Object ? static_cast<TObject*>(Drag.Object) : S;
  QPoint Local;
  TControl* T = ControlAt(Global, Local);
  // A control being designed is no target, as its handlers must not run.
  if (T && T->InState(csDesigning)) T = nullptr;
  if (T != Drag.Target && Drag.Target) {
    TControl* Old = Drag.Target;
    bool Ignored = false;
    CallGuarded(Old, [&] { Old->DragOver(Carried, Local.x(), Local.y(), dsDragLeave, Ignored); });
    if (Drag.Source != S) return;
  }
  // Worked out before Target is overwritten; afterwards the two would be equal and each step would
  // look like a move.
  bool Entering = T != Drag.Target;
  // Set before the handler runs, so that Forget can clear it if the handler frees T. The
  // comparison with T below then keeps Accepted false.
  Drag.Target = T;
  Drag.Accepted = false;
  if (T) {
    bool Accept = false;
    CallGuarded(
        T, [&] { T->DragOver(Carried, Local.x(), Local.y(), Entering ? dsDragEnter : dsDragMove, Accept); });
    if (Drag.Source != S) return;
    Drag.Accepted = Accept && Drag.Target == T;
  }
  // Changes the cursor StartDrag set instead of stacking another, so that a single restore ends
  // it.
  QApplication::changeOverrideCursor(ToQCursor(Drag.Accepted ? S->DragCursor() : crNoDrop));
}

// Finishes a drag in this order: cursor back, drop on the target, DoEndDrag for the source, record
// cleared. The source gets a null target when nothing took the drop.
void TWidgetPeer::EndDrag(const QPoint& Global) {
  if (!Drag.Started || !Drag.Source) {
    Drag = TDrag{};
    return;
  }
  QApplication::restoreOverrideCursor();
  Drag.Started = false;  // no cursor left to restore, whatever the handlers below do
  TControl* S = Drag.Source;
  QPoint Local;
  // The last move decided about acceptance; the control is looked up again for its local point,
  // and one that differs from the accepted target gets no drop.
  TControl* T = Drag.Accepted ? ControlAt(Global, Local) : nullptr;
  if (T != Drag.Target) T = nullptr;
  TObject* Carried = Drag.Object ? static_cast<TObject*>(Drag.Object) : S;
  if (T) CallGuarded(T, [&] { T->DragDrop(Carried, Local.x(), Local.y()); });
  // A drop handler may have freed the target or the source; Forget has told the drag.
  if (T && Drag.Target != T) T = nullptr;
  if (Drag.Source == S) CallGuarded(S, [&] { S->DoEndDrag(T, Local.x(), Local.y()); });
  Drag = TDrag{};
}

// Losing the source ends the drag and gives the cursor back. Losing the target leaves the drag
// running with nowhere to drop until the next move finds a control.
void TWidgetPeer::Forget(TControl* Control) {
  if (Drag.Source == Control) {
    if (Drag.Started) QApplication::restoreOverrideCursor();
    Drag.Started = false;
    Drag.Source = nullptr;
    Drag.Target = nullptr;
  } else if (Drag.Target == Control) {
    Drag.Target = nullptr;
    Drag.Accepted = false;
  }
}

// Order matters here: FMouseDown is noted, the focus is moved, MouseDown runs, and only then is a
// drag prepared, since the handler may have destroyed the control.
bool TWidgetPeer::MousePressed(QMouseEvent* E) {
  TControl* C = FControl;
  if (!C) return false;
  if (Designing()) return ToDesigner(MouseMessage(dmMouseDown, E));
  TDesignMessage M = MouseMessage(dmMouseDown, E);
  if (E->button() == Qt::LeftButton) C->FMouseDown = true;
  // A click on the form itself, off its controls, takes the focus from the control that has it,
  // so that the control is left as by a click on another (a grid writes the cell being typed).
  // (A press a control leaves unhandled comes up to the form too: that one is no click on it.)
  if (DynCast<TCustomForm>(C) && !Widget()->childAt(E->position().toPoint()))
    if (QWidget* Focus = QApplication::focusWidget();
        Focus && Focus != Widget() && Focus->window() == Widget()->window())
      Widget()->setFocus(Qt::MouseFocusReason);
  // Moving the focus runs the other control's exit handler, which may have destroyed this form.
  if (!FControl) return true;
  CallGuarded(C, [&] { C->MouseDown(M.Button, M.Shift, M.X, M.Y); });
  if (!FControl) return true;
  // A control that drags by itself starts once the mouse has moved a little.
  if (E->button() == Qt::LeftButton && C->DragMode() == dmAutomatic && Drag.Source != C) {
    Drag = TDrag{};
    Drag.Source = C;
    Drag.Down = E->globalPosition().toPoint();
  }
  // When C is already the source, as when its handler above made it so, the record is kept and
  // only the starting point is brought up to date.
  if (Drag.Source == C) Drag.Down = E->globalPosition().toPoint();
  return false;
}

bool TWidgetPeer::MouseReleased(QMouseEvent* E) {
  TControl* C = FControl;
  if (!C) return false;
  if (Designing()) return ToDesigner(MouseMessage(dmMouseUp, E));
  // A release that ends a drag is no click: neither Click nor MouseUp follows.
  if (Drag.Source == C && Drag.Started) {
    C->FMouseDown = false;
    EndDrag(E->globalPosition().toPoint());
    return true;
  }
  // The mouse never moved far enough, so the prepared drag is dropped and the release goes on as
  // an ordinary one.
  if (Drag.Source == C) Drag = TDrag{};
  TDesignMessage M = MouseMessage(dmMouseUp, E);
  bool Click = false;
  if (E->button() == Qt::LeftButton) {
    // A click needs a press that began on this control and a release inside it. Pressing, sliding
    // off and letting go outside gives MouseUp without Click.
    Click = C->FMouseDown && C->FControlStyle.Contains(csClickEvents) && C->ClientRect().Contains({M.X, M.Y});
    C->FMouseDown = false;
  }
  // Click comes before MouseUp. FMouseDown is already cleared, since after the handler the control
  // may be gone.
  if (Click) CallGuarded(C, [&] { C->Click(); });
  if (FControl) CallGuarded(C, [&] { C->MouseUp(M.Button, M.Shift, M.X, M.Y); });
  return !FControl;
}

bool TWidgetPeer::MouseMoved(QMouseEvent* E) {
  TControl* C = FControl;
  if (!C) return false;
  if (Designing()) return ToDesigner(MouseMessage(dmMouseMove, E));
  if (Drag.Source == C && (E->buttons() & Qt::LeftButton)) {
    QPoint Global = E->globalPosition().toPoint();
    // The distance is the sum of both axes: a move of 3 and 2 makes 5 and does not start yet, 3
    // and 3 makes 6 and does.
    if (!Drag.Started && (Global - Drag.Down).manhattanLength() > 5) StartDrag();
    // Tested again because the handler StartDrag calls may have ended the drag. While it runs, the
    // source hears no MouseMove.
    if (Drag.Source == C && Drag.Started) {
      MoveDrag(Global);
      return true;
    }
  }
  TDesignMessage M = MouseMessage(dmMouseMove, E);
  CallGuarded(C, [&] { C->MouseMove(M.Shift, M.X, M.Y); });
  return !FControl;
}

// The toolkit sends this event in place of the second press, so MouseDown is called from here,
// with ssDouble added. FMouseDown is not set, so this event prepares no Click for the release that
// follows.
bool TWidgetPeer::MouseDoubleClicked(QMouseEvent* E) {
  TControl* C = FControl;
  if (!C) return false;
  if (Designing()) return ToDesigner(MouseMessage(dmDblClick, E));
  TDesignMessage M = MouseMessage(dmDblClick, E);
  M.Shift.Include(ssDouble);
  if (C->FControlStyle.Contains(csDoubleClicks)) CallGuarded(C, [&] { C->DblClick(); });
  if (FControl) CallGuarded(C, [&] { C->MouseDown(M.Button, M.Shift, M.X, M.Y); });
  return !FControl;
}

// The angle is passed on in the toolkit's units, where one notch of a usual wheel is 120. Without
// a handler the event is left unhandled.
bool TWidgetPeer::MouseWheeled(QWheelEvent* E) {
  TControl* C = FControl;
  if (!C || !C->OnMouseWheel || Designing()) return false;
  bool Handled = false;
  QPoint P = E->position().toPoint();
  CallGuarded(C, [&] {
    C->OnMouseWheel(C, ShiftOf(E->modifiers(), E->buttons()), E->angleDelta().y(), TPoint{P.x(), P.y()},
                    Handled);
  });
  return Handled || !FControl;
}

// A key passes two stages: KeyDown with its code, then KeyPress with its character. In each, a
// form with KeyPreview hears it before the control. A handler uses the key up by setting Key or Ch
// to 0, which skips whatever would follow.
bool TWidgetPeer::KeyPressed(QKeyEvent* E) {
  auto* C = DynCast<TWinControl>(FControl);
  // Keys a child did not take travel up to its parents; only the focused control hears them.
  if (!C || !Widget()->hasFocus()) return false;
  uint16_t Key = KeyCodeOf(E);
  TShiftState Shift = ShiftOf(E->modifiers());
  if (Designing()) {
    TDesignMessage M;
    M.Kind = dmKeyDown;
    M.Key = Key;
    M.Shift = Shift;
    return ToDesigner(M);
  }
  TCustomForm* Form = C->ParentForm();
  if (Key != 0) {
    // With the form itself focused, Form equals C and this call is skipped; otherwise the form
    // would hear the key twice.
    if (Form && Form != C && Form->KeyPreview()) CallGuarded(Form, [&] { Form->KeyDown(Key, Shift); });
    if (Key != 0 && FControl) CallGuarded(C, [&] { C->KeyDown(Key, Shift); });
    if (!FControl || Key == 0) return true;
  }
  QString Text = E->text();
  // KeyPress gets single ASCII characters only: the printable ones, Enter, Backspace and Escape. A
  // Tab or a Japanese character goes past it.
  if (Text.size() == 1 && Text[0].unicode() < 0x80 &&
      (Text[0].unicode() >= 0x20 || Text[0] == QLatin1Char('\r') || Text[0] == QLatin1Char('\b') ||
       Text[0] == QLatin1Char('\x1b'))) {
    char Ch = char(Text[0].unicode());
    const char Typed = Ch;
    if (Form && Form != C && Form->KeyPreview()) CallGuarded(Form, [&] { Form->KeyPress(Ch); });
    if (Ch != 0 && FControl) CallGuarded(C, [&] { C->KeyPress(Ch); });
    if (!FControl || Ch == 0) return true;
    // A handler may replace the character, say 'a' by 'A'. The widget then gets a copy of the
    // event with the new text and the same key. The uchar cast keeps a char above 127 from turning
    // negative.
    if (Ch != Typed) {
      QKeyEvent Changed(E->type(), E->key(), E->modifiers(), QString(QChar(uchar(Ch))), E->isAutoRepeat());
      BaseKeyPress(&Changed);
      return true;
    }
  }
  return false;
}

bool TWidgetPeer::KeyReleased(QKeyEvent* E) {
  auto* C = DynCast<TWinControl>(FControl);
  if (!C || !Widget()->hasFocus()) return false;
  // The designer is told of key presses only, so a release is just swallowed.
  if (Designing()) return true;
  uint16_t Key = KeyCodeOf(E);
  if (Key == 0) return false;
  TShiftState Shift = ShiftOf(E->modifiers());
  TCustomForm* Form = C->ParentForm();
  if (Form && Form != C && Form->KeyPreview()) CallGuarded(Form, [&] { Form->KeyUp(Key, Shift); });
  if (Key != 0 && FControl) CallGuarded(C, [&] { C->KeyUp(Key, Shift); });
  return !FControl || Key == 0;
}

void TWidgetPeer::FocusIn(QFocusEvent* E) {
  auto* C = DynCast<TWinControl>(FControl);
  if (!C || Designing()) return;
  // Switching windows or opening a popup moves no focus between our controls.
  if (E->reason() == Qt::ActiveWindowFocusReason || E->reason() == Qt::PopupFocusReason) return;
  // The form hears when the control goes, as when it is made active in code.
  if (TCustomForm* F = C->ParentForm(); F && F != static_cast<TControl*>(C)) {
    // Set before DoEnter, so that the handler already finds itself in the active control.
    F->FActiveControl = C;
    C->FreeNotification(F);
  }
  CallGuarded(C, [&] { C->DoEnter(); });
}

// FActiveControl is left alone, so the form still knows which control was last active.
void TWidgetPeer::FocusOut(QFocusEvent* E) {
  auto* C = DynCast<TWinControl>(FControl);
  if (!C || Designing()) return;
  if (E->reason() == Qt::ActiveWindowFocusReason || E->reason() == Qt::PopupFocusReason) return;
  CallGuarded(C, [&] { C->DoExit(); });
}

// Only graphic and custom controls have a canvas to paint on; for others false is returned and
// nothing is drawn.
bool TWidgetPeer::Paint(QWidget* W) {
  TControl* C = FControl;
  if (!C) return false;
  TCanvas* Canvas = nullptr;
  auto* G = DynCast<TGraphicControl>(C);
  auto* CC = G ? nullptr : DynCast<TCustomControl>(C);
  if (G)
    Canvas = G->FCanvas;
  else if (CC)
    Canvas = CC->FCanvas;
  if (!Canvas) return false;
  QPainter P(W);
  TCanvasPainter CP(&P);
  // Font, brush colour and pen colour are set afresh for each painting, so that what a handler
  // changed last time does not carry over.
  Canvas->Font()->Assign(C->Font());
  Canvas->Brush()->SetColor(C->Color());
  Canvas->Pen()->SetColor(clBlack);
  // CP lives in this call only, so the canvas must let go of it before the method returns.
  Canvas->SetPainter(&CP);
  CallGuarded(C, [&] {
    if (G)
      G->Paint();
    else
      CC->Paint();
  });
  // A handler may have destroyed the control (and its canvas) while it painted.
  if (FControl) Canvas->SetPainter(nullptr);
  return true;
}

// Raises Click alone, with no MouseDown or MouseUp around it; a control being designed stays
// silent.
void TWidgetPeer::ClickControl() {
  TControl* C = FControl;
  if (!C || Designing()) return;
  CallGuarded(C, [&] { C->Click(); });
}
