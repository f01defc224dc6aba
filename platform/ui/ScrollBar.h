// A scroll bar on its own: a position between Min and Max that the person moves (the arrows, the
// page areas, the thumb, whose length shows PageSize), told by OnChange.
#pragma once

#include "platform/ui/Controls.h"

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
const TTypeInfo* TypeInfoFor(TypeTag<TScrollBarKind>);

class TScrollBar : public TWinControl {
  KIV_CLASS(TScrollBar, TWinControl)
 public:
  explicit TScrollBar(TComponent* AOwner);

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  int32_t Position() const { return FPosition; }
  int32_t PageSize() const { return FPageSize; }
  void SetMin(int32_t Value) { SetParams(FPosition, Value, std::max(Value, FMax)); }
  void SetMax(int32_t Value) { SetParams(FPosition, std::min(FMin, Value), Value); }
  // Within [Min, Max]; OnChange when it moves.
  void SetPosition(int32_t Value) { SetParams(Value, FMin, FMax); }
  void SetParams(int32_t APosition, int32_t AMin, int32_t AMax);
  void SetPageSize(int32_t Value);
  int32_t SmallChange() const { return FSmallChange; }
  void SetSmallChange(int32_t Value);
  int32_t LargeChange() const { return FLargeChange; }
  void SetLargeChange(int32_t Value);

  TNotifyEvent OnChange;

 protected:
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;

 private:
  friend class TScrollBarWidget;
  void Moved(int32_t Value);
  TScrollBarKind FKind = sbHorizontal;
  int32_t FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0, FSmallChange = 1, FLargeChange = 1;
  bool FUpdating = false;
};
