#include "printer/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/end_signals.h"
#include "platform/run_error.h"

namespace zebri {

namespace {

// A file standing in for the printer has no disk of its own to the user: whatever goes wrong
// with it is the printer's device error.
[[noreturn]] void DeviceFailure() { throw RunError(errc::DeviceError); }
[[noreturn]] void Timeout() { throw RunError(errc::DeviceTimeout); }

// Writes all bytes to a regular file, or cuts the file back to `start` and returns false.
bool WriteWhole(int fd, std::string_view bytes, off_t start) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (done > 0 && ::ftruncate(fd, start) != 0) {
        // Not even the cut-back works; the failure is reported all the same.
      }
      return false;
    }
  }
  return true;
}

// Writes all bytes at the file's end, or leaves the file as it was and returns false.
bool WriteAtEnd(int fd, std::string_view bytes) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && WriteWhole(fd, bytes, st.st_size);
}

// A reader that has gone raises SIGPIPE, which would end the program: while the printer
// writes, the signal is held back, and one that it caused is taken off again.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~PipeSignalHeld() {
    if (raised && !wasPending_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  bool raised = false;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool wasPending_ = false;
};

}  // namespace

void FilePrinterSink::open() {
  if (fd_ >= 0) return;
  int fd;
  do {
    // Not blocking: a FIFO without a reader fails at once instead of waiting for one.
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) Timeout();
    DeviceFailure();
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    DeviceFailure();
  }
  fd_ = fd;
  regular_ = S_ISREG(st.st_mode);
  if (regular_) {
    pending_.reserve(2 * kBlockSize);  // room for a block and its last line: the bytes stay put
    announce();
  }
}

// Where the collected lines are, for the end-signal handler.
void FilePrinterSink::announce() const {
  AnnounceCollectedBytes(fd_, pending_.data(), regular_ ? pending_.size() : 0);
}

// Collects the bytes; where the collection has to move, no signal handler looks meanwhile.
void FilePrinterSink::collect(std::string_view bytes) {
  if (pending_.size() + bytes.size() > pending_.capacity()) {
    EndSignalsHeld held;
    pending_.append(bytes);
    announce();
    return;
  }
  pending_.append(bytes);
  announce();
}

void FilePrinterSink::write(std::string_view bytes) {
  open();
  if (!regular_) {
    writeUnbuffered(bytes);
    return;
  }
  collect(bytes);
  ends_.push_back(pending_.size());
  if (!failed_ && pending_.size() < kBlockSize) return;
  try {
    writeBlock();
  } catch (const RunError&) {
    // These bytes were not delivered (the lines before them may have been): the caller prints
    // them again.
    pending_.resize(pending_.size() - bytes.size());
    ends_.pop_back();
    announce();
    throw;
  }
}

void FilePrinterSink::flush() {
  if (fd_ < 0 || pending_.empty()) return;
  writeBlock();
}

void FilePrinterSink::discard() {
  pending_.clear();
  ends_.clear();
  failed_ = false;
  if (regular_) announce();
}

void FilePrinterSink::close() {
  if (fd_ < 0) return;
  if (!failed_) {
    try {
      flush();
    } catch (const RunError&) {
      // A printout that did not flush before its end loses what the file could not take.
    }
  }
  discard();
  ::close(fd_);
  fd_ = -1;
  if (regular_) announce();
}

// The collected lines in one go; when that fails, line by line. An end signal waits until the
// collection says again what is still to be written.
void FilePrinterSink::writeBlock() {
  EndSignalsHeld held;
  struct Announced {
    const FilePrinterSink& sink;
    ~Announced() { sink.announce(); }
  } announced{*this};
  failed_ = true;
  if (WriteAtEnd(fd_, pending_)) {
    pending_.clear();
    ends_.clear();
    failed_ = false;
    return;
  }
  writeLineByLine();
}

// Each line whole or not at all, until one fails: those before it stay in the file and leave
// the collection, the failed one and those after it are kept.
void FilePrinterSink::writeLineByLine() {
  std::size_t begin = 0;
  std::size_t written = 0;  // lines in the file
  bool ok = true;
  for (; written < ends_.size(); ++written) {
    const std::size_t end = ends_[written];
    if (!WriteAtEnd(fd_, std::string_view(pending_).substr(begin, end - begin))) {
      ok = false;
      break;
    }
    begin = end;
  }
  pending_.erase(0, begin);
  ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(written));
  for (std::size_t& end : ends_) end -= begin;
  failed_ = !ok;
  if (!ok) DeviceFailure();
}

// A FIFO or a device: the bytes as they come, waiting at most the time-out for a reader that
// takes nothing.
void FilePrinterSink::writeUnbuffered(std::string_view bytes) {
  PipeSignalHeld held;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      int ready;
      do { ready = ::poll(&p, 1, timeoutMs_); } while (ready < 0 && errno == EINTR);
      if (ready == 0) Timeout();
      if (ready < 0) DeviceFailure();
    } else {
      if (n < 0 && errno == EPIPE) held.raised = true;
      DeviceFailure();
    }
  }
}

void Printer::open() {
  line_.clear();
  sent_.clear();
  used_ = 0;
  sink_.open();
}

void Printer::flush() {
  if (line_.size() > sent_.size() && line_.compare(0, sent_.size(), sent_) == 0) {
    sink_.write(std::string_view(line_).substr(sent_.size()));
    sent_ = line_;
  }
  sink_.flush();
}

void Printer::close() {
  struct Closer {
    PrinterSink& sink;
    ~Closer() { sink.close(); }
  } closer{sink_};
  if (!line_.empty()) send();
}

void Printer::closeAfterPrintout() {
  try {
    close();
  } catch (const RunError&) {
    // Nothing is left to send: every line has ended or been dropped.
  }
}

void Printer::discardUnsent() {
  line_.clear();
  sent_.clear();
  used_ = 0;
  sink_.discard();
}

void Printer::newLine() {
  line_ += "\r\n";
  used_ = 0;
}

void Printer::printWrapped(std::string_view cp437) {
  while (!cp437.empty()) {
    if (used_ >= width_) newLine();
    const std::size_t n = std::min(cp437.size(), static_cast<std::size_t>(width_ - used_));
    line_.append(cp437.data(), n);
    used_ += static_cast<int>(n);
    cp437.remove_prefix(n);
  }
}

void Printer::tab(int column) {
  const int n = std::clamp(column, 1, width_);
  if (used_ + 1 > n) newLine();
  line_.append(static_cast<std::size_t>(n - 1 - used_), ' ');
  used_ = n - 1;
}

void Printer::printNumber(std::string_view numberText) {
  print(numberText);
  print(" ");
}

void Printer::endLine() {
  newLine();
  send();
}

void Printer::controlLine(std::string_view code) {
  print(code);
  endLine();
}

// The line leaves the printer whether or not the sink takes it: a failed line is printed anew
// by its step, and what flush() handed on of it is not sent again.
void Printer::send() {
  struct Emptied {
    Printer& p;
    ~Emptied() {
      p.line_.clear();
      p.used_ = 0;
    }
  } emptied{*this};
  std::string_view rest(line_);
  if (!sent_.empty() && rest.substr(0, sent_.size()) == sent_) rest.remove_prefix(sent_.size());
  sink_.write(rest);
  sent_.clear();
}

}  // namespace zebri
