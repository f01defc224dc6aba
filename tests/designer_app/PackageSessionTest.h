// The base of the tests that design with the KivDesign package loaded as the designer loads it at
// start: once for each suite, closed when the suite ends, with the standard palette beside it.
#pragma once

#include <gtest/gtest.h>

#include "designer/Packages.h"
#include "tests/ui/UiFixture.h"

class PackageSessionTest : public UiTestBase {
 protected:
  static void SetUpTestSuite() { Package = LoadDesignPackage(KIV_DESIGN_PACKAGE); }
  static void TearDownTestSuite() {
    if (Package) UnloadDesignPackage(Package);
    Package = nullptr;
  }
  // A test's own SetUp goes on only when this one had no fatal failure.
  void SetUp() override {
    UiTestBase::SetUp();
    RegisterStandardPalette();
    ASSERT_TRUE(Package);
  }
  static inline TDesignPackage* Package = nullptr;
};
