// Forms, the application object, the guard at the toolkit's boundary and the stored forms.
#include "platform/ui/Forms.h"

#include <sys/resource.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QMoveEvent>
#include <QtGui/QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiInternal.h"

// Runs windowed programs on top of the toolkit: it starts and ends the toolkit, gives each
// top-level form a window, and drives showing, modal loops, closing and delayed destruction.
// Toolkit events enter through TFormWidget and reach the form inside CallGuarded, which counts the
// nesting and hands exceptions to the application. Closing runs CloseQuery, then OnClose; a
// released form waits in the application's FReleased list until the event loop or ProcessMessages
// empties it. Stored forms are kept as text per class, and CreateForm reads that text before it
// fires OnCreate.
TApplication* Application = nullptr;

// --- The toolkit and the guard ------------------------------------------------------------------
namespace {
// Counts the CallGuarded calls now on the stack. Zero means no guarded handler is running, which
// FlushReleasedWidgets needs before it deletes anything.
int EventDepth = 0;
// Set when StartToolkit made the application object; an object made by someone else leaves this
// null and is not deleted here.
QApplication* OwnToolkit = nullptr;
// The sink that Initialize replaced. It is put back once and cleared, so stopping the session
// twice does not restore it twice.
TMessageSink SinkBefore = nullptr;
bool LeftToSystem = false;
}  // namespace

int UiEventDepth() {
  return EventDepth;
}

namespace {
// Tells of the error being handled that ended the forms' teardown.
void ReportTeardownError() {
  String Message = "unknown error";
  try {
    throw;
  } catch (const Exception& E) {
    Message = E.Message();
    if (Application && Application->OnException) {
      try {
        Application->OnException(Application, E);
        return;
      } catch (...) {
        // The handler failed too: the error stream is left.
      }
    }
  } catch (const std::exception& E) {
    Message = E.what();
  } catch (...) {
  }
  std::fprintf(stderr, "error while the forms were freed: %s\n", Message.c_str());
}

// Ends a window session: the forms and their widgets go while the toolkit is whole. The toolkit's
// application object itself is deleted only from the program's own code (EndWindowSession): once
// the program exits, the toolkit's static objects may already be gone, and its teardown with them.
void StopWindowSession(bool DeleteToolkit) {
  if (Application) {
    try {
      Application->DestroyComponents();
    } catch (...) {
      // A form's OnDestroy (or a teardown under it) raised: every form has gone all the same, and
      // the error is told — to the program's handler, else on the error stream, as no window is
      // left to show it in.
      ReportTeardownError();
    }
  }
  UiImpl::FlushReleasedWidgets();
  if (SinkBefore) {
    MessageSink = SinkBefore;
    SinkBefore = nullptr;
  }
  if (DeleteToolkit && OwnToolkit) {
    delete OwnToolkit;
    OwnToolkit = nullptr;
  }
}
// The program exited without EndWindowSession: our objects still go (their handlers and links may
// hold data of their own), but deleting a widget now would call into a toolkit already torn down.
void StopAtExit() {
  LeftToSystem = true;
  StopWindowSession(false);
}

void StartToolkit() {
  // The toolkit paints the children of one window by a recursion as deep as they are many: a form
  // of tens of thousands of labels needs more stack than the usual 8 MiB. The main thread's stack
  // grows on demand up to the limit in force, so the limit is raised (within the hard one).
  if (rlimit L; getrlimit(RLIMIT_STACK, &L) == 0 && L.rlim_cur != RLIM_INFINITY) {
    rlim_t Want = rlim_t(120) << 20;
    if (L.rlim_cur < Want) {
      L.rlim_cur = L.rlim_max == RLIM_INFINITY ? Want : std::min(Want, L.rlim_max);
      setrlimit(RLIMIT_STACK, &L);
    }
  }
  static int Argc = 1;
  static char Name[] = "kiv";
  static char* Argv[] = {Name, nullptr};
  OwnToolkit = new QApplication(Argc, Argv);
  std::atexit(StopAtExit);
}
}  // namespace

void EnsureToolkit() {
  if (QCoreApplication::instance()) return;
  // With an application object the start goes through Initialize, which also sets the font and the
  // message sink; without one there is just the bare toolkit.
  if (Application) return Application->Initialize();
  StartToolkit();
}

void EndWindowSession() {
  StopWindowSession(true);
}

// Wraps each call from the toolkit into our code, because an exception must not unwind through the
// toolkit's event loop. Sender is passed on to the error handler. The caller gets no sign of
// failure, so a result set inside Fn needs a sensible starting value.
void CallGuarded(TObject* Sender, const std::function<void()>& Fn) {
  // Being a local object, it lowers the count on every way out, and it is still alive while
  // HandleException runs. An error box therefore also counts as being inside an event.
  struct TDepth {
    TDepth() { ++EventDepth; }
    ~TDepth() { --EventDepth; }
  } Depth;
  try {
    Fn();
  } catch (...) {
    if (Application)
      Application->HandleException(Sender);
    else
      std::fprintf(stderr, "unhandled exception in an event handler\n");
  }
}

namespace UiImpl {
// Deletes the widgets let go inside events, once no event is under way.
void FlushReleasedWidgets() {
  // Inside an event a widget waiting for deletion may be the one whose handler is still on the
  // stack, so nothing is deleted until the depth is back to zero.
  if (EventDepth == 0 && QCoreApplication::instance())
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
void ShutDownToolkit() {
  StopWindowSession(false);
}
bool ToolkitLeftToSystem() {
  return LeftToSystem;
}
}  // namespace UiImpl

// --- Type information -------------------------------------------------------------------------
const TTypeInfo* ModalResultTypeInfo() {
  // Built on the first call and kept for the program's life, so callers may hold the pointer. The
  // full 32-bit range is accepted, as a modal result may be a number without a name.
  static const TTypeInfo Info = IntegerTypeInfo("TModalResult", otSLong, INT32_MIN, INT32_MAX,
                                                {{mrNone, "mrNone"},
                                                 {mrOk, "mrOk"},
                                                 {mrCancel, "mrCancel"},
                                                 {mrAbort, "mrAbort"},
                                                 {mrRetry, "mrRetry"},
                                                 {mrIgnore, "mrIgnore"},
                                                 {mrYes, "mrYes"},
                                                 {mrNo, "mrNo"},
                                                 {mrAll, "mrAll"},
                                                 {mrNoToAll, "mrNoToAll"},
                                                 {mrYesToAll, "mrYesToAll"}});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TPosition>) {
  static const TTypeInfo Info = EnumTypeInfo(
      "TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                    "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TBorderIcon>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TWindowState>) {
  static const TTypeInfo Info = EnumTypeInfo("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
  return &Info;
}

// --- The form's window ------------------------------------------------------------------------
namespace {
// Where a window stored at (Left, Top) is shown: there, when its top edge, where a user takes it,
// lies on a screen's work area for a good part; otherwise inside the first screen's work area, as
// near to the stored place as it fits (a form saved on a screen no longer there, or far off).
QPoint OnScreen(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  constexpr int32_t Grip = 28, Reach = 100;  // a title bar's height; how much of it must show
  for (QScreen* S : QGuiApplication::screens()) {
    QRect A = S->availableGeometry();
    int64_t Overlap = std::min<int64_t>(int64_t(Left) + Width, int64_t(A.left()) + A.width()) -
                      std::max<int64_t>(Left, A.left());
    if (Top >= A.top() && int64_t(Top) + Grip <= int64_t(A.top()) + A.height() &&
        Overlap >= std::min<int64_t>(Width, Reach))
      return QPoint(Left, Top);
  }
  QScreen* S = QGuiApplication::primaryScreen();
  if (!S) return QPoint(Left, Top);
  QRect A = S->availableGeometry();
  return QPoint(std::clamp(Left, A.left(), std::max(A.left(), A.left() + A.width() - Width)),
                std::clamp(Top, A.top(), std::max(A.top(), A.top() + A.height() - Height)));
}

class TFormWidget : public TPeerWidget<QWidget> {
 public:
  explicit TFormWidget(TCustomForm* Form) : TPeerWidget<QWidget>(Form, nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
  }
  // The size and place our code gives the window; others come from the user or the window system.
  QSize Expected;
  QPoint ExpectedPlace;

 protected:
  void closeEvent(QCloseEvent* E) override {
    // The window stays; the form decides what closing means.
    E->ignore();
    if (auto* F = DynCast<TCustomForm>(Control())) CallGuarded(F, [F] { F->Close(); });
  }
  void resizeEvent(QResizeEvent* E) override {
    QWidget::resizeEvent(E);
    auto* F = DynCast<TCustomForm>(Control());
    if (!F || E->size() == Expected) return;
    Expected = E->size();
    QSize S = E->size();
    CallGuarded(F, [&] { F->SetClientWidth(S.width()), F->SetClientHeight(S.height()); });
  }
  void moveEvent(QMoveEvent* E) override {
    QWidget::moveEvent(E);
    auto* F = DynCast<TCustomForm>(Control());
    // Moved by the user: the form is where it shows now, and stores that.
    if (!F || !isWindow() || pos() == ExpectedPlace) return;
    ExpectedPlace = pos();
    CallGuarded(F, [&] { F->SetBounds(ExpectedPlace.x(), ExpectedPlace.y(), F->Width(), F->Height()); });
  }
  void keyPressEvent(QKeyEvent* E) override {
    // Keys no control took: Enter presses the default button, Escape the cancel button.
    TPeerWidget<QWidget>::keyPressEvent(E);
    auto* F = DynCast<TCustomForm>(Control());
    if (!F || F->InState(csDesigning)) return;
    bool Enter = E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter;
    if (!Enter && E->key() != Qt::Key_Escape) return;
    CallGuarded(F, [&] { TUiImpl::PressDialogKey(F, Enter); });
  }
};
}  // namespace

// --- TCustomForm ------------------------------------------------------------------------------
TClass TCustomForm::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TCustomForm>()
          .Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
          .Unpublished()
          .Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
          .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.Bits())
          .Unpublished()
          .Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
          .Default(bsSizeable)
          .Unpublished()
          .Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
          .Stored(false)
          .Unpublished()
          .Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
          .Stored(false)
          .Unpublished()
          .Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
          .Default(0)
          .Unpublished()
          .Property("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder)
          .Unpublished()
          .Property("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
          .Unpublished()
          // A form starts with a font of its own and hidden, unlike a control: both are stored
          // whatever they hold, so that a form set to follow its parent's font or to show reads so.
          .Property("ParentFont", &TCustomForm::ParentFont, &TCustomForm::SetParentFont)
          .Unpublished()
          .Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition)
          .Default(poDesigned)
          .Unpublished()
          .Property("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled)
          .Default(1)
          .Unpublished()
          .Property("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight)
          .Unpublished()
          .Property("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible)
          .Unpublished()
          .Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
          .Default(wsNormal)
          .Unpublished()
          .Property("OnActivate", &TCustomForm::OnActivate)
          .Unpublished()
          .Property("OnClose", &TCustomForm::OnClose)
          .Unpublished()
          .Property("OnCloseQuery", &TCustomForm::OnCloseQuery)
          .Unpublished()
          .Property("OnCreate", &TCustomForm::OnCreate)
          .Unpublished()
          .Property("OnDeactivate", &TCustomForm::OnDeactivate)
          .Unpublished()
          .Property("OnDestroy", &TCustomForm::OnDestroy)
          .Unpublished()
          .Property("OnHide", &TCustomForm::OnHide)
          .Unpublished()
          .Property("OnPaint", &TCustomForm::OnPaint)
          .Unpublished()
          .Property("OnResize", &TCustomForm::OnResize)
          .Unpublished()
          .Property("OnShow", &TCustomForm::OnShow)
          .Unpublished()
          .Build();
  return &Info;
}

TClass TForm::StaticClass() {
  // The names are plain strings that the compiler does not check against the properties, so one
  // renamed in a base class has to be renamed here too.
  static const TClassInfo Info =
      TClassBuilder<TForm>()
          .Publish({"ActiveControl",  "BorderIcons",  "BorderStyle",   "Caption",      "ClientHeight",
                    "ClientWidth",    "Color",        "Ctl3D",         "Font",         "KeyPreview",
                    "OldCreateOrder", "ParentFont",   "PixelsPerInch", "PopupMenu",    "Position",
                    "Scaled",         "ShowHint",     "TextHeight",    "Visible",      "WindowState",
                    "OnActivate",     "OnClick",      "OnClose",       "OnCloseQuery", "OnCreate",
                    "OnDblClick",     "OnDeactivate", "OnDestroy",     "OnHide",       "OnKeyDown",
                    "OnKeyPress",     "OnKeyUp",      "OnMouseDown",   "OnMouseMove",  "OnMouseUp",
                    "OnPaint",        "OnResize",     "OnShow"})
          .Build();
  return &Info;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 320;
  FHeight = 240;
  FVisible = false;
  FColor = clBtnFace;
  OwnColorByDefault();
  SetParentFont(false);
  SetParentShowHint(false);
  RegisterRootComponent(this);
}

// Teardown runs to its end even when a handler throws: the first exception is kept and thrown
// again last, and later ones are dropped. OnDestroy runs first, while the form's components still
// exist.
void TCustomForm::Destroy() {
  std::exception_ptr Error;
  Destroying();
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    Error = std::current_exception();
  }
  // A ShowModal still running on this form learns that the form is gone.
  if (FModalLoop) TUiImpl::AbandonModal(this);
  UnregisterRootComponent(this);
  // Without this, FreeReleased would later destroy a form that is already gone.
  if (Application) Application->FReleased.Remove(this);
  try {
    TWinControl::Destroy();
  } catch (...) {
    if (!Error) Error = std::current_exception();
  }
  if (Error) std::rethrow_exception(Error);
}

int32_t TCustomForm::FrameWidth() const {
  return FBorderStyle == bsNone ? 0 : 8;
}
int32_t TCustomForm::FrameHeight() const {
  return FBorderStyle == bsNone ? 0 : 28;
}
TRect TCustomForm::ClientRect() const {
  return Rect(0, 0, std::max(0, FWidth - FrameWidth()), std::max(0, FHeight - FrameHeight()));
}
void TCustomForm::SetClientWidth(int32_t Value) {
  SetBounds(FLeft, FTop, BoundedExtent(int64_t(Value) + FrameWidth()), FHeight);
}
void TCustomForm::SetClientHeight(int32_t Value) {
  SetBounds(FLeft, FTop, FWidth, BoundedExtent(int64_t(Value) + FrameHeight()));
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  FBorderIcons = Value;
  if (FPeer) UpdatePeer();
}
void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  int32_t OldW = FrameWidth(), OldH = FrameHeight();
  FBorderStyle = Value;
  // Read from a stream, Width and Height are already the whole window's. Set otherwise, the frame
  // changes and the client area keeps its size: by the frames' difference, not from the client
  // area, which is cut at 0 in a window smaller than its frame.
  if (!InState(csReading)) {
    FWidth = std::max(0, FWidth - OldW + FrameWidth());
    FHeight = std::max(0, FHeight - OldH + FrameHeight());
  }
  if (FPeer) UpdatePeer();
}

// Accepts null or a control inside this form; the form itself or a foreign control raises
// EInvalidOperation. While the window is hidden the choice is only remembered, and SetVisible
// gives the focus when it shows the window.
void TCustomForm::SetActiveControl(TWinControl* Value) {
  if (FActiveControl == Value) return;
  if (Value && (Value == this || !ContainsControl(Value))) throw EInvalidOperation(UiMsg::CannotFocus);
  FActiveControl = Value;
  // Asks to be told when the control is destroyed, so that Notification can clear the pointer.
  if (Value) Value->FreeNotification(this);
  if (Value && FPeer && FPeer->Widget()->isVisible() && Value->CanFocus()) Value->SetFocus();
}

bool TCustomForm::Active() const {
  return FPeer && FPeer->Widget()->isActiveWindow();
}

TWidgetPeer* TCustomForm::CreatePeer(TWidgetPeer* ParentPeer) {
  if (ParentPeer) {
    // Inside another window (a designer's area) the form still paints its own surface, its colour
    // over its whole extent, as its window does.
    TWidgetPeer* P = TWinControl::CreatePeer(ParentPeer);
    P->Widget()->setAutoFillBackground(true);
    return P;
  }
  return new TFormWidget(this);
}

void TCustomForm::CreateWidget() {
  if (FPeer) return;
  if (FParent) return TWinControl::CreateWidget();
  EnsureToolkit();
  // FPeer is set before the children are created, so they find their parent's widget. The tab
  // order comes last, when the child widgets exist.
  FPeer = CreatePeer(nullptr);
  UpdatePeer();
  for (int I = 0; I < ControlCount(); ++I) Controls(I)->CreateWidget();
  UpdateTabOrder();
}

void TCustomForm::UpdatePeer() {
  if (!FPeer) return;
  FPeer->ApplyCommon();
  QWidget* W = FPeer->Widget();
  if (!W->isWindow()) return;
  W->setWindowTitle(QStr(GetText()));
  Qt::WindowFlags Flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (FBorderStyle == bsNone) Flags = Qt::Window | Qt::FramelessWindowHint;
  if (FBorderIcons.Contains(biSystemMenu)) Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (FBorderIcons.Contains(biMinimize)) Flags |= Qt::WindowMinimizeButtonHint;
  if (FBorderIcons.Contains(biMaximize)) Flags |= Qt::WindowMaximizeButtonHint;
  if (W->windowFlags() != Flags) {
    bool Shown = W->isVisible();
    W->setWindowFlags(Flags);
    if (Shown) W->show();
  }
  auto* FW = WidgetAs<TFormWidget>(FPeer);
  TRect C = ClientRect();
  // The toolkit keeps a picture of a window's whole area (a form stored 32767 square would take
  // 4 GB): a window larger than any screen shows is made no larger than the largest there are,
  // while the form keeps its stored size and lays out its controls in it.
  constexpr int32_t MaxWindowSide = 8192;
  FW->Expected = QSize(std::min(C.Width(), MaxWindowSide), std::min(C.Height(), MaxWindowSide));
  // Brought onto the screen if stored off it; FLeft and FTop keep what is stored.
  FW->ExpectedPlace = OnScreen(FLeft, FTop, FWidth, FHeight);
  W->move(FW->ExpectedPlace);
  W->resize(FW->Expected);
}

void TCustomForm::ShowAt(TPoint Place) {
  FShownApart = true;
  FShownAt = Place;
  UpdatePeer();
}
TPoint TCustomForm::PlaceInParent() const {
  return FShownApart ? FShownAt : TWinControl::PlaceInParent();
}
void TCustomForm::ShowAtStored() {
  FShownApart = false;
  UpdatePeer();
}

void TCustomForm::TextChanged() {
  if (FPeer) UpdatePeer();
}

void TCustomForm::Resize() {
  TWinControl::Resize();
  if (OnResize) OnResize(this);
}

namespace {
// Every control inside Parent, parents before their children; a control may free others as it is
// told, so the list is read afresh at every step.
void TellShowing(TWinControl* Parent) {
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    TUiImpl::FormShowing(C);
    if (auto* W = DynCast<TWinControl>(C); W && I < Parent->ControlCount() && Parent->Controls(I) == C)
      TellShowing(W);
  }
}
}  // namespace

void TCustomForm::SetVisible(bool Value) {
  // Read from a form or set in a designer, the flag is only stored: the application shows a
  // form that says so once it has been read, and a designer shows its forms itself.
  if (InState(csLoading) || InState(csReading) || InState(csDesigning)) {
    FVisible = Value;
    return;
  }
  if (Value) {
    FVisible = true;
    HandleNeeded();
    QWidget* W = FPeer->Widget();
    if (!FShown) {
      FShown = true;
      if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
          (FPosition == poMainFormCenter && !(Application && Application->MainForm()))) {
        if (QScreen* S = QGuiApplication::primaryScreen()) {
          QRect A = S->availableGeometry();
          FLeft = A.x() + (A.width() - FWidth) / 2;
          FTop = A.y() + (A.height() - FHeight) / 2;
        }
      } else if (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
        TCustomForm* M = FPosition == poOwnerFormCenter ? DynCast<TCustomForm>(Owner()) : nullptr;
        if (!M && Application) M = Application->MainForm();
        if (M && M != this) {
          FLeft = M->Left() + (M->Width() - FWidth) / 2;
          FTop = M->Top() + (M->Height() - FHeight) / 2;
        }
      }
      UpdatePeer();
    }
    if (!W->isVisible()) {
      TellShowing(this);
      W->show();
      W->activateWindow();
      DoShow();
      if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->HasWidget())
        FActiveControl->Peer()->Widget()->setFocus(Qt::OtherFocusReason);
    }
  } else {
    FVisible = false;
    if (FPeer && FPeer->Widget()->isVisible()) {
      FPeer->Widget()->hide();
      DoHide();
    }
  }
}

void TCustomForm::Show() {
  if (InState(csDesigning)) {
    // A designer shows the form it designs without changing what the form stores.
    HandleNeeded();
    FPeer->Widget()->show();
    return;
  }
  SetVisible(true);
}

void TCustomForm::Hide() {
  if (InState(csDesigning)) {
    if (FPeer) FPeer->Widget()->hide();
    return;
  }
  SetVisible(false);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

// The local loop of one ShowModal, whether the form went while it ran, and the watchdog that
// ends it when it runs too long.
struct TModalState {
  QEventLoop Loop;
  QTimer Watchdog;
  bool Gone = false;
  bool TimedOut = false;
};

int32_t ModalWatchdogMs = 0;
std::function<void(TCustomForm*)> ModalWatchdogHook;

void TUiImpl::AbandonModal(TCustomForm* Form) {
  TModalState* S = Form->FModalLoop;
  S->Gone = true;
  S->Loop.quit();
  Form->FModalLoop = nullptr;
}

void TUiImpl::PressDialogKey(TCustomForm* Form, bool Enter) {
  // Only the first button found is considered: when it is hidden or disabled, the key does
  // nothing, even if another button would match.
  if (TButton* B = Form->FindButton(Enter); B && B->Visible() && B->Enabled() && B->CanFocus())
    TUiImpl::ClickButton(B);
}

TModalResult TCustomForm::ShowModal() {
  if ((FVisible && FPeer && FPeer->Widget()->isVisible()) || !FEnabled || FModalLevel > 0)
    throw EInvalidOperation(UiMsg::CannotShowModal);
  HandleNeeded();
  TModalState State;
  TModalState* Outer = FModalLoop;
  FModalLoop = &State;
  FModalResult = mrNone;
  ++FModalLevel;
  QWidget* W = FPeer->Widget();
  W->setWindowModality(Qt::ApplicationModal);
  if (ModalWatchdogMs > 0) {
    State.Watchdog.setSingleShot(true);
    QObject::connect(&State.Watchdog, &QTimer::timeout, [this, &State] {
      State.TimedOut = true;
      if (ModalWatchdogHook) CallGuarded(this, [this] { ModalWatchdogHook(this); });
      if (!State.Gone) State.Loop.quit();
    });
    State.Watchdog.start(ModalWatchdogMs);
  }
  auto Leave = [&] {
    --FModalLevel;
    FModalLoop = Outer;
    if (FPeer) FPeer->Widget()->setWindowModality(Qt::NonModal);
  };
  try {
    Show();
    for (;;) {
      if (FModalResult == mrNone) State.Loop.exec();
      if (State.Gone) return mrCancel;  // the form was destroyed meanwhile: nothing of it is left
      if (State.TimedOut) {
        FModalResult = mrCancel;  // ended, whatever the form's handlers would say
        break;
      }
      if (Application && Application->Terminated()) FModalResult = mrCancel;
      if (FModalResult != mrNone) {
        CloseModal();
        if (State.Gone) return mrCancel;
        if (FModalResult != mrNone) break;
      }
    }
    Hide();
  } catch (...) {
    if (!State.Gone) Leave();
    throw;
  }
  Leave();
  return FModalResult;
}

void TCustomForm::CloseModal() {
  // OnCloseQuery and OnClose may free the form: its ShowModal has then returned already.
  TControlWatch Alive(this);
  TCloseAction Action = caHide;
  bool CanClose = CloseQuery();
  if (Alive.Gone()) return;
  if (CanClose && OnClose) OnClose(this, Action);
  if (Alive.Gone()) return;
  if (!CanClose || Action == caNone) FModalResult = mrNone;
  if (FModalResult != mrNone && Action == caFree) Release();
}

void TCustomForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (Value != mrNone && FModalLoop) FModalLoop->Loop.quit();
}

bool TCustomForm::CloseQuery() {
  bool CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  return CanClose;
}

void TCustomForm::Close() {
  if (FModalLevel > 0) return SetModalResult(mrCancel);
  TControlWatch Alive(this);  // a handler below may free the form: it is closed then
  if (!CloseQuery() || Alive.Gone()) return;
  TCloseAction Action = caHide;
  if (OnClose) OnClose(this, Action);
  if (Alive.Gone() || Action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (Action == caHide)
    Hide();
  else if (Action == caMinimize) {
    if (FPeer) FPeer->Widget()->showMinimized();
  } else
    Release();
}

// Normally the form outlives this call, so its own handlers may release it. With no Application it
// is destroyed immediately, and the caller must not use it again.
void TCustomForm::Release() {
  if (Application)
    Application->ReleaseLater(this);
  else
    Destroy();
}

// Searches depth first in child order, going into nested containers, and returns the first match
// or null. Visibility and enabling are not looked at; PressDialogKey tests them.
TButton* TCustomForm::FindButton(bool Default) const {
  std::function<TButton*(const TWinControl*)> Find = [&](const TWinControl* P) -> TButton* {
    for (int I = 0; I < P->ControlCount(); ++I) {
      TControl* C = P->Controls(I);
      if (auto* B = DynCast<TButton>(C); B && (Default ? B->Default() : B->Cancel())) return B;
      if (auto* W = DynCast<TWinControl>(C))
        if (TButton* B = Find(W)) return B;
    }
    return nullptr;
  };
  return Find(this);
}

void TCustomForm::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TWinControl::GetChildren(Proc, Root);
  if (Root != this) return;
  // The components that are not controls (controls are stored inside their parents, menu items
  // inside their menus, an item of no menu among the others).
  for (int I = 0; I < GetComponentCount(); ++I)
    if (TComponent* C = ComponentAt(I); !DynCast<TControl>(C)) {
      auto* Item = DynCast<TMenuItem>(C);
      if (!Item || !Item->HasParent()) Proc(C);
    }
}

// Keeps three things in step with components that come and go: the active control, the form's
// field named after the component, and the designer. An insertion fills the field, a removal
// clears it, and ValidateRename moves it from the old name to the new one.
void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
  if (AComponent && AComponent->Owner() == this && Operation == opInsert)
    UpdateFieldReference(this, AComponent, String(), AComponent->Name());
  else if (AComponent && Operation == opRemove)
    UpdateFieldReference(this, AComponent, AComponent->Name(), String());
  if (FDesigner && !InState(csDestroying)) FDesigner->Notification(AComponent, Operation);
}

void TCustomForm::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  TWinControl::ValidateRename(AComponent, CurName, NewName);
  if (AComponent) UpdateFieldReference(this, AComponent, CurName, NewName);
}

// --- TApplication -----------------------------------------------------------------------------
TClass TApplication::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TApplication>().Build();
  return &Info;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

// The forms go first, while Application still points here, because their Destroy uses it to leave
// FReleased. As in TCustomForm::Destroy, the first exception is thrown again at the end.
void TApplication::Destroy() {
  std::exception_ptr Error;
  try {
    DestroyComponents();
  } catch (...) {
    Error = std::current_exception();
  }
  FMainForm = nullptr;
  if (Application == this) Application = nullptr;
  try {
    TComponent::Destroy();
  } catch (...) {
    if (!Error) Error = std::current_exception();
  }
  if (Error) std::rethrow_exception(Error);
}

void TApplication::Initialize() {
  if (!QCoreApplication::instance()) StartToolkit();
  if (FInitialized) return;
  FInitialized = true;
  // A hidden or closed window must not end the event loop by itself; Terminate does that.
  qApp->setQuitOnLastWindowClosed(false);
  QFont F(QStringLiteral("IPAPGothic"));
  F.setPixelSize(12);
  QApplication::setFont(F);
  // Saved for StopWindowSession, which puts it back. The FInitialized test above keeps a second
  // call from saving our own sink.
  SinkBefore = MessageSink;
  MessageSink = WindowMessageSink;
}

void TApplication::CreateForm(TClass Class, TComponent** Reference) {
  if (!Class || !Class->CreateComponent) throw EInvalidOperation(RtlMsg::AbstractError);
  TComponent* Instance = Class->CreateComponent(this);
  if (Reference) *Reference = Instance;
  try {
    if (HasFormText(Class)) InitComponentFromText(Instance);
    if (auto* F = DynCast<TCustomForm>(Instance)) F->DoCreate();
  } catch (...) {
    if (Reference) *Reference = nullptr;
    try {
      Instance->Destroy();
    } catch (...) {
    }
    throw;
  }
  auto* Form = DynCast<TCustomForm>(Instance);
  if (Form && !FMainForm) FMainForm = Form;
  if (Form && Form->Visible() && !Form->InState(csDesigning)) {
    Form->FVisible = false;
    Form->Show();
  }
}

void TApplication::Run() {
  Initialize();
  if (FMainForm && !FTerminated) FMainForm->Show();
  // Leaving exec is not enough to stop: the loop goes on until Terminate was called or the main
  // form is gone, in which case Notification has cleared FMainForm.
  while (!FTerminated && FMainForm) {
    QApplication::exec();
    UiImpl::FlushReleasedWidgets();
  }
}

void TApplication::Terminate() {
  // The flag is needed besides the exit call, which has no effect before exec runs. Run and
  // ShowModal both test it.
  FTerminated = true;
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

// Handles waiting events, then destroys released forms at once. A handler that releases its own
// form and then calls this must not use the form afterwards. Widgets stay until later if an event
// is still under way.
void TApplication::ProcessMessages() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FreeReleased();
  UiImpl::FlushReleasedWidgets();
}

void TApplication::HandleException(TObject* Sender) {
  try {
    try {
      // Throws the current exception again to sort it by type, so this method may be called only
      // from inside a catch block. Other standard exceptions are wrapped in Exception, so
      // OnException sees one type.
      throw;
    } catch (const Exception& E) {
      if (OnException)
        OnException(Sender, E);
      else
        ShowException(E);
    } catch (const std::exception& E) {
      Exception Wrapped(E.what());
      if (OnException)
        OnException(Sender, Wrapped);
      else
        ShowException(Wrapped);
    }
  } catch (...) {
    // The error handler itself failed: nothing is left to tell but the log.
    std::fprintf(stderr, "error in the application's error handler\n");
  }
}

void TApplication::ShowException(const Exception& E) {
  MessageDlg(E.Message(), mtError, {mbOK});
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMainForm) FMainForm = nullptr;
  // A form destroyed directly while waiting for release leaves the list here, so it is not
  // destroyed twice.
  if (auto* F = DynCast<TCustomForm>(AComponent)) FReleased.Remove(F);
}

// Queues the form once, however often it is released. A single zero timer serves all waiting forms
// and fires after control is back in an event loop. Without a toolkit the form is queued but no
// timer is started.
void TApplication::ReleaseLater(TCustomForm* Form) {
  if (FReleased.IndexOf(Form) < 0) {
    FReleased.Add(Form);
    Form->FreeNotification(this);
  }
  if (FReleasePosted || !QCoreApplication::instance()) return;
  FReleasePosted = true;
  QTimer::singleShot(0, qApp, [this] { FreeReleased(); });
}

void TApplication::FreeReleased() {
  // Cleared first, so that a form released during the loop below can post a new timer.
  FReleasePosted = false;
  // The count is read anew each time, because a Destroy may remove or add other forms. Each form
  // leaves the list before it is destroyed, and CallGuarded lets the rest go on when one fails.
  while (FReleased.Count() > 0) {
    TCustomForm* F = FReleased.Last();
    FReleased.Delete(FReleased.Count() - 1);
    CallGuarded(this, [F] { F->Destroy(); });
  }
}

// --- Stored forms -----------------------------------------------------------------------------
namespace {
struct TFormText {
  std::string Bytes;  // CP932
  String SourceName;
};
std::map<TClass, TFormText>& FormTexts() {
  static std::map<TClass, TFormText> Texts;
  return Texts;
}
}  // namespace

void RegisterFormText(TClass Class, const String& Text, bool Cp932, const String& SourceName) {
  FormTexts()[Class] = {Cp932 ? std::string(Text) : StoredTextAsCp932(Text), SourceName};
}
void UnregisterFormText(TClass Class) {
  FormTexts().erase(Class);
}
bool HasFormText(TClass Class) {
  return FormTexts().count(Class) != 0;
}

void ReadComponentText(TComponent* Root, const String& Text, bool Cp932, const String& SourceName) {
  const String Source = SourceName.empty() ? String(Root->ClassName()) : SourceName;
  std::string Bytes = Cp932 ? std::string(Text) : StoredTextAsCp932(Text);
  TMemoryStream In(Bytes);
  TMemoryStream Binary;
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  Binary.SetSourceName(Source);
  TReader Reader(Binary);
  Reader.OnError = [](TReader* R, const String& Message, bool&) {
    throw EReadError(ReadErrorText(R->ErrorPlace(), Message));
  };
  Reader.ReadRootComponent(Root);
  if (!Root->InState(csDesigning)) CheckFieldsFilled(Root, Source);
}

void InitComponentFromText(TComponent* Root) {
  auto It = FormTexts().find(Root->ClassType());
  if (It == FormTexts().end()) throw EReadError(Format(UiMsg::NoFormText, Root->ClassName()));
  ReadComponentText(Root, It->second.Bytes, true, It->second.SourceName);
}

// The reverse of ReadComponentText. The result is decoded, so pass false for Cp932 when reading it
// back.
String WriteComponentText(TComponent* Root) {
  TMemoryStream Binary;
  Binary.WriteComponent(Root);
  Binary.SetPosition(0);
  TMemoryStream Text;
  ObjectBinaryToText(Binary, Text);
  return Cp932Decode(Text.Bytes());
}
