// A file written as a stream that takes the place of its target only when it is complete:
// what lohn93 and prn2pdf write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zebri {

// A file under way. The bytes go to a temporary file beside the target (a symbolic link is
// followed: the file it names is replaced, the link stays), which commit() renames over it
// with the old file's group and mode. Where renaming would lose something (the target is a
// device or a FIFO, has more than one hard link, another owner or a group the new file cannot
// be given, or its folder takes no new file) the bytes wait in an anonymous temporary file and
// commit() writes them over the target in place, room reserved first. An existing target that
// may not be written is refused at once. An uncommitted temporary file is removed, also when a
// signal ends the program (the file size limit's among them); its name is
// ".PROGRAM-<pid>-<n>" beside the target. Failures throw std::system_error
// with the errno.
// `renamed`: always the temporary file in the folder of `target`, for commit(as).
class OutputFile {
 public:
  explicit OutputFile(const std::string& target, bool renamed = false);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  // Empties the file, to write it anew.
  void restart();
  // Syncs and closes the temporary file; commit() may follow later.
  void close();
  // The target now holds the bytes written; `as` (in the target's folder) instead of the
  // target when given.
  void commit(const std::string& as = {});

 private:
  friend void CommitAll(const std::vector<OutputFile*>& files, const std::vector<std::string>& names,
                        std::size_t& failed);

  std::string target_;
  std::string temporary_;  // empty: the anonymous kind
  int fd_ = -1;
  bool inPlace_ = false;
  bool committed_ = false;
  unsigned mode_ = 0;
  bool keepMode_ = false;
};

// Closed files of the renamed kind to their names, all or none: where a rename fails or a name
// holds a folder or a file that may not be written, the files renamed before it are taken back
// (a file one of them replaced is put back) and the failure is thrown, `failed` the index of
// its name. The end signals wait meanwhile.
void CommitAll(const std::vector<OutputFile*>& files, const std::vector<std::string>& names,
               std::size_t& failed);

// Both names exist and are one file (the same path, a link or a hard link).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zebri
