// The printer on "LPT1:", driven line by line: text, tabs, plain numbers, control strings and
// line ends, with the line width and the wrap a printer applies. The bytes of a line are kept
// until its line end and then handed to the sink in one go, so a failed line is not half
// printed and printing it again does not repeat any bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zebri {

// Where the printer's bytes go. write() delivers all of its bytes or none of them and raises
// a RunError (24 time-out, 27 out of paper, 57 device error) when it delivers none. A sink may
// collect what it has taken and hand it on in blocks: flush() hands on everything taken so far
// (raising as write() does, and keeping what it could not hand on for the next flush), and
// discard() drops what has not been handed on after a failure.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual void open() = 0;  // start of a printout; opening an open sink does nothing
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() {}
  virtual void discard() {}
  virtual void close() = 0;  // end of a printout; never fails
};

// "LPT1:" as the file LPT1.PRN in the current directory, opened for appending per printout.
// A regular file is written in blocks: the lines are collected and written when a block is
// full, at flush() and at close(). A write that fails part-way is cut back and the block's
// lines are then written one by one, so the file holds every line before the one that failed,
// each whole and once, as if each line had been written on its own; the rest is kept for the
// next attempt. The collected lines are announced to the end-signal handler, which writes them
// before the program ends on a signal (a line-by-line printer would have printed them); a block
// write holds those signals back, so no line reaches the file twice. Anything else (a FIFO, a
// device) gets each line as it is printed. A FIFO without a reader, or one whose reader takes
// nothing for kTimeoutMs, is the printer's time-out (24); every other failure is a device error
// (57).
class FilePrinterSink : public PrinterSink {
 public:
  static constexpr int kTimeoutMs = 5000;
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit FilePrinterSink(std::string path = "LPT1.PRN", int timeoutMs = kTimeoutMs)
      : path_(std::move(path)), timeoutMs_(timeoutMs) {}
  ~FilePrinterSink() override { close(); }
  FilePrinterSink(const FilePrinterSink&) = delete;
  FilePrinterSink& operator=(const FilePrinterSink&) = delete;

  void open() override;
  // Opens the file first when no printout has opened it, so no bytes are lost.
  void write(std::string_view bytes) override;
  void flush() override;
  void discard() override;
  // Writes what is still collected, unless the last attempt failed (then it is dropped).
  void close() override;

 private:
  void collect(std::string_view bytes);
  void announce() const;
  void writeBlock();
  void writeLineByLine();
  void writeUnbuffered(std::string_view bytes);

  std::string path_;
  int timeoutMs_;
  int fd_ = -1;
  bool regular_ = false;
  std::string pending_;            // collected lines not yet in the file
  std::vector<std::size_t> ends_;  // where each line of pending_ ends
  bool failed_ = false;            // the last attempt failed: every write tries again at once
};

class Printer {
 public:
  static constexpr int kDefaultWidth = 80;

  explicit Printer(PrinterSink& sink) : sink_(sink) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // A printout starts at the beginning of a line. The width is kept from printout to printout.
  void open();
  // Sends a line that has not been ended as it stands, then closes the sink (also when the
  // sending fails, which raises its RunError afterwards).
  void close();
  // close() on every way out of a printout: each line has ended or been dropped by then, so a
  // failure has nothing left to report and is passed over.
  void closeAfterPrintout();
  // Hands on the line in progress as far as it is printed (a printer has those characters on
  // the paper already) and every line the sink has collected; a failure raises its RunError
  // and keeps them for the next flush.
  void flush();
  // After a failure: drops the line in progress and every line the sink could not hand on.
  void discardUnsent();

  // Text without a line end. A character that would stand past the width goes on a new line.
  void print(std::string_view cp437) {
    if (static_cast<std::size_t>(used_) + cp437.size() > static_cast<std::size_t>(width_))
      return printWrapped(cp437);
    line_.append(cp437);
    used_ += static_cast<int>(cp437.size());
  }
  // Pads with blanks up to column n (1-based, taken as 1 to the width); when the line already
  // stands past column n, a new line is started first.
  void tab(int column);
  // A plain number: its NumberText followed by one blank.
  void printNumber(std::string_view numberText);
  // CR LF, and the line goes to the sink. When the sink fails the line is dropped and the
  // printer stands at the start of a line again: the failed step prints the line anew.
  void endLine();
  // A control string as a line of its own: the string and CR LF (an empty one gives an
  // empty line).
  void controlLine(std::string_view code);

  void setWidth(int width) { width_ = width < 1 ? 1 : width; }
  int width() const { return width_; }
  // The column the next character goes to, 1-based.
  int column() const { return used_ + 1; }
  // The bytes of the current line, as far as it is printed.
  const std::string& pending() const { return line_; }

 private:
  void printWrapped(std::string_view cp437);
  void newLine();
  void send();

  PrinterSink& sink_;
  std::string line_;
  std::string sent_;  // the start of the line handed on by flush(): not sent again with the line
  int used_ = 0;      // characters on the current printed line
  int width_ = kDefaultWidth;
};

}  // namespace zebri
