// The command layer: the COMSPEC interpreter, or the four commands done here.
#include "installer/commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

extern char** environ;

namespace zebri::installer {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool SameLetters(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

bool GlobMatches(std::string_view p, std::string_view n) {
  if (p.empty()) return n.empty();
  if (p[0] == '*') {
    for (std::size_t i = 0; i <= n.size(); ++i)
      if (GlobMatches(p.substr(1), n.substr(i))) return true;
    return false;
  }
  if (n.empty()) return false;
  const bool one = p[0] == '?' || std::toupper(static_cast<unsigned char>(p[0])) ==
                                      std::toupper(static_cast<unsigned char>(n[0]));
  return one && GlobMatches(p.substr(1), n.substr(1));
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The entry of dir whose name equals name, exactly or else ignoring case (the first in name
// order, so the choice does not depend on the directory's order).
std::optional<std::string> FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return name;
  std::vector<std::string> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (SameLetters(n, name)) found.push_back(n);
  }
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

// A DOS path as a path on disk: "c:" is the home directory, a path without a drive starts in
// the current directory; each name is matched case-insensitively, and a name that is not there
// is upper case, as the old system writes names. Other drives are not there.
std::optional<fs::path> DiskPath(std::string_view dosPath, const CommandPlace& place) {
  fs::path at = place.current;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(dosPath[0])) != 'C') return std::nullopt;
    at = place.home;
    dosPath.remove_prefix(2);
  }
  std::size_t i = 0;
  while (i <= dosPath.size()) {
    std::size_t j = dosPath.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = dosPath.size();
    const std::string name(dosPath.substr(i, j - i));
    if (name == "..") at = at.parent_path();
    else if (!name.empty() && name != ".") at /= FindEntry(at, name).value_or(Upper(name));
    i = j + 1;
  }
  return at;
}

// The directory and the name pattern of "dir\pattern".
struct Pattern {
  fs::path dir;
  std::string names;
};

std::optional<Pattern> SplitPattern(std::string_view dosPattern, const CommandPlace& place) {
  std::size_t cut = dosPattern.find_last_of("\\/:");
  const std::string_view names = cut == std::string_view::npos ? dosPattern : dosPattern.substr(cut + 1);
  std::string_view dir = cut == std::string_view::npos ? std::string_view{} : dosPattern.substr(0, cut + 1);
  const std::optional<fs::path> path = DiskPath(dir, place);
  if (!path) return std::nullopt;
  return Pattern{*path, std::string(names)};
}

// The files (not directories) the pattern matches, in name order.
std::vector<fs::path> MatchingFiles(const Pattern& p) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(p.dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && NameMatches(p.names, it->path().filename().string()))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void MakeDirectory(const std::string& dosPath, const CommandPlace& place) {
  const std::optional<fs::path> dir = DiskPath(dosPath, place);
  std::error_code ec;
  if (dir) fs::create_directory(*dir, ec);
}

// Copies each matching file into the target directory, over a file of the same name (matched
// case-insensitively). A file is never copied onto itself: that would empty it.
void CopyFiles(const std::string& from, const std::string& to, const CommandPlace& place) {
  const std::optional<Pattern> sources = SplitPattern(from, place);
  const std::optional<fs::path> target = DiskPath(to, place);
  std::error_code ec;
  if (!sources || !target || !fs::is_directory(*target, ec)) return;
  for (const fs::path& file : MatchingFiles(*sources)) {
    const std::string name = file.filename().string();
    const fs::path dest = *target / FindEntry(*target, name).value_or(name);
    if (fs::exists(dest, ec) && fs::equivalent(file, dest, ec)) continue;
    fs::copy_file(file, dest, fs::copy_options::overwrite_existing, ec);
  }
}

bool IsDriveChange(const std::vector<std::string>& w) {
  return w.size() == 1 && w[0].size() == 2 && w[0][1] == ':' &&
         std::isalpha(static_cast<unsigned char>(w[0][0]));
}

bool IsDirectoryChange(const std::vector<std::string>& w) {
  if (w.empty()) return false;
  const std::string first = Upper(w[0]);
  return first == "CD" || first == "CHDIR" ||
         (first.starts_with("CD") && (first[2] == '\\' || first[2] == '.'));
}

void RunOwnCommand(std::string_view line, const CommandPlace& place) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return;
  const std::string verb = Upper(w[0]);
  if (verb == "IF" && w.size() >= 5 && Upper(w[1]) == "NOT" && Upper(w[2]) == "EXIST") {
    const std::optional<Pattern> p = SplitPattern(w[3], place);
    if (p && !MatchingFiles(*p).empty()) return;
    // The rest of the line after the pattern is the command.
    const std::size_t at = line.find(w[3], line.find(w[2]) + w[2].size()) + w[3].size();
    RunOwnCommand(line.substr(at), place);
  } else if ((verb == "MD" || verb == "MKDIR") && w.size() == 2) {
    MakeDirectory(w[1], place);
  } else if (verb == "COPY" && w.size() >= 3) {
    // A redirection such as ">nul" only discards messages, and this layer writes none.
    CopyFiles(w[1], w[2], place);
  } else if (IsDriveChange(w) || IsDirectoryChange(w)) {
    // Runs in an interpreter of its own, which ends at once: nothing changes for the caller.
  }
}

void RunInterpreter(std::string_view line, const CommandPlace& place, const std::string& comspec) {
  const std::string command(line);
  std::vector<char*> argv = {const_cast<char*>(comspec.c_str()), const_cast<char*>("/C"),
                             const_cast<char*>(command.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string dir = place.current.string();
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, comspec.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::system_error(err, std::generic_category(), comspec);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace

bool NameMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  return GlobMatches(pattern, name);
}

void RunCommandLine(std::string_view line, const CommandPlace& place, const std::string& comspec) {
  if (comspec.empty()) RunOwnCommand(line, place);
  else RunInterpreter(line, place, comspec);
}

void RunInstallCommands(const CommandPlace& place, const std::string& comspec) {
  for (std::string_view line : kInstallCommands) RunCommandLine(line, place, comspec);
}

}  // namespace zebri::installer
