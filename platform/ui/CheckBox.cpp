// The check box.
#include "platform/ui/CheckBox.h"

#include <QtWidgets/QCheckBox>

#include "platform/ui/UiInternal.h"

// Keeps a three-state box and its toolkit widget in step, with FState as the state that counts. A
// user's click reaches the widget's nextCheckState, which calls Toggle; Toggle picks the next
// state and hands it to SetState, which stores it, shows it through UpdatePeer and then runs
// Click. UpdatePeer writes to the widget with its signals blocked, so showing a state is not
// reported as a change. Until the widget exists the setters just store, and the first UpdatePeer
// shows what they stored.
const TTypeInfo* TypeInfoFor(TypeTag<TCheckBoxState>) {
  static const TTypeInfo Info = EnumTypeInfo("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
  return &Info;
}

// The toolkit's box shows the state; a click on it is turned into the control's Toggle, so that
// the control alone decides the next state.
class TCheckBoxWidget : public TPeerWidget<QCheckBox> {
 public:
  TCheckBoxWidget(TCustomCheckBox* Box, QWidget* Parent) : TPeerWidget<QCheckBox>(Box, Parent) {}

 protected:
  // Qt asks for the next state here on a click or the space bar. The base method is not called, so
  // the widget's mark moves when UpdatePeer writes it and not before.
  void nextCheckState() override {
    auto* Box = DynCast<TCustomCheckBox>(Control());
    if (!Box || Designing()) return;
    CallGuarded(Box, [Box] { Box->Toggle(); });
  }
};

TClass TCustomCheckBox::StaticClass() {
  using C = TCustomCheckBox;
  // State says all that Checked does and knows grayed as well, so Checked is marked as not stored:
  // read back from Checked alone, a grayed box would come up unchecked.
  static const TClassInfo Info = TClassBuilder<C>()
                                     .Property("Alignment", &C::Alignment, &C::SetAlignment)
                                     .Default(taRightJustify)
                                     .Unpublished()
                                     .Property("AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed)
                                     .Default(0)
                                     .Unpublished()
                                     .Property("Checked", &C::Checked, &C::SetChecked)
                                     .Default(0)
                                     .Stored(false)
                                     .Unpublished()
                                     .Property("State", &C::State, &C::SetState)
                                     .Default(cbUnchecked)
                                     .Unpublished()
                                     .Build();
  return &Info;
}

TClass TCheckBox::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TCheckBox>()
          .Publish({"Alignment",   "AllowGrayed",    "Caption",    "Checked",    "Color",       "Ctl3D",
                    "DragCursor",  "DragMode",       "Enabled",    "Font",       "ParentColor", "ParentCtl3D",
                    "ParentFont",  "ParentShowHint", "PopupMenu",  "ShowHint",   "State",       "TabOrder",
                    "TabStop",     "Visible",        "OnClick",    "OnDragDrop", "OnDragOver",  "OnEndDrag",
                    "OnEnter",     "OnExit",         "OnKeyDown",  "OnKeyPress", "OnKeyUp",     "OnMouseDown",
                    "OnMouseMove", "OnMouseUp",      "OnStartDrag"})
          .Build();
  return &Info;
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  // The box has a click of its own (Toggle); a press and release raise no second one.
  FControlStyle = {csSetCaption, csDoubleClicks};
  FWidth = 97;
  FHeight = 17;
  TabStopByDefault();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  // A box has two sides only, so taCenter falls back to the default side.
  FAlignment = Value == taLeftJustify ? taLeftJustify : taRightJustify;
  if (FPeer) UpdatePeer();
}

void TCustomCheckBox::SetAllowGrayed(bool Value) {
  FAllowGrayed = Value;
  // A grayed box may not stay grayed once graying is off. Going through SetState makes this a real
  // change, with Click run outside loading.
  if (!Value && FState == cbGrayed) SetState(cbUnchecked);
  if (FPeer) UpdatePeer();
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
  // The enum is one byte wide, so a cast or stored value can lie beyond its names: 7 becomes
  // cbUnchecked.
  if (Value > cbGrayed) Value = cbUnchecked;
  if (FState == Value) return;
  FState = Value;
  if (FPeer) UpdatePeer();
  // Click comes after the field and the widget are set, so a handler finds the new state in both.
  // Values that arrive from a stored form change the box silently.
  if (!InState(csLoading) && !InState(csReading)) Click();
}

void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked:
      SetState(cbChecked);
      break;
    case cbChecked:
      SetState(FAllowGrayed ? cbGrayed : cbUnchecked);
      break;
    // Reached with AllowGrayed off too, since SetState takes cbGrayed from code; the next click
    // then leaves grayed and later clicks do not return to it.
    case cbGrayed:
      SetState(cbUnchecked);
      break;
  }
}

void TCustomCheckBox::Click() {
  TWinControl::Click();
}

void TCustomCheckBox::TextChanged() {
  if (FPeer) UpdatePeer();
}

TWidgetPeer* TCustomCheckBox::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TCheckBoxWidget(this, ParentPeer->Widget());
}

void TCustomCheckBox::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (!FPeer) return;
  auto* W = WidgetAs<QCheckBox>(FPeer);
  const QSignalBlocker Block(W);
  W->setText(QStr(FText));
  // A grayed state set from code needs the third state in the widget even where a click cannot
  // gray.
  W->setTristate(FAllowGrayed || FState == cbGrayed);
  W->setCheckState(FState == cbChecked  ? Qt::Checked
                   : FState == cbGrayed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
  // Mirroring the layout is what moves the caption: right to left puts the box at the right and
  // the text to its left.
  W->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}
