// The program's files in the current directory: name lookup, whole-file reads and atomic
// writes, with failures raised as RunError codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zebri {

// The exact name when it exists; else the first directory entry (in byte order) whose name
// matches case-insensitively (ASCII letters only); else the name itself. A name with a '/'
// is looked up in its directory.
std::string ResolveName(const std::string& name);

// All bytes of the file. Throws RunError with the mapped code (missing file 53, ...).
std::string ReadWholeFile(const std::string& name);

// All bytes of a regular file of at most `limit` bytes, read in bounded memory; a FIFO or device
// is never waited on. Throws NotInOrder when the file is not a regular file or is larger, else
// RunError with the mapped code (missing file 53, ...).
std::string ReadRegularFile(const std::string& name, std::size_t limit);

// Replaces the file's contents. A symbolic link is followed: the file it names is written, in
// its own folder, and the link stays. That file is replaced by a temporary file written beside
// it, synced and renamed over it, so that a failure part-way leaves the old file as it was and a
// repeated write ends with the file holding the bytes once; the new file keeps the old one's
// owner, group and mode. Where that cannot be (its folder may not be written but the file may,
// another owner, a group the user is not in) or the file has more than one hard link, the file
// is written in place (room reserved first, then the bytes, synced, failures reported); a FIFO
// or device is written in place, never replaced, and never waited on. An existing file
// that may not be written (read-only) is not replaced. Throws RunError with the mapped code (no
// permission or read-only 70, disk full 61, ...); the temporary file is removed on failure.
void WriteFileAtomically(const std::string& name, std::string_view bytes);

// Removes the temporary file of a write under way, if any: for a signal handler on the way out
// (async-signal-safe).
void RemovePendingTemporaryFile();

// Test seam: the next `times` reads, or writes, fail as if the system had reported the errno
// value `err`. A failing write strikes after part of the bytes reached the temporary file.
enum class FileOp { Read, Write };
void InjectFileFault(FileOp op, int err, int times);

}  // namespace zebri
