// A depreciation calculator for the tests that copy one: its months of use can be put outside 1 to
// 12, which only Assign may carry into another calculator.
#pragma once

#include "depreciation/Deprec.h"

class TLooseDepreciation : public TDepreciation {
 public:
  using TDepreciation::TDepreciation;
  void ForceTerm(int32_t Value) { FDeprecTerm = Value; }
};
