// A bound edit for an amount: it shows the amount as property text does ("1,234,567") and takes
// it typed with or without the thousands' separators, which property text alone would refuse.
// A text that is what the edit shows already (a pass showing the value) writes nothing. A text
// that is no amount yet ("-" on the way to "-500") is not written while typed; left so, the edit
// tells it once and shows the value again.
#pragma once

#include "controls/KivCtrls.h"

class TKivAmountEdit : public TKivEdit {
  KIV_CLASS(TKivAmountEdit, TKivEdit)
 public:
  explicit TKivAmountEdit(TComponent* AOwner) : TKivEdit(AOwner) {}

 protected:
  void Change() override;
  void DoExit() override;
};

// The amount text as property text reads it: the separators and a leading yen sign taken out.
String PlainAmountText(const String& Text);
