// TControl, TWinControl, TGraphicControl and TCustomControl: the control tree, Align layout, the
// widgets' lifetime, and the routing of the toolkit's input into the controls' hooks.
#include "platform/ui/Controls.h"

#include <QtGui/QCursor>
#include <QtGui/QPalette>
#include <algorithm>

#include "platform/streams/Streams.h"
#include "platform/ui/UiInternal.h"

// --- Type information -------------------------------------------------------------------------
const TTypeInfo* TypeInfoFor(TypeTag<TAlign>) {
  // The names carry no numbers, so they have to stand in the order of the enum's values; one put
  // in the middle alone would shift the meaning of those after it. The same holds for the enum
  // tables below.
  static const TTypeInfo Info =
      EnumTypeInfo("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TAlignment>) {
  static const TTypeInfo Info = EnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TDragMode>) {
  static const TTypeInfo Info = EnumTypeInfo("TDragMode", {"dmManual", "dmAutomatic"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TFormBorderStyle>) {
  static const TTypeInfo Info = EnumTypeInfo(
      "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
  return &Info;
}
const TTypeInfo* BorderStyleTypeInfo() {
  static const TTypeInfo Info = EnumTypeInfo("TBorderStyle", {"bsNone", "bsSingle"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TImeMode>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TImeMode", {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha",
                                "imHira", "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"});
  return &Info;
}
const TTypeInfo* CursorTypeInfo() {
  // A cursor is an integer with names for the standard shapes, not an enum, so a number without a
  // name is still accepted within the signed 16-bit range. The properties ask for this type by
  // name, as their C++ type does not tell a cursor from a number.
  static const TTypeInfo Info = IntegerTypeInfo("TCursor", otSWord, INT16_MIN, INT16_MAX,
                                                {{crDefault, "crDefault"},
                                                 {crNone, "crNone"},
                                                 {crArrow, "crArrow"},
                                                 {crCross, "crCross"},
                                                 {crIBeam, "crIBeam"},
                                                 {crSize, "crSize"},
                                                 {crSizeNESW, "crSizeNESW"},
                                                 {crSizeNS, "crSizeNS"},
                                                 {crSizeNWSE, "crSizeNWSE"},
                                                 {crSizeWE, "crSizeWE"},
                                                 {crUpArrow, "crUpArrow"},
                                                 {crHourGlass, "crHourGlass"},
                                                 {crDrag, "crDrag"},
                                                 {crNoDrop, "crNoDrop"},
                                                 {crHSplit, "crHSplit"},
                                                 {crVSplit, "crVSplit"},
                                                 {crMultiDrag, "crMultiDrag"},
                                                 {crSQLWait, "crSQLWait"},
                                                 {crNo, "crNo"},
                                                 {crAppStart, "crAppStart"},
                                                 {crHelp, "crHelp"},
                                                 {crHandPoint, "crHandPoint"}});
  return &Info;
}

// Shapes that Qt does not tell apart share one: crSQLWait looks like crHourGlass and crMultiDrag
// like crDrag. crDefault, crArrow and a number without a shape of its own all show the arrow.
Qt::CursorShape ToQCursor(TCursor Cursor) {
  switch (Cursor) {
    case crNone:
      return Qt::BlankCursor;
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crSize:
      return Qt::SizeAllCursor;
    case crSizeNESW:
      return Qt::SizeBDiagCursor;
    case crSizeNS:
      return Qt::SizeVerCursor;
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crSizeWE:
      return Qt::SizeHorCursor;
    case crUpArrow:
      return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
      return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
      return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
      return Qt::ForbiddenCursor;
    case crHSplit:
      return Qt::SplitHCursor;
    case crVSplit:
      return Qt::SplitVCursor;
    case crAppStart:
      return Qt::BusyCursor;
    case crHelp:
      return Qt::WhatsThisCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

TClass TDragObject::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDragObject>().Build();
  return &Info;
}

TClass TPopupMenu::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPopupMenu>().Build();
  return &Info;
}

// --- TControl ---------------------------------------------------------------------------------
TClass TControl::StaticClass() {
  // A Default given here has to agree with what the constructors set, or a control fresh from its
  // constructor and one read from a form that left the value out would differ.
  static const TClassInfo Info =
      TClassBuilder<TControl>()
          .Property("Left", &TControl::Left, &TControl::SetLeft)
          .Property("Top", &TControl::Top, &TControl::SetTop)
          .Property("Width", &TControl::Width, &TControl::SetWidth)
          .Property("Height", &TControl::Height, &TControl::SetHeight)
          .Property("Cursor", &TControl::Cursor, &TControl::SetCursor)
          .Type(CursorTypeInfo())
          .Default(crDefault)
          .Property("Hint", &TControl::Hint, &TControl::SetHint)
          // Described here, published by the classes that show them.
          .Property("Align", &TControl::Align, &TControl::SetAlign)
          .Default(alNone)
          .Unpublished()
          .Property("Caption", &TControl::Caption, &TControl::SetCaption)
          .Unpublished()
          .Property("Text", &TControl::Text, &TControl::SetText)
          .Unpublished()
          .Property("Color", &TControl::Color, &TControl::SetColor)
          .Type(ColorTypeInfo())
          // No default: classes start from different colours, so a colour of its own is always
          // written.
          .Stored(&TControl::IsColorStored)
          .Unpublished()
          .Property("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor)
          .Type(CursorTypeInfo())
          .Default(crDrag)
          .Unpublished()
          .Property("DragMode", &TControl::DragMode, &TControl::SetDragMode)
          .Default(dmManual)
          .Unpublished()
          .Property("Enabled", &TControl::Enabled, &TControl::SetEnabled)
          .Default(1)
          .Unpublished()
          .Property("Font", &TControl::Font, &TControl::SetFont)
          .Stored(&TControl::IsFontStored)
          .Unpublished()
          .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
          .Stored(&TControl::IsParentColorStored)
          .Unpublished()
          .Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
          .Default(1)
          .Unpublished()
          .Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
          .Default(1)
          .Unpublished()
          .Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
          .Unpublished()
          .Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
          .Stored(&TControl::IsShowHintStored)
          .Unpublished()
          .Property("Visible", &TControl::Visible, &TControl::SetVisible)
          .Default(1)
          .Unpublished()
          .Property("OnClick", &TControl::OnClick)
          .Unpublished()
          .Property("OnDblClick", &TControl::OnDblClick)
          .Unpublished()
          .Property("OnDragDrop", &TControl::OnDragDrop)
          .Unpublished()
          .Property("OnDragOver", &TControl::OnDragOver)
          .Unpublished()
          .Property("OnEndDrag", &TControl::OnEndDrag)
          .Unpublished()
          .Property("OnMouseDown", &TControl::OnMouseDown)
          .Unpublished()
          .Property("OnMouseMove", &TControl::OnMouseMove)
          .Unpublished()
          .Property("OnMouseUp", &TControl::OnMouseUp)
          .Unpublished()
          .Property("OnStartDrag", &TControl::OnStartDrag)
          .Unpublished()
          .Build();
  return &Info;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(new TFont) {
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // The font reports changes made to it in place, so altering one of its settings unties it from
  // the parent's font and refreshes the widget.
  FFont->OnChange = TNotifyEvent::Bind<&TControl::FontOnChange>(this);
}

// --- TControlWatch -------------------------------------------------------------------------------
namespace {
// The chain is shared by all controls and has no lock, so watches belong to one thread.
TControlWatch* Watches = nullptr;  // innermost first
}

// Lets a method learn that a handler destroyed the control it is working on. The watch keeps the
// pointer for comparing and does not follow it, so it can still be asked when the control is gone.
TControlWatch::TControlWatch(const TControl* Control) : FControl(Control), FPrev(Watches) {
  Watches = this;
}
TControlWatch::~TControlWatch() {
  // The head moves back without a search, which is right only when watches end in the reverse
  // order of their making. They must therefore be local variables.
  Watches = FPrev;
}
void TControlWatch::ControlGone(const TControl* Control) {
  // The whole chain is walked because nested calls may each watch the same control, and each has
  // to be told.
  for (TControlWatch* W = Watches; W; W = W->FPrev)
    if (W->FControl == Control) W->FGone = true;
}

void TControl::Destroy() {
  // The watches are told before the steps below can run other code or fail.
  TControlWatch::ControlGone(this);
  std::exception_ptr Error;
  // The first error is kept and the teardown goes on, so a failing step does not leave a
  // half-destroyed control; the error is thrown again at the very end.
  auto Keep = [&Error] {
    if (!Error) Error = std::current_exception();
  };
  Destroying();
  TWidgetPeer::Forget(this);
  try {
    if (FPeer) DestroyWidget();
  } catch (...) {
    Keep();
  }
  if (FParent) {
    try {
      FParent->RemoveControl(this);
    } catch (...) {
      Keep();
      if (FParent) FParent->FControls.Remove(this);
      FParent = nullptr;
    }
  }
  // Takes back the notice that SetPopupMenu asked for, so the menu does not keep a pointer to a
  // dead control.
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  FFont->Free();
  // From here on the control has no font; ParentFontChanged tests for that.
  FFont = nullptr;
  try {
    TComponent::Destroy();
  } catch (...) {
    Keep();
  }
  if (Error) std::rethrow_exception(Error);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  // A parent that lies inside the control would close a ring, and the loops that climb to the top,
  // such as ParentForm, would not end. The test comes before the removal, so a refused parent
  // leaves the control where it was.
  if (AParent && (static_cast<TControl*>(AParent) == this ||
                  (DynCast<TWinControl>(this) && static_cast<TWinControl*>(this)->ContainsControl(AParent))))
    throw EInvalidOperation(Format(UiMsg::ControlParentSelf, Name()));
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

// Climbs to the topmost control and returns it if it is a form, itself included. A tree that does
// not hang in a form gives null.
TCustomForm* TControl::ParentForm() const {
  const TControl* C = this;
  while (C->FParent) C = C->FParent;
  return DynCast<TCustomForm>(const_cast<TControl*>(C));
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // A size or place beyond any screen comes from a corrupt or hostile form (a stored height of
  // hundreds of millions would ask for an image of tens of gigabytes): it is taken at the bound.
  AWidth = std::clamp<int32_t>(AWidth, 0, MaxControlExtent);
  AHeight = std::clamp<int32_t>(AHeight, 0, MaxControlExtent);
  ALeft = std::clamp<int32_t>(ALeft, -MaxControlExtent, MaxControlExtent);
  ATop = std::clamp<int32_t>(ATop, -MaxControlExtent, MaxControlExtent);
  // Compared after the clamping, so a control already in place costs no widget update and no
  // Resize when its parent lays out again.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool Sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FPeer) UpdatePeer();
  // An aligned control that changes makes its parent lay out again (which may undo the change).
  if (FParent && FAlign != alNone) FParent->AlignControl(this);
  // Resize comes last, when the fields, the widget and the parent's layout are settled; the size
  // it finds may be the one the layout gave and not the one asked for.
  if (Sized) Resize();
}

TRect TControl::ClientRect() const {
  return Rect(0, 0, FWidth, FHeight);
}
void TControl::SetClientWidth(int32_t Value) {
  // The frame, which is the outer width less the client width, is added to what was asked: 200
  // asked with 108 outside and 100 inside gives 208. The sum is made in 64 bits, so a huge value
  // cannot overflow before it is bounded.
  SetWidth(BoundedExtent(int64_t(Value) + FWidth - ClientWidth()));
}
void TControl::SetClientHeight(int32_t Value) {
  SetHeight(BoundedExtent(int64_t(Value) + FHeight - ClientHeight()));
}

TPoint TControl::ClientOrigin() const {
  if (!FParent) {
    // A form: its window's client area stands inside its frame.
    TRect C = ClientRect();
    // The frame is taken as equally thick at the left, right and bottom, and the title gets the
    // rest. An outer 108 by 130 around a client area of 100 by 100 gives sides of 8 / 2 = 4 and a
    // top of 30 - 4 = 26.
    return {FLeft + (FWidth - C.Width()) / 2, FTop + (FHeight - C.Height()) - (FWidth - C.Width()) / 2};
  }
  // The sum runs up through the parents to the form, each adding its child's place within it.
  TPoint P = FParent->ClientOrigin(), Place = PlaceInParent();
  return {P.X + Place.X, P.Y + Place.Y};
}
TPoint TControl::ClientToScreen(TPoint P) const {
  TPoint O = ClientOrigin();
  return {P.X + O.X, P.Y + O.Y};
}
TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint O = ClientOrigin();
  return {P.X - O.X, P.Y - O.Y};
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  TAlign Old = FAlign;
  FAlign = Value;
  // Turned from one axis to the other (a left strip made a top one): the stretched extent was
  // the parent's, so the control keeps its thickness across the new side instead.
  auto Across = [](TAlign A) { return A == alLeft || A == alRight; };
  auto Along = [](TAlign A) { return A == alTop || A == alBottom; };
  // A left strip 40 wide and 300 high that becomes alTop is turned to 300 by 40, and the parent
  // then stretches its width alone. While loading nothing is swapped, so the order in which Align
  // and the sizes are read does not turn a stored size around.
  if (!InState(csLoading) && ((Across(Old) && Along(Value)) || (Along(Old) && Across(Value)))) {
    std::swap(FWidth, FHeight);
    if (FPeer) UpdatePeer();
    Resize();
  }
  // The old value counts too: a control turned to alNone gives up its strip, and the others have
  // to close the gap.
  if (FParent && (Old != alNone || Value != alNone)) FParent->AlignControl(this);
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  VisibleChanged();
  // An aligned control gives its strip back when hidden and takes it again when shown.
  if (FParent && FAlign != alNone) FParent->AlignControl(this);
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  EnabledChanged();
}

void TControl::SetColor(TColor Value) {
  // Setting the colour the control already has from its parent still goes through, as it turns
  // ParentColor off and keeps that colour when the parent's changes.
  if (FColor == Value && !FParentColor) return;
  FColor = Value;
  FParentColor = false;
  ColorChanged();
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  // Turning the flag on takes the parent's colour at once; turning it off leaves the colour as it
  // stands.
  if (Value && FParent) ParentColorChanged();
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value && FParent) ParentFontChanged();
}

void TControl::FontOnChange(TObject*) {
  // A change made from outside makes the font the control's own. One that ParentFontChanged is
  // copying down, marked by FFontFromParent, keeps the tie.
  if (!FFontFromParent) FParentFont = false;
  FontChanged();
}

void TControl::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  if (FPeer) UpdatePeer();
}

void TControl::SetShowHint(bool Value) {
  // Cleared before the comparison, so that setting even the same value makes it the control's own.
  FParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  if (FPeer) UpdatePeer();
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  if (Value && FParent) ParentShowHintChanged();
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  if (FPeer) UpdatePeer();
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  // A control follows one menu at a time: the old one is let go, and the new one is asked to tell
  // when it is freed, so that Notification can clear the pointer.
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  TextChanged();
}

void TControl::TextChanged() {
  Invalidate();
}

void TControl::SetName(const String& NewName) {
  // A control whose caption is its name follows a rename (what a designer's new control does).
  bool Follow = FControlStyle.Contains(csSetCaption) && GetText() == Name() && !InState(csLoading) &&
                !InState(csReading);
  // The caption was compared before this line because the rename changes what Name() returns. The
  // caption Button1 of a control named Button1 follows to the new name, while Save stays.
  TComponent::SetName(NewName);
  if (Follow) SetText(NewName);
}

void TControl::Invalidate() {
  if (FPeer) FPeer->Widget()->update();
}
void TControl::Repaint() {
  if (FPeer) FPeer->Widget()->repaint();
}
void TControl::BringToFront() {
  if (FParent) {
    // FControls is kept from back to front, so the front is the end of the list. The list is
    // changed even without a widget, and later widgets are made in that order.
    FParent->FControls.Remove(this);
    FParent->FControls.Add(this);
  }
  if (FPeer) FPeer->Widget()->raise();
}
void TControl::SendToBack() {
  if (FParent) {
    FParent->FControls.Remove(this);
    FParent->FControls.Insert(0, this);
  }
  if (FPeer) FPeer->Widget()->lower();
}

void TControl::BeginDrag(bool Immediate) {
  TWidgetPeer::Forget(this);
  // Without Immediate nothing moves yet: the source and the mouse position are noted, and Dragging
  // answers false until the drag has been started.
  TWidgetPeer::Drag.Source = this;
  TWidgetPeer::Drag.Down = QCursor::pos();
  if (Immediate) TWidgetPeer::StartDrag();
}

bool TControl::Dragging() const {
  return TWidgetPeer::Drag.Source == this && TWidgetPeer::Drag.Started;
}

void TControl::Loaded() {
  TComponent::Loaded();
  // While the parent flags are on, the parent's font and colour win over whatever was read for the
  // control, so they are taken once more when loading is over.
  if (FParentFont && FParent) ParentFontChanged();
  if (FParentColor && FParent) ParentColorChanged();
}

void TControl::ReadState(TReader* Reader) {
  // The controls of a stored form nest by parent: the reader's parent is the control whose
  // children are being read.
  if (auto* P = DynCast<TWinControl>(Reader->Parent()); P && P != this) SetParent(P);
  // The parent was set first, so its font and colour are inherited before the control's own stored
  // values are read and can replace them.
  TComponent::ReadState(Reader);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  // No control reacts to an insertion, and a form may own thousands of controls: passing each
  // insertion on to all of them would make reading a form quadratic (a form's own part, its
  // fields, runs before this).
  if (Operation == opInsert) return;
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  // Without a handler nothing can be dropped here. With one the answer starts as true, so a
  // handler that leaves Accept alone accepts.
  Accept = bool(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}
void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}
void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::FontChanged() {
  if (FPeer) UpdatePeer();
  Invalidate();
}
void TControl::ColorChanged() {
  if (FPeer) UpdatePeer();
  Invalidate();
}
void TControl::EnabledChanged() {
  if (FPeer) UpdatePeer();
}
void TControl::VisibleChanged() {
  if (FPeer) UpdatePeer();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent || !FFont) return;
  // Tells FontOnChange that the change comes from the parent. It is reset on an exception too;
  // left on, it would keep later changes by the program from untying the font.
  FFontFromParent = true;
  try {
    FFont->Assign(FParent->Font());
  } catch (...) {
    FFontFromParent = false;
    throw;
  }
  FFontFromParent = false;
  FParentFont = true;
}
void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  // Written straight into the field because SetColor would turn ParentColor off. The flag is set
  // again at the end in case something run by ColorChanged cleared it.
  FColor = FParent->Color();
  ColorChanged();
  FParentColor = true;
}
void TControl::ParentShowHintChanged() {
  if (!FParentShowHint || !FParent) return;
  FShowHint = FParent->ShowHint();
  if (FPeer) UpdatePeer();
}

void TControl::Resize() {}

TWidgetPeer* TControl::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TPlainWidget(this, ParentPeer ? ParentPeer->Widget() : nullptr);
}

void TControl::CreateWidget() {
  // A widget needs its parent's widget to stand in. Without that nothing happens here, and the
  // parent's own CreateWidget comes back for its children later.
  if (FPeer || !FParent || !FParent->FPeer) return;
  EnsureToolkit();
  FPeer = CreatePeer(FParent->FPeer);
  UpdatePeer();
}

void TControl::DestroyWidget() {
  TWidgetPeer* P = FPeer;
  // Cleared before the release, so that code run while the widget goes finds none and does not use
  // it.
  FPeer = nullptr;
  TWidgetPeer::Release(P);
}

void TControl::UpdatePeer() {
  if (FPeer) FPeer->ApplyCommon();
}

bool TControl::DesignTakesInput() const {
  return InState(csDesigning);
}

// --- TWinControl ------------------------------------------------------------------------------
TClass TWinControl::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TWinControl>()
          .Property("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D)
          .Stored(&TWinControl::IsCtl3DStored)
          .Unpublished()
          .Property("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D)
          .Default(1)
          .Unpublished()
          .Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
          .Default(-1)
          .Unpublished()
          .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
          .Stored(&TWinControl::IsTabStopStored)
          .Unpublished()
          .Property("ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode)
          .Default(imDontCare)
          .Unpublished()
          .Property("ImeName", &TWinControl::ImeName, &TWinControl::SetImeName)
          .Unpublished()
          .Property("OnEnter", &TWinControl::OnEnter)
          .Unpublished()
          .Property("OnExit", &TWinControl::OnExit)
          .Unpublished()
          .Property("OnKeyDown", &TWinControl::OnKeyDown)
          .Unpublished()
          .Property("OnKeyPress", &TWinControl::OnKeyPress)
          .Unpublished()
          .Property("OnKeyUp", &TWinControl::OnKeyUp)
          .Unpublished()
          .Build();
  return &Info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

void TWinControl::Destroy() {
  std::exception_ptr Error;
  Destroying();
  // The widgets first, the inner ones before their parents', so that the toolkit never deletes
  // a child widget that a control still holds.
  try {
    if (FPeer) DestroyWidget();
  } catch (...) {
    Error = std::current_exception();
  }
  // The controls inside go with their parent, whoever owns them; the last one first, looking at
  // the list afresh each time, as a control's teardown may take others with it.
  while (FControls.Count() > 0) {
    TControl* C = FControls.Last();
    // Taken out before it is destroyed, so the list gets shorter on each turn and the loop ends
    // even when a child's teardown throws. RemoveControl does no layout while this control is
    // being destroyed.
    RemoveControl(C);
    try {
      C->Destroy();
    } catch (...) {
      if (!Error) Error = std::current_exception();
    }
  }
  try {
    TControl::Destroy();
  } catch (...) {
    if (!Error) Error = std::current_exception();
  }
  if (Error) std::rethrow_exception(Error);
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  // A control counts as containing itself.
  for (const TControl* C = Control; C; C = C->FParent)
    if (C == this) return true;
  return false;
}

void TWinControl::HandleNeeded() {
  if (FPeer) return;
  if (FParent) {
    // The parent's CreateWidget makes the widgets of its children too, so this one often has its
    // own when the call returns.
    FParent->HandleNeeded();
    if (!FPeer) CreateWidget();  // a parent that had its window already
    return;
  }
  if (DynCast<TCustomForm>(this)) return CreateWidget();
  // A form alone can have a window without standing in a parent.
  throw EInvalidOperation(Format(UiMsg::ParentRequired, Name()));
}

void TWinControl::EnableAlign() {
  // Calls may nest; the last one lays out, and only if a layout was asked for in the meantime.
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FRealignNeeded) Realign();
}

void TWinControl::Realign() {
  AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* AControl) {
  // Requests are just noted while layout is held off. FAligning stops a recursion: AlignControls
  // calls SetBounds, which asks the parent for a layout again for each aligned control it moves.
  if (FAlignLevel > 0 || FAligning || InState(csLoading) || InState(csDestroying)) {
    FRealignNeeded = true;
    return;
  }
  FRealignNeeded = false;
  FAligning = true;
  try {
    TRect R = ClientRect();
    AdjustClientRect(R);
    AlignControls(AControl, R);
  } catch (...) {
    // Left on after an exception, the flag would turn away all later layouts.
    FAligning = false;
    throw;
  }
  FAligning = false;
}

// A descendant can narrow the area here before it is shared out; by default the aligned controls
// get the whole client area.
void TWinControl::AdjustClientRect(TRect&) const {}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // alTop, alBottom, alLeft, alRight, alClient, each in the order of the controls' positions,
  // each taking its strip off what is left. Among equal positions the control that changed goes
  // first (a strip shown again or grown stays where it stood), then the list's order.
  static const TAlign Order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign A : Order) {
    std::vector<TControl*> List;
    // A hidden control takes no room, except in the designer, where it keeps its strip.
    for (TControl* C : FControls)
      if (C->FAlign == A && (C->FVisible || C->InState(csDesigning))) List.push_back(C);
    auto Key = [A](const TControl* C) {
      switch (A) {
        case alTop:
          return C->FTop;
        case alBottom:
          // The far edge is negated so that the outermost strip comes first: bottoms at 300 and
          // 280 give -300 and -280, and the one at 300 stays at the edge. alRight does the same
          // with the right edge.
          return -(C->FTop + C->FHeight);
        case alLeft:
          return C->FLeft;
        case alRight:
          return -(C->FLeft + C->FWidth);
        default:
          return 0;
      }
    };
    std::stable_sort(List.begin(), List.end(), [&](TControl* X, TControl* Y) {
      return Key(X) < Key(Y) || (Key(X) == Key(Y) && X == AControl && Y != AControl);
    });
    for (TControl* C : List) {
      // In an area of 200 by 100, a top strip 20 high gets 200 by 20, then a left strip 50 wide
      // gets 50 by 80 and alClient the remaining 150 by 80 at 50, 20. Strips that together need
      // more than there is leave a negative rest, which counts as 0.
      int32_t W = std::max(0, Rect.Width()), H = std::max(0, Rect.Height());
      switch (A) {
        case alTop:
          C->SetBounds(Rect.Left, Rect.Top, W, C->FHeight);
          // The height is read again after SetBounds, so what is taken off is the height the
          // control really has, even if it did not accept the one given.
          Rect.Top += C->FHeight;
          break;
        case alBottom:
          C->SetBounds(Rect.Left, Rect.Bottom - C->FHeight, W, C->FHeight);
          Rect.Bottom -= C->FHeight;
          break;
        case alLeft:
          C->SetBounds(Rect.Left, Rect.Top, C->FWidth, H);
          Rect.Left += C->FWidth;
          break;
        case alRight:
          C->SetBounds(Rect.Right - C->FWidth, Rect.Top, C->FWidth, H);
          Rect.Right -= C->FWidth;
          break;
        default:
          // Nothing is taken off here, so several alClient controls all get the same rectangle and
          // lie over one another.
          C->SetBounds(Rect.Left, Rect.Top, W, H);
          break;
      }
    }
  }
}

void TWinControl::InsertControl(TControl* Control) {
  FControls.Add(Control);
  if (auto* W = DynCast<TWinControl>(Control)) FTabList.Add(W);
  // Set before the calls below, since they read the parent through it and do nothing without one.
  Control->FParent = this;
  // What the control inherits is settled before its widget is made, so the widget comes up with
  // its final look.
  if (Control->FParentFont) Control->ParentFontChanged();
  if (Control->FParentColor) Control->ParentColorChanged();
  if (Control->FParentShowHint) Control->ParentShowHintChanged();
  if (auto* W = DynCast<TWinControl>(Control); W && W->FParentCtl3D && W->FCtl3D != FCtl3D) {
    W->FCtl3D = FCtl3D;
    W->Ctl3DChanged();
  }
  // With no widget here yet the child gets none either; CreateWidget makes both later.
  if (FPeer) {
    Control->CreateWidget();
    UpdateTabOrder();
  }
  if (Control->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* Control) {
  // A control of another parent is left alone.
  if (Control->FParent != this) return;
  if (Control->FPeer) Control->DestroyWidget();
  // Searching from the end suits Destroy, which takes the last control first and so finds it at
  // once.
  FControls.RemoveFromEnd(Control);
  if (auto* W = DynCast<TWinControl>(Control)) FTabList.RemoveFromEnd(W);
  Control->FParent = nullptr;
  // A parent on its way out skips the layout, as the controls left in it are about to go too.
  if (Control->FAlign != alNone && !InState(csDestroying)) Realign();
  Invalidate();
}

void TWinControl::SetCtl3D(bool Value) {
  // As with ShowHint, setting even the same value makes it the control's own.
  FParentCtl3D = false;
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  Ctl3DChanged();
}
void TWinControl::SetParentCtl3D(bool Value) {
  if (FParentCtl3D == Value) return;
  FParentCtl3D = Value;
  if (Value && FParent && FParent->FCtl3D != FCtl3D) {
    FCtl3D = FParent->FCtl3D;
    Ctl3DChanged();
    FParentCtl3D = true;
  }
}
void TWinControl::Ctl3DChanged() {
  // The change goes down to children that follow their parent and still differ. The call for each
  // goes on below it, and stops at a control with a value of its own.
  for (TControl* C : FControls)
    if (auto* W = DynCast<TWinControl>(C); W && W->FParentCtl3D && W->FCtl3D != FCtl3D) {
      W->FCtl3D = FCtl3D;
      W->Ctl3DChanged();
    }
  Invalidate();
}

int32_t TWinControl::TabOrder() const {
  // The order is not kept in the control: it is the place in the parent's FTabList, so moving one
  // control renumbers its neighbours.
  return FParent ? FParent->FTabList.IndexOf(const_cast<TWinControl*>(this)) : -1;
}
void TWinControl::SetTabOrder(int32_t Value) {
  if (!FParent) return;
  // While the parent is being read, more children may follow, so the value is kept for
  // FixupTabList. Used at once, a 5 on the first child would be cut to 0.
  if (FParent->InState(csReading)) {
    FReadTabOrder = Value;
    FTabOrderRead = true;
    return;
  }
  auto& L = FParent->FTabList;
  int Cur = L.IndexOf(this);
  if (Cur < 0) return;
  // The value is the place the control ends up in, because it is taken out before it is put back:
  // in A, B, C, D, setting A to 2 gives B, C, A, D.
  Value = std::clamp(Value, 0, L.Count() - 1);
  if (Cur == Value) return;
  L.Delete(Cur);
  L.Insert(Value, this);
  FParent->UpdateTabOrder();
}
void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  if (FPeer) UpdatePeer();
}

void TWinControl::UpdateTabOrder() {
  if (!FPeer) return;
  QWidget* Prev = nullptr;
  for (TWinControl* W : FTabList) {
    if (!W->FPeer) continue;
    // Qt takes the order in pairs, each widget followed by the next. Controls without a widget are
    // passed over, so their neighbours are linked directly.
    if (Prev) QWidget::setTabOrder(Prev, W->FPeer->Widget());
    Prev = W->FPeer->Widget();
  }
}

void TWinControl::FixupTabList() {
  // Each control gets the place it asked for when that place is in range and no control before it
  // took it; the rest fill the places left, ascending, those that asked by the value asked and
  // those that did not (a control that stores no TabOrder) by their place now. What is written
  // afterwards then reads back into the same order.
  int N = FTabList.Count();
  bool Any = false;
  for (TWinControl* W : FTabList) Any = Any || W->FTabOrderRead;
  // When no child stored a TabOrder, the order of insertion stands.
  if (!Any) return;
  // With A and B both asking for 2, C asking for nothing and D for 9, A gets place 2. B and C wait
  // with 2 (C by its present place) and D with 9, so the places left are filled to give B, C, A,
  // D.
  std::vector<TWinControl*> Slots(size_t(N), nullptr);
  std::vector<std::pair<int64_t, TWinControl*>> Rest;
  for (int I = 0; I < N; ++I) {
    TWinControl* W = FTabList[I];
    bool Asked = W->FTabOrderRead;
    // Cleared here so that a later read starts afresh and does not see this one's wishes.
    W->FTabOrderRead = false;
    if (Asked && W->FReadTabOrder >= 0 && W->FReadTabOrder < N && !Slots[size_t(W->FReadTabOrder)])
      Slots[size_t(W->FReadTabOrder)] = W;
    else
      Rest.emplace_back(Asked ? int64_t(W->FReadTabOrder) : int64_t(I), W);
  }
  std::stable_sort(Rest.begin(), Rest.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  FTabList.Clear();
  size_t Next = 0;
  // Each control is either in a slot or in Rest, so Rest has just as many as there are empty slots
  // and Next cannot run past its end.
  for (TWinControl* W : Slots) FTabList.Add(W ? W : Rest[Next++].second);
  UpdateTabOrder();
}

bool TWinControl::CanFocus() const {
  // One hidden or disabled parent on the way up is enough to refuse the focus.
  for (const TControl* C = this; C; C = C->FParent)
    if (!C->FVisible || !C->FEnabled) return false;
  return true;
}
bool TWinControl::Focused() const {
  return FPeer && FPeer->Widget()->hasFocus();
}
void TWinControl::SetFocus() {
  // Tested before HandleNeeded, so no widgets are made for a control that cannot take the focus.
  if (!CanFocus()) throw EInvalidOperation(UiMsg::CannotFocus);
  HandleNeeded();
  // The form learns of its new active control before the widget gets the focus. A form that
  // focuses itself is not its own active control.
  if (TCustomForm* F = ParentForm(); F && F != static_cast<TControl*>(this)) F->SetActiveControl(this);
  FPeer->Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Children that another component owns are passed over, even though they stand in this control.
  for (TControl* C : FControls)
    if (C->Owner() == Root) Proc(C);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // While csLoading is set AlignControl just notes the requests; the layout is made here, after
  // the inherited Loaded.
  Realign();
}

void TWinControl::ReadState(TReader* Reader) {
  DisableAlign();
  try {
    TControl::ReadState(Reader);
  } catch (...) {
    --FAlignLevel;
    FixupTabList();
    throw;
  }
  // The level is lowered by hand because EnableAlign could start a layout from half-read values;
  // Loaded makes it later. The error path does the same and also settles the tab order, so no
  // stored wish is left behind.
  --FAlignLevel;
  FixupTabList();
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::Resize() {
  TControl::Resize();
  Realign();
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // Each child decides for itself: ParentFontChanged does nothing unless its ParentFont is on. A
  // child that takes the font runs its own FontChanged, which carries the change further down.
  for (TControl* C : FControls) C->ParentFontChanged();
}
void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* C : FControls) C->ParentColorChanged();
}
void TWinControl::ParentShowHintChanged() {
  TControl::ParentShowHintChanged();
  for (TControl* C : FControls) C->ParentShowHintChanged();
}

void TWinControl::CreateWidget() {
  TControl::CreateWidget();
  if (!FPeer) return;
  // The children come after this control's widget, which theirs need as a parent, and the tab
  // order comes after them, as it can link only widgets that exist.
  for (int I = 0; I < FControls.Count(); ++I) FControls[I]->CreateWidget();
  UpdateTabOrder();
}

void TWinControl::DestroyWidget() {
  {
    // The inner widgets go with this one's: deleted one by one, each would search its parent
    // widget's list of children, which makes freeing a form of many controls quadratic.
    TWidgetPeer::TGoingWith Going(FPeer);
    for (int I = FControls.Count(); I-- > 0;)
      if (FControls[I]->FPeer) FControls[I]->DestroyWidget();
  }
  // The block above has ended, and Going with it, before this control's own widget is released.
  TControl::DestroyWidget();
}

// --- TGraphicControl and TCustomControl -------------------------------------------------------
TClass TGraphicControl::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TGraphicControl>().Build();
  return &Info;
}
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(new TCanvas) {}
void TGraphicControl::Destroy() {
  // The widget goes before the canvas, so that nothing is left that could paint with a freed one.
  if (FPeer) DestroyWidget();
  FCanvas->Free();
  FCanvas = nullptr;
  TControl::Destroy();
}
void TGraphicControl::Paint() {}

TClass TCustomControl::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCustomControl>().Build();
  return &Info;
}
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TCanvas) {}
void TCustomControl::Destroy() {
  // The canvas goes once no widget can paint with it.
  if (FPeer) DestroyWidget();
  FCanvas->Free();
  FCanvas = nullptr;
  // The inherited Destroy finds the widget gone already and goes on to destroy the controls
  // inside.
  TWinControl::Destroy();
}
void TCustomControl::Paint() {}
