// A distribution disk and a home directory side by side in a fresh temporary directory.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace zebri::installer::testing {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // path below a directory -> contents

inline void PutFiles(const fs::path& dir, const Files& files) {
  for (const auto& [name, bytes] : files) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
}

// Every file below dir with its contents; directories as "name/" with no contents.
inline Files Tree(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_directory()) {
      files[rel + "/"] = "";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

inline const Files kDisk = {
    {"ZEBRI93", "program"}, {"Stamm.dat", "new master data"}, {"BEDIENUNG.DOC", "manual"}};

struct Place {
  Place() {
    fs::create_directory(disk());
    fs::create_directory(home());
    PutFiles(disk(), kDisk);
  }
  fs::path disk() const { return dir.path() / "disk"; }
  fs::path home() const { return dir.path() / "home"; }
  zebri::testing::TempDir dir;
};

}  // namespace zebri::installer::testing
