// What tests that write files share: a scratch folder of their own, and whole files read, written
// and listed.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace scratch {

inline std::string Slurp(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

inline void Spit(const std::string& Path, std::string_view Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// The names in Dir, sorted, without "." and "..".
inline std::vector<std::string> Listing(const std::string& Dir) {
  std::vector<std::string> Names;
  if (DIR* D = opendir(Dir.c_str())) {
    while (dirent* E = readdir(D))
      if (std::string(E->d_name) != "." && std::string(E->d_name) != "..") Names.push_back(E->d_name);
    closedir(D);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A new folder under /tmp, removed with everything in it when the object goes.
class TScratchDir {
 public:
  explicit TScratchDir(const char* Prefix) {
    std::string Template = std::string("/tmp/") + Prefix + "-XXXXXX";
    if (mkdtemp(Template.data())) Path = Template;
  }
  ~TScratchDir() {
    std::error_code Ignored;
    // Write permission comes back first, for tests that take it away.
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, Ignored);
    std::filesystem::remove_all(Path, Ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  std::string Path;
};

}  // namespace scratch
