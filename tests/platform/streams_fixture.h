// The stream tests' fixture and golden files, over the probe classes of tests/support.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Errors.h"
#include "tests/support/StreamProbes.h"

// Registers the classes, and checks after each test that nothing is left alive or pending.
class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  size_t PendingBefore = 0;
};

// Golden files under tests/data/streams; KIV_UPDATE_GOLDEN=1 rewrites them.
std::string GoldenPath(const char* Name);
std::string ReadGolden(const char* Name);
void CheckGolden(const char* Name, std::string_view Bytes);
