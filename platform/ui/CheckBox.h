// A check box: a box that is checked, unchecked or (where allowed) grayed, and its caption.
#pragma once

#include "platform/ui/Forms.h"

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
const TTypeInfo* TypeInfoFor(TypeTag<TCheckBoxState>);

class TCustomCheckBox : public TWinControl {
  KIV_CLASS(TCustomCheckBox, TWinControl)
 public:
  explicit TCustomCheckBox(TComponent* AOwner);

  // The side the caption stands on: taRightJustify (the default) puts it right of the box.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // A click then goes unchecked, checked, grayed in turn; off, a click never grays.
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return FState; }
  // A different state is a change: Click runs (and raises OnClick), as for a click.
  void SetState(TCheckBoxState Value);
  // What a click or the space bar does: the next state, then Click.
  void Toggle();

 protected:
  // The change hook: raises OnClick.
  void Click() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;
  void TextChanged() override;

 private:
  friend class TCheckBoxWidget;
  TCheckBoxState FState = cbUnchecked;
  TAlignment FAlignment = taRightJustify;
  bool FAllowGrayed = false;
};

class TCheckBox : public TCustomCheckBox {
  KIV_CLASS(TCheckBox, TCustomCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};
