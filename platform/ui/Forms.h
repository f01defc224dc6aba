// Forms, the application object and stored forms. A form is a root component: it owns what it
// holds, is found by name through the global lookup while it lives, and can be read from its
// stored text form, which binds its published fields to the components of the same name and the
// stored event names to its published methods.
#pragma once

#include <functional>

#include "platform/ui/Controls.h"

class TButton;

// --- Modal results ------------------------------------------------------------------------------
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
const TTypeInfo* ModalResultTypeInfo();  // "TModalResult", named values by name

enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
const TTypeInfo* TypeInfoFor(TypeTag<TPosition>);
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
const TTypeInfo* TypeInfoFor(TypeTag<TBorderIcon>);
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
const TTypeInfo* TypeInfoFor(TypeTag<TWindowState>);

using TCloseEvent = TEvent<TObject*, TCloseAction& /*Action*/>;
using TCloseQueryEvent = TEvent<TObject*, bool& /*CanClose*/>;

// What a form designer hooks into a form it designs: input that reaches the form's controls goes
// to it instead of to the controls, and it hears of insertions, removals and changes.
class TDesignerHook {
 public:
  virtual ~TDesignerHook() = default;
  // True when the designer took the input.
  virtual bool IsDesignMsg(TControl* Sender, const TDesignMessage& Message) = 0;
  virtual void Notification(TPersistent* AComponent, TOperation Operation) = 0;
  virtual void Modified() = 0;
};

class TCustomForm : public TWinControl {
  KIV_CLASS(TCustomForm, TWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner);
  void Destroy() override;

  // Shows the form (making its window first) / hides it.
  void Show();
  void Hide();
  // Shows the form modally until its ModalResult is set (a button with a modal result, Close);
  // answers that result. EInvalidOperation for a form already visible.
  TModalResult ShowModal();
  // Asks OnCloseQuery, then OnClose, then acts: hides (caHide), frees later (caFree) or does
  // nothing (caNone). The main form's closing ends the application; a modal form's closing ends
  // its ShowModal with mrCancel.
  void Close();
  // Frees the form once the current event is over.
  void Release();
  virtual bool CloseQuery();

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  bool Modal() const { return FModalLevel > 0; }
  bool Active() const;

  // Inside another window (a designer's area), the place the form shows at there instead of its
  // Left and Top, which it keeps for what it stores; ShowAtStored goes back to them.
  void ShowAt(TPoint Place);
  void ShowAtStored();
  TPoint PlaceInParent() const override;
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
  int32_t TextHeight() const { return FTextHeight; }
  void SetTextHeight(int32_t Value) { FTextHeight = Value; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value) { FWindowState = Value; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }

  // The control that has or last had the focus in this form.
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Value);

  // The frame around the client area: Width and Height count it, ClientWidth and ClientHeight
  // do not (a sizeable frame is 4 pixels wide with a 20-pixel caption).
  TRect ClientRect() const override;
  void SetClientWidth(int32_t Value) override;
  void SetClientHeight(int32_t Value) override;
  void SetVisible(bool Value) override;

  TDesignerHook* Designer() const { return FDesigner; }
  void SetDesigner(TDesignerHook* Value) { FDesigner = Value; }

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Runs OnCreate; the application calls it once the form has been read.
  virtual void DoCreate();

  TNotifyEvent OnActivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnHide;
  TNotifyEvent OnPaint;
  TNotifyEvent OnResize;
  TNotifyEvent OnShow;

 protected:
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;
  virtual void DoShow();
  virtual void DoHide();
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void Resize() override;
  void CreateWidget() override;
  void TextChanged() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;

 private:
  friend class TApplication;
  friend class TWidgetPeer;
  friend struct TUiImpl;
  void CloseModal();
  TButton* FindButton(bool Default) const;
  int32_t FrameWidth() const;
  int32_t FrameHeight() const;

  TDesignerHook* FDesigner = nullptr;
  TWinControl* FActiveControl = nullptr;
  struct TModalState* FModalLoop = nullptr;  // the local event loop of ShowModal
  TModalResult FModalResult = mrNone;
  int32_t FModalLevel = 0;
  int32_t FPixelsPerInch = 96;
  int32_t FTextHeight = 12;
  TPosition FPosition = poDesigned;
  bool FShownApart = false;  // inside another window at FShownAt, not at Left and Top
  TPoint FShownAt;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormBorderStyle FBorderStyle = bsSizeable;
  TWindowState FWindowState = wsNormal;
  bool FScaled = true;
  bool FKeyPreview = false;
  bool FOldCreateOrder = false;
  bool FShown = false;  // placed once (Position applies the first time)
};

// The form a program derives its own from.
class TForm : public TCustomForm {
  KIV_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// --- The application ----------------------------------------------------------------------------
using TExceptionEvent = TEvent<TObject* /*Sender*/, const Exception&>;

class TApplication : public TComponent {
  KIV_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner);
  void Destroy() override;

  // Starts the window session (the toolkit, the message boxes behind the units' messages).
  void Initialize();
  bool Initialized() const { return FInitialized; }
  // Creates a form or data module of Class owned by the application, sets Reference before it is
  // read (handlers may use it), reads its stored text form if one is registered for the class,
  // then runs OnCreate. The first form made becomes the main form. A failure frees the new object,
  // clears Reference and passes on.
  void CreateForm(TClass Class, TComponent** Reference);
  template <class T>
  void CreateForm(T*& Reference) {
    TComponent* Made = nullptr;
    Reference = nullptr;
    CreateForm(T::StaticClass(), &Made);
    Reference = static_cast<T*>(Made);
  }
  // Shows the main form and runs the event loop until the main form closes or Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Runs the events waiting now, then returns.
  void ProcessMessages();

  TCustomForm* MainForm() const { return FMainForm; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }

  // The error handler: called in a catch block with the object whose handler raised; raises
  // OnException if set, else shows the exception's message in an error box. Never throws.
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  TExceptionEvent OnException;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TCustomForm;
  friend struct TUiImpl;
  void ReleaseLater(TCustomForm* Form);
  void FreeReleased();
  TCustomForm* FMainForm = nullptr;
  TList<TCustomForm*> FReleased;
  String FTitle;
  bool FInitialized = false;
  bool FTerminated = false;
  bool FShowHint = true;
  bool FReleasePosted = false;
};

// The one application object, made when the window library starts.
extern TApplication* Application;

// A watchdog on modal loops, for test programs: a ShowModal still running after ModalWatchdogMs
// milliseconds (0, the default: no limit) tells ModalWatchdogHook of its form and ends as if
// cancelled, so that a dialog nobody closes fails its test instead of hanging it.
extern int32_t ModalWatchdogMs;
extern std::function<void(TCustomForm*)> ModalWatchdogHook;

// Ends the window session from the program's main, before it returns: the application's forms
// are freed and the toolkit is shut down while everything it needs still exists. Without it, the
// forms are freed when the program exits, and their widgets and the toolkit are left to the system.
void EndWindowSession();

// Runs Fn as the toolkit's call back into our code does: an exception it raises goes to the
// application's error handler with Sender, and no further.
void CallGuarded(TObject* Sender, const std::function<void()>& Fn);

// --- Stored forms -----------------------------------------------------------------------------
// The stored text form of a class, in UTF-8 (the repository's form) or CP932 bytes (the stored
// form on disk; Cp932 true). CreateForm reads the text registered for the class.
// SourceName is what errors in it name (the stored form's file; none: the class).
void RegisterFormText(TClass Class, const String& Text, bool Cp932 = false, const String& SourceName = "");
void UnregisterFormText(TClass Class);
bool HasFormText(TClass Class);
// Reads a text form into Root: components are created, named and parented, properties set,
// fields bound, event names bound to Root's published methods, and references into other live
// roots resolved through the global lookup. A root that is designing (SetDesigning before the
// read) makes everything it reads designing too.
// An error says where in the text it arose (SourceName, the object, the property, the handler
// an event names); a component whose name no field of Root's class bears is an error too, unless
// Root is designing.
void ReadComponentText(TComponent* Root, const String& Text, bool Cp932 = false,
                       const String& SourceName = "");
// Reads the text registered for Root's class (EResNotFound-like EReadError when there is none).
void InitComponentFromText(TComponent* Root);
// A root written back as a text form in UTF-8.
String WriteComponentText(TComponent* Root);

// Start and stop of the window layer: its classes registered, the application object made.
namespace Ui {
void Initialize();
void Finalize();
}  // namespace Ui
inline constexpr TUnit KivUiUnits[] = {{"Forms", Ui::Initialize, Ui::Finalize}};
