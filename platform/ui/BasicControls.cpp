// The label, edit, button, panel and splitter.
#include "platform/ui/BasicControls.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "platform/ui/UiInternal.h"

// --- Type information -------------------------------------------------------------------------
const TTypeInfo* TypeInfoFor(TypeTag<TTextLayout>) {
  // Built on the first call and shared from then on, so it does not depend on the order in which
  // static objects of different units are set up.
  static const TTypeInfo Info = EnumTypeInfo("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TEditCharCase>) {
  static const TTypeInfo Info = EnumTypeInfo("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TBevelCut>) {
  // The registered name, TPanelBevel, differs from the C++ name TBevelCut.
  static const TTypeInfo Info = EnumTypeInfo("TPanelBevel", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TResizeStyle>) {
  static const TTypeInfo Info = EnumTypeInfo("TResizeStyle", {"rsNone", "rsLine", "rsUpdate", "rsPattern"});
  return &Info;
}

// --- TCustomLabel -----------------------------------------------------------------------------
TClass TCustomLabel::StaticClass() {
  // The defaults given here must agree with what a new label holds. The writer leaves out a
  // property equal to its default, so a label constructed with another value would come back
  // changed after saving and loading.
  static const TClassInfo Info =
      TClassBuilder<TCustomLabel>()
          .Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment)
          .Default(taLeftJustify)
          .Unpublished()
          .Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize)
          .Default(1)
          .Unpublished()
          .Property("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl)
          .Unpublished()
          .Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout)
          .Default(tlTop)
          .Unpublished()
          .Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar)
          .Default(1)
          .Unpublished()
          .Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
          .Default(0)
          .Unpublished()
          .Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap)
          .Default(0)
          .Unpublished()
          .Build();
  return &Info;
}

TClass TLabel::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TLabel>()
          .Publish({"Align",         "Alignment",   "AutoSize",    "Caption",        "Color",
                    "DragCursor",    "DragMode",    "Enabled",     "FocusControl",   "Font",
                    "Layout",        "ParentColor", "ParentFont",  "ParentShowHint", "PopupMenu",
                    "ShowAccelChar", "ShowHint",    "Transparent", "Visible",        "WordWrap",
                    "OnClick",       "OnDblClick",  "OnDragDrop",  "OnDragOver",     "OnEndDrag",
                    "OnMouseDown",   "OnMouseMove", "OnMouseUp",   "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Goes with FTransparent being off at the start; SetTransparent keeps the flag and the field in
  // step.
  FControlStyle.Include(csOpaque);
  FWidth = 65;
  FHeight = 17;
}

// Measuring and drawing both take their flags from here, so the size that AdjustBounds finds fits
// the text Paint draws. Without ShowAccelChar an ampersand is shown as it is.
TTextFormat TCustomLabel::TextFlags() const {
  TTextFormat F{tfExpandTabs};
  F.Include(AlignmentFlag(FAlignment));
  if (FWordWrap) F.Include(tfWordBreak);
  if (!FShowAccelChar) F.Include(tfNoPrefix);
  return F;
}

// With tfCalcRect nothing is drawn and Rect comes back with the size of the text; otherwise Rect
// is where the text goes.
void TCustomLabel::DoDrawText(TRect& Rect, TTextFormat Flags) {
  String Text = GetText();
  // An empty caption still takes a line, as a label of nothing is as high as one of a letter.
  if (Flags.Contains(tfCalcRect) && (Text.empty() || (FShowAccelChar && Text == "&"))) Text = " ";
  // Assigned afresh on each call, so the grey of a disabled label does not stay on the canvas for
  // the next drawing.
  Canvas()->Font()->Assign(Font());
  if (!Enabled()) Canvas()->Font()->SetColor(clGrayText);
  Canvas()->DrawText(Text, Rect, Flags);
}

void TCustomLabel::Paint() {
  TRect R = ClientRect();
  if (!FTransparent) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(R);
  }
  // The background is done, or is meant to show through, so the text must not fill behind itself.
  Canvas()->Brush()->SetStyle(bsClear);
  if (FLayout != tlTop) {
    // Measuring changes the rectangle, hence the copy.
    TRect Calc = R;
    DoDrawText(Calc, TTextFormat(TextFlags()).Include(tfCalcRect));
    int32_t H = Calc.Height();
    // In a label 60 high, text of height 20 starts at 20 when centred and at 40 at the bottom.
    // Text higher than the label gives a negative top and runs over.
    R.Top = FLayout == tlCenter ? (R.Height() - H) / 2 : R.Height() - H;
    R.Bottom = R.Top + H;
  }
  DoDrawText(R, TextFlags());
}

void TCustomLabel::AdjustBounds() {
  // While the label is being read, its caption, font and bounds arrive one by one. Measuring waits
  // for Loaded, which does it once with everything in place.
  if (!FAutoSize || InState(csLoading) || InState(csReading)) return;
  TRect R = ClientRect();
  // Without word wrap the width must not limit the text, so it is measured in a very wide
  // rectangle. With word wrap the present width stays the limit and the height follows.
  if (!FWordWrap) R.Right = R.Left + 0x7FFF;
  DoDrawText(R, TTextFormat(TextFlags()).Include(tfCalcRect));
  int32_t X = FLeft;
  // Right-aligned text keeps its right edge: a label at 100 with width 65 that shrinks to 45 moves
  // to 120, and the edge stays at 165.
  if (FAlignment == taRightJustify) X += FWidth - R.Width();
  SetBounds(X, FTop, R.Width(), R.Height());
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // Alignment does not change the size of the text, so a repaint is enough.
  Invalidate();
}
void TCustomLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}
// The label does not own the control. Asking for its free notification lets Notification clear the
// pointer when the control is destroyed, so the request must move along with the pointer.
void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}
void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  // Whether the ampersand is drawn changes the width of the text, so the bounds are fitted before
  // the repaint.
  AdjustBounds();
  Invalidate();
}
void TCustomLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  // A transparent label does not cover its whole area, so it may not claim to be opaque.
  if (Value)
    FControlStyle.Exclude(csOpaque);
  else
    FControlStyle.Include(csOpaque);
  Invalidate();
}
void TCustomLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // Comes after the inherited call because AdjustBounds does nothing as long as csLoading is set.
  AdjustBounds();
}
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Without this FFocusControl would point at a destroyed control.
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}
void TCustomLabel::TextChanged() {
  Invalidate();
  AdjustBounds();
}
void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

TWidgetPeer* TCustomLabel::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TPlainWidget(this, ParentPeer->Widget());
  // The widget takes mouse events itself instead of letting them pass to what lies beneath.
  W->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  return W;
}

// --- TCustomEdit ------------------------------------------------------------------------------
namespace {
// Listens to textEdited, which Qt raises for the user's typing but not for setText, so text set by
// the program does not come back through TextEdited.
class TEditWidget : public TPeerWidget<QLineEdit> {
 public:
  TEditWidget(TCustomEdit* Edit, QWidget* Parent) : TPeerWidget<QLineEdit>(Edit, Parent) {
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
      if (auto* E = DynCast<TCustomEdit>(Control())) TUiImpl::EditTextEdited(E, KStr(Text));
    });
  }
};

// The change of case is left to Qt, which works on Unicode text. The length may change with it,
// since a single letter can have a capital form of two.
String ApplyCase(const String& S, TEditCharCase Case) {
  if (Case == ecUpperCase) return KStr(QStr(S).toUpper());
  if (Case == ecLowerCase) return KStr(QStr(S).toLower());
  return S;
}
}  // namespace

// Leads from the widget's signal to the control's TextEdited, with the call made inside
// CallGuarded.
void TUiImpl::EditTextEdited(TCustomEdit* Edit, const String& Text) {
  CallGuarded(Edit, [&] { Edit->TextEdited(Text); });
}

TClass TCustomEdit::StaticClass() {
  // The writer compares these defaults with the current values. OnChange needs none, as an
  // unassigned event is not written.
  static const TClassInfo Info =
      TClassBuilder<TCustomEdit>()
          .Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
          .Default(1)
          .Unpublished()
          .Property("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize)
          .Default(1)
          .Unpublished()
          .Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
          .Type(BorderStyleTypeInfo())
          .Default(bsSingle)
          .Unpublished()
          .Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase)
          .Default(ecNormal)
          .Unpublished()
          .Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection)
          .Default(1)
          .Unpublished()
          .Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
          .Default(0)
          .Unpublished()
          .Property("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert)
          .Default(0)
          .Unpublished()
          .Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
          .Default(0)
          .Unpublished()
          .Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
          .Default(0)
          .Unpublished()
          .Property("OnChange", &TCustomEdit::OnChange)
          .Unpublished()
          .Build();
  return &Info;
}

TClass TEdit::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TEdit>()
          .Publish({"AutoSelect",    "AutoSize",    "BorderStyle", "CharCase",       "Color",
                    "Ctl3D",         "DragCursor",  "DragMode",    "Enabled",        "Font",
                    "HideSelection", "ImeMode",     "ImeName",     "MaxLength",      "OEMConvert",
                    "ParentColor",   "ParentCtl3D", "ParentFont",  "ParentShowHint", "PasswordChar",
                    "PopupMenu",     "ReadOnly",    "ShowHint",    "TabOrder",       "TabStop",
                    "Text",          "Visible",     "OnChange",    "OnClick",        "OnDblClick",
                    "OnDragDrop",    "OnDragOver",  "OnEndDrag",   "OnEnter",        "OnExit",
                    "OnKeyDown",     "OnKeyPress",  "OnKeyUp",     "OnMouseDown",    "OnMouseMove",
                    "OnMouseUp",     "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 121;
  FHeight = 25;
  TabStopByDefault();
  OwnColorByDefault();
  FColor = clWindow;
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// Setting the same text does nothing, which also stops a handler that sets the text again from
// going round for ever.
void TCustomEdit::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  // Before there is a widget the text is only kept, CreatePeer hands it on later, and OnChange is
  // not raised.
  if (!FPeer) return;
  {
    auto* W = WidgetAs<QLineEdit>(FPeer);
    const QSignalBlocker Block(W);
    W->setText(QStr(Value));
  }
  // Last, and with nothing held on the widget: a handler of the change may free the edit.
  Change();
}

// The user's text arrives here already shown in the widget, so only a change of case has to be
// written back. FText is brought up to date before Change, and a handler therefore reads the new
// text.
void TCustomEdit::TextEdited(const String& Value) {
  String Text = ApplyCase(Value, FCharCase);
  if (Text != Value && FPeer) {
    auto* W = WidgetAs<QLineEdit>(FPeer);
    // setText moves the cursor to the end, so its place is kept. With ecUpperCase, a b typed
    // between A and C gives AbC with the cursor at 2; the text becomes ABC and the cursor returns
    // to 2.
    int Pos = W->cursorPosition();
    const QSignalBlocker Block(W);
    W->setText(QStr(Text));
    W->setCursorPosition(Pos);
  }
  // When the change of case leads back to the text already held, the edit is not marked as
  // modified and no event is raised.
  if (FText == Text) return;
  FText = Text;
  FModified = true;
  Change();
}

void TCustomEdit::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustHeight();
}
void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  AdjustHeight();
  if (FPeer) UpdatePeer();
}
void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  // Text already present is converted too, and SetText raises the change only if that makes a
  // difference.
  SetText(ApplyCase(FText, Value));
}
void TCustomEdit::SetMaxLength(int32_t Value) {
  // Negative lengths become 0, which stands for no limit; UpdatePeer turns it into a length the
  // widget accepts.
  FMaxLength = std::max<int32_t>(0, Value);
  if (FPeer) UpdatePeer();
}
void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  if (FPeer) UpdatePeer();
}
void TCustomEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FPeer) UpdatePeer();
}

// Once there is a widget, it alone knows the selection; the fields serve only before that.
// Positions count Qt's 16-bit units, not the bytes of a String.
int32_t TCustomEdit::SelStart() const {
  if (!FPeer) return FSelStart;
  auto* W = WidgetAs<QLineEdit>(FPeer);
  // The cursor may stand at either end of a selection, so the start is asked for when something is
  // selected.
  return W->hasSelectedText() ? W->selectionStart() : W->cursorPosition();
}
int32_t TCustomEdit::SelLength() const {
  if (!FPeer) return FSelLength;
  return int32_t(WidgetAs<QLineEdit>(FPeer)->selectedText().size());
}
// Moving the start drops the selection, so a caller sets SelStart first and SelLength second. A
// start of 2 and then a length of 3 selects positions 2 to 4.
void TCustomEdit::SetSelStart(int32_t Value) {
  FSelStart = Value;
  FSelLength = 0;
  if (FPeer) WidgetAs<QLineEdit>(FPeer)->setCursorPosition(Value);
}
void TCustomEdit::SetSelLength(int32_t Value) {
  FSelLength = Value;
  // Setting a selection needs both ends, so the start is read back from the widget.
  if (FPeer) WidgetAs<QLineEdit>(FPeer)->setSelection(SelStart(), Value);
}
String TCustomEdit::SelText() const {
  // Cut as a QString, so that start and length count the same units as they do with a widget.
  if (!FPeer) return QStr(FText).mid(FSelStart, FSelLength).toUtf8().toStdString();
  return KStr(WidgetAs<QLineEdit>(FPeer)->selectedText());
}
void TCustomEdit::SelectAll() {
  FSelStart = 0;
  // Measured in Qt's units like the other selection fields; the byte length would be too large for
  // text outside ASCII.
  FSelLength = int32_t(QStr(FText).size());
  if (FPeer) WidgetAs<QLineEdit>(FPeer)->selectAll();
}

// The height follows the font: a line of 17 gives 25 with the 3D border, 23 with the flat one and
// 17 with none. As with the label, nothing happens while reading, and Loaded catches up.
void TCustomEdit::AdjustHeight() {
  if (!FAutoSize || InState(csLoading) || InState(csReading)) return;
  int32_t Border = FBorderStyle == bsNone ? 0 : Ctl3D() ? 8 : 6;
  SetHeight(FontLineHeight(Font()) + Border);
}

void TCustomEdit::Loaded() {
  TWinControl::Loaded();
  AdjustHeight();
}
void TCustomEdit::FontChanged() {
  TWinControl::FontChanged();
  AdjustHeight();
}
void TCustomEdit::Ctl3DChanged() {
  TWinControl::Ctl3DChanged();
  // The 3D border takes two pixels more than the flat one.
  AdjustHeight();
}
void TCustomEdit::DoEnter() {
  // Selecting comes first, so the edit's own members are not touched after the inherited call.
  if (FAutoSelect && FPeer) WidgetAs<QLineEdit>(FPeer)->selectAll();
  TWinControl::DoEnter();
}

TWidgetPeer* TCustomEdit::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TEditWidget(this, ParentPeer->Widget());
  const QSignalBlocker Block(W);
  W->setText(QStr(FText));
  // After setText, which would otherwise leave the cursor at the end.
  W->setCursorPosition(FSelStart);
  return W;
}

// Brings the widget in line with the fields, whichever of them changed, so the setters need only
// store and call this.
void TCustomEdit::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (!FPeer) return;
  auto* W = WidgetAs<QLineEdit>(FPeer);
  W->setReadOnly(FReadOnly);
  // The widget has no value for "no limit", so 0 is passed as 32767, which is also Qt's own
  // default.
  W->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
  // Only whether a character is set matters here; the widget masks the text with a sign of its
  // own.
  W->setEchoMode(FPasswordChar ? QLineEdit::Password : QLineEdit::Normal);
  W->setFrame(FBorderStyle != bsNone);
  W->setTextMargins(1, 0, 1, 0);
  // Setting the text resets the cursor and the selection, so it is done only when the texts
  // differ, and a change of border or limit leaves the user's place alone.
  if (KStr(W->text()) != FText) {
    const QSignalBlocker Block(W);
    W->setText(QStr(FText));
  }
}

// --- TButton ----------------------------------------------------------------------------------
namespace {
class TButtonWidget : public TPeerWidget<QPushButton> {
 public:
  TButtonWidget(TButton* Button, QWidget* Parent) : TPeerWidget<QPushButton>(Button, Parent) {
    // In a dialog Qt would otherwise let a button with the focus take over as the default one.
    // Here FDefault alone decides, through UpdatePeer.
    setAutoDefault(false);
    // Qt raises clicked for the mouse and the space bar alike, so both reach Click by this one
    // path; Enter is handled below.
    QObject::connect(this, &QPushButton::clicked, this, [this] { ClickControl(); });
  }

 protected:
  void keyPressEvent(QKeyEvent* E) override {
    // Enter presses the focused button itself, before the form's default button.
    if ((E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) && Control() && hasFocus()) {
      // The key handling goes first, and when it reports true the key is used up and no click
      // follows.
      if (KeyPressed(E)) return;
      ClickControl();
      return;
    }
    TPeerWidget<QPushButton>::keyPressEvent(E);
  }
};
}  // namespace

void TUiImpl::ClickButton(TButton* Button) {
  CallGuarded(Button, [Button] { Button->Click(); });
}

TClass TButton::StaticClass() {
  // Property and Publish take turns so that the button's own properties stand in alphabetical
  // place among the inherited ones.
  static const TClassInfo Info =
      TClassBuilder<TButton>()
          .Property("Cancel", &TButton::Cancel, &TButton::SetCancel)
          .Default(0)
          .Publish({"Caption"})
          .Property("Default", &TButton::Default, &TButton::SetDefault)
          .Default(0)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font"})
          .Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
          .Type(ModalResultTypeInfo())
          .Default(mrNone)
          .Publish({"ParentFont", "ParentShowHint", "PopupMenu",   "ShowHint",   "TabOrder",
                    "TabStop",    "Visible",        "OnClick",     "OnDragDrop", "OnDragOver",
                    "OnEndDrag",  "OnEnter",        "OnExit",      "OnKeyDown",  "OnKeyPress",
                    "OnKeyUp",    "OnMouseDown",    "OnMouseMove", "OnMouseUp",  "OnStartDrag"})
          .Build();
  return &Info;
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  // The push button has a click of its own; a press and release raise no second one.
  FControlStyle = {csSetCaption, csDoubleClicks};
  FWidth = 75;
  FHeight = 25;
  TabStopByDefault();
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  if (FPeer) UpdatePeer();
}

// The form gets its result before the inherited click, so a handler run by that click finds it set
// and may replace it. A button with mrNone resets the form's result. Nothing of the button is used
// after the inherited call.
void TButton::Click() {
  if (TCustomForm* F = ParentForm()) F->SetModalResult(FModalResult);
  TWinControl::Click();
}

TWidgetPeer* TButton::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TButtonWidget(this, ParentPeer->Widget());
}

void TButton::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (!FPeer) return;
  auto* W = WidgetAs<QPushButton>(FPeer);
  W->setText(QStr(FText));
  W->setDefault(FDefault);
}

void TButton::TextChanged() {
  // Without a widget nothing needs doing, since UpdatePeer passes the caption on once there is
  // one.
  if (FPeer) UpdatePeer();
}

// --- TCustomPanel -----------------------------------------------------------------------------
TClass TCustomPanel::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TCustomPanel>()
          .Property("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
          .Default(taCenter)
          .Unpublished()
          .Property("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
          .Default(bvNone)
          .Unpublished()
          .Property("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
          .Default(bvRaised)
          .Unpublished()
          .Property("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
          .Default(1)
          .Unpublished()
          .Property("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
          .Default(0)
          .Unpublished()
          .Property("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle)
          .Type(BorderStyleTypeInfo())
          .Default(bsNone)
          .Unpublished()
          .Property("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint)
          .Default(1)
          .Unpublished()
          .Property("Locked", &TCustomPanel::Locked, &TCustomPanel::SetLocked)
          .Default(0)
          .Unpublished()
          .Property("OnResize", &TCustomPanel::OnResize)
          .Unpublished()
          .Build();
  return &Info;
}

TClass TPanel::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TPanel>()
          .Publish({"Align",       "Alignment",   "BevelInner",  "BevelOuter",  "BevelWidth",
                    "BorderWidth", "BorderStyle", "DragCursor",  "DragMode",    "Enabled",
                    "FullRepaint", "Caption",     "Color",       "Ctl3D",       "Font",
                    "Locked",      "ParentColor", "ParentCtl3D", "ParentFont",  "ParentShowHint",
                    "PopupMenu",   "ShowHint",    "TabOrder",    "TabStop",     "Visible",
                    "OnClick",     "OnDblClick",  "OnDragDrop",  "OnDragOver",  "OnEndDrag",
                    "OnEnter",     "OnExit",      "OnMouseDown", "OnMouseMove", "OnMouseUp",
                    "OnResize",    "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // csAcceptsControls lets the panel hold other controls, and AdjustClientRect then keeps aligned
  // ones inside its bevels.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                   csOpaque,          csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 41;
  OwnColorByDefault();
  FColor = clBtnFace;
}

// Bevels and borders take room from the client area, so the aligned children must be placed again
// as well as the panel redrawn. Alignment touches only the caption and skips this.
void TCustomPanel::Changed() {
  Realign();
  Invalidate();
}
void TCustomPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Invalidate();
}
void TCustomPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Changed();
}
void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Changed();
}
// Widths beyond any control's size are taken at the bound, so that the insets they add up to
// stay within the numbers a rectangle holds.
void TCustomPanel::SetBevelWidth(int32_t Value) {
  // The lowest width is 1, as a bevel is turned off with bvNone and not with 0; the border width
  // below may be 0.
  FBevelWidth = std::clamp<int32_t>(Value, 1, MaxControlExtent);
  Changed();
}
void TCustomPanel::SetBorderWidth(int32_t Value) {
  FBorderWidth = std::clamp<int32_t>(Value, 0, MaxControlExtent);
  Changed();
}
void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Changed();
}

// Adds up the same bands that Paint draws, and the two must change together or children would
// cover the bevels. A 3D single border, an outer bevel of width 1, a BorderWidth of 4 and no inner
// bevel give 2 + 1 + 4, so 7 on each side.
void TCustomPanel::AdjustClientRect(TRect& Rect) const {
  int32_t Inset = FBorderWidth;
  if (FBorderStyle == bsSingle) Inset += Ctl3D() ? 2 : 1;
  if (FBevelOuter != bvNone) Inset += FBevelWidth;
  if (FBevelInner != bvNone) Inset += FBevelWidth;
  Rect.Left += Inset;
  Rect.Top += Inset;
  Rect.Right -= Inset;
  Rect.Bottom -= Inset;
}

// Draws Width rings, each inside the last, and leaves in Rect what is free within them, so that
// calls can follow one another. Two rings turn 10 by 10 into 6 by 6. It stops early when there is
// no room for another ring.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
  TPen* Pen = Canvas->Pen();
  for (int32_t I = 0; I < Width && Rect.Width() > 1 && Rect.Height() > 1; ++I) {
    // Right and bottom lie one past the last pixel, so they step back before the lines are drawn
    // on them.
    --Rect.Bottom;
    --Rect.Right;
    Pen->SetColor(TopColor);
    Canvas->MoveTo(Rect.Left, Rect.Bottom);
    Canvas->LineTo(Rect.Left, Rect.Top);
    Canvas->LineTo(Rect.Right, Rect.Top);
    Pen->SetColor(BottomColor);
    Canvas->MoveTo(Rect.Right, Rect.Top);
    Canvas->LineTo(Rect.Right, Rect.Bottom);
    // Goes one pixel past the left edge and comes after the lines in the top colour, so the bottom
    // colour wins where they meet.
    Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
    ++Rect.Left;
    ++Rect.Top;
  }
}

// Works from the outside in: each frame shrinks R, and the next step draws in what is left. The
// order of border, outer bevel, border width and inner bevel therefore decides the look.
void TCustomPanel::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) {
      Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
      Frame3D(C, R, cl3DDkShadow, cl3DLight, 1);
    } else {
      Frame3D(C, R, clWindowFrame, clWindowFrame, 1);
    }
  }
  R.Left += 0;
  auto Bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone) return;
    TColor Top = Cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor Bottom = Cut == bvLowered ? clBtnHighlight : clBtnShadow;
    // bvSpace draws in the panel's own colour, so it takes the room of a bevel without showing
    // one.
    if (Cut == bvSpace) Top = Bottom = Color();
    Frame3D(C, R, Top, Bottom, FBevelWidth);
  };
  Bevel(FBevelOuter);
  R.Left += FBorderWidth;
  R.Top += FBorderWidth;
  R.Right -= FBorderWidth;
  R.Bottom -= FBorderWidth;
  Bevel(FBevelInner);
  C->Brush()->SetColor(Color());
  C->FillRect(R);
  String Text = GetText();
  if (Text.empty()) return;
  // The fill is done, so the caption is drawn without a background of its own.
  C->Brush()->SetStyle(bsClear);
  C->Font()->Assign(Font());
  TTextFormat F{tfSingleLine, tfVerticalCenter, tfExpandTabs};
  F.Include(AlignmentFlag(FAlignment));
  C->DrawText(Text, R, F);
}

void TCustomPanel::Resize() {
  TCustomControl::Resize();
  // The user's event comes last, when the inherited part has finished its work.
  if (OnResize) OnResize(this);
}

TWidgetPeer* TCustomPanel::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TPlainWidget(this, ParentPeer->Widget());
}

// --- TSplitter --------------------------------------------------------------------------------
TClass TSplitter::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TSplitter>()
          .Publish({"Align"})
          .Property("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap)
          .Default(1)
          .Property("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled)
          .Default(1)
          .Publish({"Color"})
          .Property("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize)
          .Default(30)
          .Publish({"ParentColor"})
          .Property("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle)
          .Default(rsPattern)
          .Publish({"Visible"})
          .Property("OnCanResize", &TSplitter::OnCanResize)
          .Property("OnMoved", &TSplitter::OnMoved)
          .Build();
  return &Info;
}

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle = {csCaptureMouse};
  FWidth = 3;
  FHeight = 100;
  // Aligned to the left, the width is the thickness, so 3 by 100 makes a thin upright bar.
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool Value) {
  FBeveled = Value;
  Invalidate();
}

// Finds the neighbour that a drag will resize. A left-aligned panel at 0 with width 150 touches a
// left-aligned splitter at 150. The first match in the parent's order is taken; without one the
// result is null and MouseDown starts no drag.
TControl* TSplitter::ResizeControl() const {
  TWinControl* P = Parent();
  if (!P || Align() == alNone || Align() == alClient) return nullptr;
  // The control on the splitter's aligned side whose edge touches it.
  for (int I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    if (C == this || !C->Visible() || C->Align() != Align()) continue;
    bool Touches = false;
    switch (Align()) {
      case alLeft:
        Touches = C->Left() + C->Width() == Left();
        break;
      case alRight:
        Touches = C->Left() == Left() + Width();
        break;
      case alTop:
        Touches = C->Top() + C->Height() == Top();
        break;
      case alBottom:
        Touches = C->Top() == Top() + Height();
        break;
      default:
        break;
    }
    if (Touches) return C;
  }
  return nullptr;
}

void TSplitter::Paint() {
  TRect R = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(R);
  if (!FBeveled) return;
  bool Vertical = Align() == alLeft || Align() == alRight;
  if (Vertical) {
    R.Left += 1;
    R.Right = R.Left + std::max(1, Width() - 2);
  } else {
    R.Top += 1;
    R.Bottom = R.Top + std::max(1, Height() - 2);
  }
  Frame3D(Canvas(), R, clBtnHighlight, clBtnShadow, 1);
}

// The user's mouse events come first, and a handler may free the splitter.
void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Alive.Gone() || Button != mbLeft) return;
  FDragged = ResizeControl();
  if (!FDragged) return;
  bool Vertical = Align() == alLeft || Align() == alRight;
  // Taken on the screen, because the splitter moves along during the drag and its own coordinates
  // move with it.
  TPoint P = ClientToScreen({X, Y});
  FDownPos = Vertical ? P.X : P.Y;
  FStartSize = Vertical ? FDragged->Width() : FDragged->Height();
}

void TSplitter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);
  if (Alive.Gone() || !FDragged || !Parent()) return;
  // The dragged control may have gone meanwhile.
  bool Present = false;
  // Only the pointers are compared, since a control that has been destroyed must not be touched.
  for (int I = 0; I < Parent()->ControlCount(); ++I) Present |= Parent()->Controls(I) == FDragged;
  if (!Present) {
    FDragged = nullptr;
    return;
  }
  bool Vertical = Align() == alLeft || Align() == alRight;
  TPoint P = ClientToScreen({X, Y});
  // Counted from the press, not from the last move, so clipping at a limit leaves no error behind.
  // A press at 400 and a pointer at 430 turn a start size of 150 into 180.
  int32_t Delta = (Vertical ? P.X : P.Y) - FDownPos;
  // A control on the right or at the bottom grows when the pointer goes left or up; the same move
  // would take it to 120.
  if (Align() == alRight || Align() == alBottom) Delta = -Delta;
  int32_t NewSize = FStartSize + Delta;
  // Neither the resized control nor what is left of the parent gets under MinSize.
  int32_t Room =
      (Vertical ? Parent()->ClientWidth() : Parent()->ClientHeight()) - (Vertical ? Width() : Height());
  // Other visible controls aligned along the same axis keep their size and so reduce the room. A
  // parent 600 wide, a splitter of 3 and another panel of 100 leave 497, which allows up to 467 at
  // a MinSize of 30.
  for (int I = 0; I < Parent()->ControlCount(); ++I) {
    TControl* C = Parent()->Controls(I);
    if (C == this || C == FDragged || !C->Visible()) continue;
    if (Vertical && (C->Align() == alLeft || C->Align() == alRight)) Room -= C->Width();
    if (!Vertical && (C->Align() == alTop || C->Align() == alBottom)) Room -= C->Height();
  }
  NewSize = std::min(NewSize, Room - FMinSize);
  // Applied last, so MinSize wins when the parent is too small for both: a room of 40 would allow
  // 10, and the result is 30.
  NewSize = std::max(NewSize, FMinSize);
  bool Accept = true;
  // Runs after the limits, and what it leaves in NewSize and Accept is used without another check.
  if (OnCanResize) OnCanResize(this, NewSize, Accept);
  // The handler may have freed the splitter, so this is tested before any member is read again.
  if (Alive.Gone() || !Accept) return;
  if (Vertical)
    FDragged->SetWidth(NewSize);
  else
    FDragged->SetHeight(NewSize);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Alive(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Alive.Gone() || Button != mbLeft || !FDragged) return;
  // Cleared before the event, so a handler finds the drag ended and nothing of the splitter is
  // used after it. OnMoved is raised even if the pointer did not move between press and release.
  FDragged = nullptr;
  if (OnMoved) OnMoved(this);
}
