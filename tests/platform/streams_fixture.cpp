// The stream tests' fixture and golden files.
#include "streams_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// Puts the shared state in a known condition before each stream test and checks afterwards that it
// came back. SetUp zeroes the live counts and notes the pending references; TearDown compares both
// and restores the global lookup.
void StreamsTest::SetUp() {
  RegisterClasses({TStNode::StaticClass(), TStRoot::StaticClass(), TStPlain::StaticClass()});
  TStNode::LoadLog.clear();
  TStNode::Live = 0;
  TStPlain::Live = 0;
  PendingBefore = PendingFixupCount();
  FormatSettings.Reset();
  FindGlobalComponent = FindNodeGlobally;
}

void StreamsTest::TearDown() {
  EXPECT_EQ(TStNode::Live + TStPlain::Live, 0) << "objects left alive";
  EXPECT_EQ(PendingFixupCount(), PendingBefore) << "references left pending";
  FindGlobalComponent = DefaultFindGlobalComponent;
}

std::string GoldenPath(const char* Name) {
  return std::string(KIV_TEST_DATA) + "/streams/" + Name;
}

std::string ReadGolden(const char* Name) {
  std::ifstream F(GoldenPath(Name), std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

void CheckGolden(const char* Name, std::string_view Bytes) {
  const char* Update = std::getenv("KIV_UPDATE_GOLDEN");
  // An update still goes on to the comparison, so bytes that did not reach the file show as a
  // difference.
  if (Update && *Update == '1') {
    std::ofstream F(GoldenPath(Name), std::ios::binary);
    F.write(Bytes.data(), std::streamsize(Bytes.size()));
  }
  EXPECT_EQ(ReadGolden(Name), Bytes) << "golden file " << Name;
}
