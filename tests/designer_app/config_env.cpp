// The designer keeps its recent files in the user's configuration directory; its tests keep theirs
// in a scratch one, so that no test writes into the home of whoever runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct TScratchConfig : testing::Environment {
  std::filesystem::path Dir;
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("kivdesigner-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
};
[[maybe_unused]] testing::Environment* const Config = testing::AddGlobalTestEnvironment(new TScratchConfig);
}  // namespace
