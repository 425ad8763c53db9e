#include "printer/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/run_error.h"

namespace zebri {

namespace {

// A file standing in for the printer has no disk of its own to the user: whatever goes wrong
// with it is the printer's device error.
[[noreturn]] void DeviceFailure() { throw RunError(errc::DeviceError); }

}  // namespace

void FilePrinterSink::open() {
  if (fd_ >= 0) return;
  int fd;
  do {
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) DeviceFailure();
  fd_ = fd;
}

// All or nothing: when the bytes cannot all be written, the file is cut back to its old end.
void FilePrinterSink::write(std::string_view bytes) {
  open();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) DeviceFailure();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (done > 0 && ::ftruncate(fd_, st.st_size) != 0) {
        // Not even the cut-back works; the failure is reported all the same.
      }
      DeviceFailure();
    }
  }
}

void FilePrinterSink::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void Printer::open() {
  line_.clear();
  used_ = 0;
  sink_.open();
}

void Printer::close() {
  struct Closer {
    PrinterSink& sink;
    ~Closer() { sink.close(); }
  } closer{sink_};
  if (!line_.empty()) send();
}

void Printer::newLine() {
  line_ += "\r\n";
  used_ = 0;
}

void Printer::print(std::string_view cp437) {
  for (char c : cp437) {
    if (used_ >= width_) newLine();
    line_ += c;
    ++used_;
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
// by its step.
void Printer::send() {
  std::string bytes;
  bytes.swap(line_);
  used_ = 0;
  sink_.write(bytes);
}

}  // namespace zebri
