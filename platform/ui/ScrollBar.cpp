// The scroll bar, drawn by the toolkit's.
#include "platform/ui/ScrollBar.h"

#include <QtWidgets/QScrollBar>

#include "platform/ui/UiInternal.h"

// Keeps a scroll bar's range, position and steps in the component's own fields and mirrors them in
// a QScrollBar. Changes from code go through the setters, which limit the values and push them to
// the widget in UpdatePeer. Changes by the person come back through valueChanged to Moved, and
// FUpdating keeps the two directions from feeding each other.
const TTypeInfo* TypeInfoFor(TypeTag<TScrollBarKind>) {
  static const TTypeInfo Info = EnumTypeInfo("TScrollBarKind", {"sbHorizontal", "sbVertical"});
  return &Info;
}

class TScrollBarWidget : public TPeerWidget<QScrollBar> {
 public:
  TScrollBarWidget(TScrollBar* Bar, QWidget* Parent) : TPeerWidget<QScrollBar>(Bar, Parent) {
    QObject::connect(this, &QScrollBar::valueChanged, this, [this](int V) {
      if (auto* B = DynCast<TScrollBar>(Control())) CallGuarded(B, [&] { B->Moved(V); });
    });
  }
};

TClass TScrollBar::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TScrollBar>()
          .Property("Kind", &TScrollBar::Kind, &TScrollBar::SetKind)
          .Default(sbHorizontal)
          .Property("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange)
          .Default(1)
          .Property("Max", &TScrollBar::Max, &TScrollBar::SetMax)
          .Default(100)
          .Property("Min", &TScrollBar::Min, &TScrollBar::SetMin)
          .Default(0)
          .Property("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize)
          .Default(0)
          .Property("Position", &TScrollBar::Position, &TScrollBar::SetPosition)
          .Default(0)
          .Property("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange)
          .Default(1)
          .Property("OnChange", &TScrollBar::OnChange)
          .Publish({"Align", "Enabled", "TabStop", "Visible"})
          .Build();
  return &Info;
}

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = 16;
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  // Turning the bar swaps its sides, so 121 by 16 becomes 16 by 121; while loading, the bounds are
  // left alone.
  if (!InState(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  UpdatePeer();
}

void TScrollBar::SetParams(int32_t APosition, int32_t AMin, int32_t AMax) {
  // An inverted range collapses onto AMin: position 5 with range 10 to 3 gives range 10 to 10 and
  // position 10.
  if (AMax < AMin) AMax = AMin;
  APosition = std::clamp(APosition, AMin, AMax);
  bool Moved = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  UpdatePeer();
  // Told last, so the handler sees fields and widget already updated; a new range that pushes the
  // position along counts as a move too.
  if (Moved && OnChange) OnChange(this);
}

void TScrollBar::SetPageSize(int32_t Value) {
  FPageSize = std::max<int32_t>(0, Value);
  UpdatePeer();
}
void TScrollBar::SetSmallChange(int32_t Value) {
  FSmallChange = std::max<int32_t>(1, Value);
  UpdatePeer();
}
void TScrollBar::SetLargeChange(int32_t Value) {
  FLargeChange = std::max<int32_t>(1, Value);
  UpdatePeer();
}

void TScrollBar::Moved(int32_t Value) {
  // Drops the signals that UpdatePeer's own calls raise, which would otherwise fire OnChange from
  // half-applied settings.
  if (FUpdating || Value == FPosition) return;
  FPosition = std::clamp(Value, FMin, FMax);
  if (OnChange) OnChange(this);
}

TWidgetPeer* TScrollBar::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TScrollBarWidget(this, ParentPeer->Widget());
}

void TScrollBar::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (!FPeer) return;
  auto* W = WidgetAs<QScrollBar>(FPeer);
  FUpdating = true;
  W->setOrientation(FKind == sbVertical ? Qt::Vertical : Qt::Horizontal);
  W->setRange(FMin, FMax);
  // Qt has one page step for both thumb length and page clicks, so the larger value wins: PageSize
  // 10 and LargeChange 1 give 10.
  W->setPageStep(std::max(FPageSize, FLargeChange));
  W->setSingleStep(FSmallChange);
  // Set after the range, since Qt clamps a value to the range in force.
  W->setValue(FPosition);
  FUpdating = false;
}
