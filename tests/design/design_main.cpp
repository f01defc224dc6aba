// The design-time package's tests: its parts are linked in, so this main starts its unit and calls
// its registration as the designer does once it has opened the package, on the toolkit's
// offscreen display unless the caller chose another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "design/KivReg.h"
#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  StartUnits(KivDesignUnits);
  KivReg::Register();
  int Result = RUN_ALL_TESTS();
  StopUnits(KivDesignUnits);
  EndWindowSession();
  return Result;
}
