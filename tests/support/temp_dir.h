// A fresh current directory for a test, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace zebri::testing {

// Moves the whole process into a new, uniquely named directory, so relative file names resolve
// there until destruction moves back and deletes the tree. The current directory is process-wide,
// so nested objects must end in reverse order. The members use the stored path; PutFile and
// FileBytes follow whatever directory is current.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/zebri-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    // Without owner permissions, which a test may have removed, remove_all could not delete the
    // entries.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& name, std::string_view bytes) const {
    // The temporary stream closes at the semicolon, so the bytes can be read back on return.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the directory.
  std::set<std::string> names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.insert(e.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

inline void PutFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string FileBytes(const std::string& name) {
  // A missing file reads as empty, just like a zero-length one.
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sample master data: fund 1 13.4 %, fund 2 12.0 %, church tax 9 %,
// chamber levy 0.15 % from 0 DM up to 30 DM, printer 1, monitor 2.
inline constexpr std::string_view kExampleStammDat =
    "\"AOK\",13.4,\"BEK\",12,\"DAK\",13.1,\"TK\",12.2,\"IKK\",12.6\r\n"
    "9,7,.15,0,30,1,2\r\n";

}  // namespace zebri::testing
