// Controls as components. The control tree (Parent, a parent's Controls) is not the owner tree: a
// form owns its components, a panel parents the controls inside it. Geometry is the controls' own
// pixels, laid out by Align in the parent's client area by our own code.
//
// A control gets its widget when its parent chain reaches a form that has a window (a form gets
// one when it is shown, or when something needs it), and loses it with itself or its parent. The
// control owns the widget; the widget only calls back into the control, and every call back is
// guarded, so that an exception raised in a handler reaches the application's error handler and
// never the toolkit's event loop.
//
// Properties are described once here, unpublished; each class that a form stores publishes the
// ones it shows, in its own order (TClassBuilder::Publish).
#pragma once

#include <cstdint>

#include "platform/ui/Graphics.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TWidgetPeer;  // the widget of a control (internal)

// --- Types of the controls' properties and events -----------------------------------------------
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
const TTypeInfo* TypeInfoFor(TypeTag<TAlign>);
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
const TTypeInfo* TypeInfoFor(TypeTag<TAlignment>);
// The flag of DrawText that lays a text out as the alignment says.
inline TTextFormatFlag AlignmentFlag(TAlignment Value) {
  return Value == taRightJustify ? tfRight : Value == taCenter ? tfCenter : tfLeft;
}

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22,
                         crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                         crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                         crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                         crHandPoint = -21;
const TTypeInfo* CursorTypeInfo();  // "TCursor", named values by name

enum TDragMode : uint8_t { dmManual, dmAutomatic };
const TTypeInfo* TypeInfoFor(TypeTag<TDragMode>);
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;
// A form's frame; a control's border takes the first two (TBorderStyle, its own type information).
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
const TTypeInfo* TypeInfoFor(TypeTag<TFormBorderStyle>);
using TBorderStyle = TFormBorderStyle;
const TTypeInfo* BorderStyleTypeInfo();  // "TBorderStyle": bsNone, bsSingle
enum TImeMode : uint8_t {
  imDisable,
  imClose,
  imOpen,
  imDontCare,
  imSAlpha,
  imAlpha,
  imHira,
  imSKata,
  imKata,
  imChinese,
  imSHanguel,
  imHanguel
};
const TTypeInfo* TypeInfoFor(TypeTag<TImeMode>);

// Key codes of key events (the keyboard's virtual key numbers; letters and digits are their ASCII).
inline constexpr uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                          VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                          VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                          VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112, VK_F2 = 113;

// What a drag carries; the source control unless a start-drag handler gives another.
class TDragObject : public TObject {
  KIV_CLASS(TDragObject, TObject)
 public:
  TDragObject() = default;
};

using TMouseEvent = TEvent<TObject* /*Sender*/, TMouseButton, TShiftState, int32_t /*X*/, int32_t /*Y*/>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int32_t, int32_t>;
// The wheel turned over the control (WheelDelta 120 a notch, positive away from the user; the
// mouse in client coordinates). Handled true: the control's own scrolling does not run; left
// false, the wheel goes on to the control's parent.
using TMouseWheelEvent =
    TEvent<TObject*, TShiftState, int32_t /*WheelDelta*/, TPoint /*MousePos*/, bool& /*Handled*/>;
using TKeyEvent = TEvent<TObject*, uint16_t& /*Key*/, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, char& /*Key*/>;
using TDragOverEvent =
    TEvent<TObject* /*Sender*/, TObject* /*Source*/, int32_t, int32_t, TDragState, bool& /*Accept*/>;
using TDragDropEvent = TEvent<TObject* /*Sender*/, TObject* /*Source*/, int32_t, int32_t>;
using TEndDragEvent = TEvent<TObject* /*Sender*/, TObject* /*Target*/, int32_t, int32_t>;
using TStartDragEvent = TEvent<TObject*, TDragObject*& /*DragObject*/>;

// How a control behaves, set by its class.
enum TControlStyleFlag : uint8_t {
  csAcceptsControls,  // a container in the designer
  csCaptureMouse,
  csClickEvents,  // a press and release inside raise Click
  csSetCaption,   // a new name becomes the caption while the caption was the name
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,  // may be drawn in replicated form (no state of its own that drawing needs)
  csNoStdEvents
};
using TControlStyle = TSet<TControlStyleFlag>;

// Input that reaches a control of a form being designed; the designer takes it instead.
enum TDesignMessageKind : uint8_t { dmMouseDown, dmMouseMove, dmMouseUp, dmDblClick, dmKeyDown };
struct TDesignMessage {
  TDesignMessageKind Kind = dmMouseDown;
  TMouseButton Button = mbLeft;
  TShiftState Shift;
  int32_t X = 0;  // in the control's coordinates
  int32_t Y = 0;
  uint16_t Key = 0;
};

class TControl;

// A call under way on a control. A handler the call runs (a click, a paint, a change) may free the
// control, or its form; the control's teardown marks the watches that name it, and the call
// stops without touching the control again. Watches nest; one thread.
class TControlWatch {
 public:
  explicit TControlWatch(const TControl* Control);
  ~TControlWatch();
  TControlWatch(const TControlWatch&) = delete;
  TControlWatch& operator=(const TControlWatch&) = delete;
  bool Gone() const { return FGone; }
  // Marks the watches on Control: the first step of its teardown (a control that must stop its
  // calls before its own teardown begins may mark them earlier).
  static void ControlGone(const TControl* Control);

 private:
  const TControl* FControl;
  TControlWatch* FPrev;
  bool FGone = false;
};

// A component with a place on a parent: the base of every control.
// The largest size and place a control takes (greater ones are taken at it).
inline constexpr int32_t MaxControlExtent = 32767;
// A size or place worked out from one given (a client size and the frame around it), taken within
// the bounds before the sum can overflow.
inline int32_t BoundedExtent(int64_t Value) {
  return int32_t(Value < -MaxControlExtent  ? -MaxControlExtent
                 : Value > MaxControlExtent ? MaxControlExtent
                                            : Value);
}

class TControl : public TComponent {
  KIV_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  // Destroys the widget, leaves the parent, then the component teardown.
  void Destroy() override;

  TWinControl* Parent() const { return FParent; }
  // Moves the control to another parent (null: none); a parent cannot be the control itself or
  // one of the controls inside it (EInvalidOperation).
  virtual void SetParent(TWinControl* AParent);
  // The form the parent chain ends in, or null.
  TCustomForm* ParentForm() const;

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The area inside the control's borders, in its own coordinates.
  virtual TRect ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Width(); }
  int32_t ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientWidth(int32_t Value);
  virtual void SetClientHeight(int32_t Value);
  TPoint ClientOrigin() const;  // the client area's top left in screen (for a form, window) pixels
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  // The text behind Caption and Text: the caption of a label, panel, button or form, the text of
  // an edit. SetText stores and then calls TextChanged when the text differs.
  virtual String GetText() const { return FText; }
  virtual void SetText(const String& Value);
  String Caption() const { return GetText(); }
  void SetCaption(const String& Value) { SetText(Value); }
  String Text() const { return GetText(); }

  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

  // Repaints soon / now.
  virtual void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  // Starts a drag from this control now (dmManual controls start their own).
  void BeginDrag(bool Immediate);
  bool Dragging() const;

  // Whether the control has its widget now.
  bool HasWidget() const { return FPeer != nullptr; }
  TWidgetPeer* Peer() const { return FPeer; }

  void Loaded() override;
  void ReadState(TReader* Reader) override;
  void SetName(const String& NewName) override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseEvent OnMouseUp;
  TStartDragEvent OnStartDrag;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // For a constructor: a new control of the class has a colour of its own, so that a form stores
  // ParentColor when it is set back to true.
  void OwnColorByDefault() {
    SetParentColor(false);
    FParentColorByDefault = false;
  }

  virtual void TextChanged();
  // Input hooks: each raises its event; a class overrides to add its own behaviour.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);
  // Changes of what the control shows.
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  // The form the control stands on is about to be shown (called for every control on it).
  virtual void FormShowing() {}
  // The parent's font, colour or hint setting changed (the control follows it if told to).
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void ParentShowHintChanged();
  // Called after the bounds changed (the control's own layout follows).
  virtual void Resize();
  // The widget is made by the class (internal; see the window layer's private header) and torn
  // down with the control.
  virtual TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer);
  virtual void CreateWidget();
  virtual void DestroyWidget();
  // Pushes the control's state into its widget (after creation and after every change).
  virtual void UpdatePeer();
  // Where the control's widget stands in its parent's: Left and Top, unless a form shows apart.
  virtual TPoint PlaceInParent() const { return TPoint{FLeft, FTop}; }
  // Whether the control takes mouse input itself (not in design state).
  bool DesignTakesInput() const;

  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  String FText;
  TControlStyle FControlStyle;
  TWinControl* FParent = nullptr;
  TWidgetPeer* FPeer = nullptr;  // null while the control has no widget
  TColor FColor = clWindow;
  bool FVisible = true;
  bool FEnabled = true;

 private:
  friend class TWinControl;
  friend class TCustomForm;
  friend class TWidgetPeer;
  friend struct TUiImpl;
  void FontOnChange(TObject*);
  bool IsColorStored() const { return !FParentColor; }
  // Stored when it differs from what the class starts with, and whenever false as forms have it.
  bool IsParentColorStored() const { return !FParentColor || !FParentColorByDefault; }
  bool IsFontStored() const { return !FParentFont; }
  bool IsShowHintStored() const { return !FParentShowHint; }

  TFont* FFont;
  TPopupMenu* FPopupMenu = nullptr;
  String FHint;
  TCursor FCursor = crDefault;
  TCursor FDragCursor = crDrag;
  TAlign FAlign = alNone;
  TDragMode FDragMode = dmManual;
  bool FParentColor = true;
  bool FParentColorByDefault = true;
  bool FParentFont = true;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FFontFromParent = false;  // the font change under way comes from the parent
  bool FMouseDown = false;       // a left press seen, for Click
};

// A control that can hold controls, take the focus and the keyboard.
class TWinControl : public TControl {
  KIV_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  // Destroys the widgets, then every control inside it (the last one first), then itself.
  void Destroy() override;

  int ControlCount() const { return FControls.Count(); }
  TControl* Controls(int Index) const { return FControls.Get(Index); }
  // Whether Control is this one or inside it.
  bool ContainsControl(const TControl* Control) const;

  bool HandleAllocated() const { return HasWidget(); }
  // Makes the widget now: the parent chain must end in a form (EInvalidOperation otherwise).
  void HandleNeeded();

  // Align layout: Realign lays out the aligned controls now; between DisableAlign and EnableAlign
  // (and while the control is read from a stream) layout waits.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void Realign();

  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);
  // Position among the parent's controls that take the tab key (-1 without parent).
  int32_t TabOrder() const;
  void SetTabOrder(int32_t Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value) { FImeMode = Value; }
  const String& ImeName() const { return FImeName; }
  void SetImeName(const String& Value) { FImeName = Value; }

  bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Loaded() override;
  void ReadState(TReader* Reader) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

 protected:
  // For a constructor: a new control of the class takes the tab key, so that a form stores
  // TabStop when it is set to false.
  void TabStopByDefault() {
    SetTabStop(true);
    FTabStopByDefault = true;
  }
  // Stored whenever true, as forms have it, and when it differs from what the class starts with.
  bool IsTabStopStored() const { return FTabStop || FTabStopByDefault; }
  // Lays out the aligned controls in Rect (the client area less what AdjustClientRect takes).
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect) const;
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void Ctl3DChanged();
  void FontChanged() override;
  void ColorChanged() override;
  void ParentShowHintChanged() override;
  void CreateWidget() override;
  void DestroyWidget() override;
  void Resize() override;
  // The toolkit's focus chain in the order of TabOrder.
  void UpdateTabOrder();
  // Puts the controls whose TabOrder was read at the places they asked for, after reading.
  void FixupTabList();

 private:
  friend class TControl;
  friend class TCustomForm;
  friend class TWidgetPeer;
  friend struct TUiImpl;
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  void AlignControl(TControl* AControl);
  bool IsCtl3DStored() const { return !FParentCtl3D; }

  TList<TControl*> FControls;
  TList<TWinControl*> FTabList;
  String FImeName;
  int32_t FAlignLevel = 0;
  bool FRealignNeeded = false;
  bool FAligning = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FTabStop = false;
  bool FTabStopByDefault = false;
  // A TabOrder read from a stream waits here until the parent has read all its controls: applied
  // one by one, each would be clamped to the controls read so far.
  bool FTabOrderRead = false;
  int32_t FReadTabOrder = 0;
  TImeMode FImeMode = imDontCare;
};

// A control without a window of its own in the model (a label, a splitter): it paints itself.
class TGraphicControl : public TControl {
  KIV_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  void Destroy() override;
  TCanvas* Canvas() const { return FCanvas; }

 protected:
  // Paints with Canvas, which draws only while Paint runs.
  virtual void Paint();

 private:
  friend class TWidgetPeer;
  TCanvas* FCanvas;
};

// A windowed control that paints itself (a panel, a grid).
class TCustomControl : public TWinControl {
  KIV_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  void Destroy() override;
  TCanvas* Canvas() const { return FCanvas; }

 protected:
  virtual void Paint();

 private:
  friend class TWidgetPeer;
  TCanvas* FCanvas;
};

// A menu a control shows on a right click. The layer holds the reference only; menus themselves
// are not built yet.
class TPopupMenu : public TComponent {
  KIV_CLASS(TPopupMenu, TComponent)
 public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
};

// Messages of the window layer.
namespace UiMsg {
inline constexpr const char* ParentRequired = "ｺﾝﾄﾛｰﾙ '%s' には親ｳｨﾝﾄﾞｳがありません";
inline constexpr const char* ControlParentSelf = "ｺﾝﾄﾛｰﾙ '%s' を自身の中に置くことはできません";
inline constexpr const char* CannotShowModal = "表示中のｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにはできません";
inline constexpr const char* CannotFocus = "無効または非表示のｳｨﾝﾄﾞｳにはﾌｫｰｶｽを移動できません";
inline constexpr const char* NoFormText = "ｸﾗｽ %s のﾌｫｰﾑが登録されていません";
}  // namespace UiMsg
