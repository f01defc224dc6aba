// What the bound controls keep to themselves: a flag set for the length of a call that a handler
// may end by freeing the control.
#pragma once

#include "platform/ui/Controls.h"

namespace KivControlsImpl {

// Sets a flag of Control for the length of a call and gives it back its value after, also when
// the call ends in an error; a control freed meanwhile is not touched.
class TFlagScope : public TControlWatch {
 public:
  TFlagScope(const TControl* Control, bool& Flag) : TControlWatch(Control), FFlag(Flag), FWas(Flag) {
    Flag = true;
  }
  ~TFlagScope() {
    if (!Gone()) FFlag = FWas;
  }

 private:
  bool& FFlag;
  bool FWas;
};

}  // namespace KivControlsImpl
