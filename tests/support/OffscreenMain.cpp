// The main of the window tests: the toolkit on its offscreen display unless the caller chose another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Forms.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  int Result = RUN_ALL_TESTS();
  EndWindowSession();
  return Result;
}
