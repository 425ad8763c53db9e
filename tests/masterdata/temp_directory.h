// A fresh empty directory that is the current directory for the life of the fixture.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zebri::fixture {

// The current directory belongs to the whole process, so objects that overlap must be destroyed in
// reverse order of creation.
class TempDirectory {
 public:
  TempDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zebri-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the pattern then
    // holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TempDirectory() {
    // Leave the directory before it is removed, so that the process does not stand in a deleted
    // one.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  // A copy would remove the same directory a second time.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The names in the directory.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline void PutFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zebri::fixture
