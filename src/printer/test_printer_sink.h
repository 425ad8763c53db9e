// A printer for tests: keeps every byte it receives, and fails when told to, at a chosen line
// of its output or at the n-th write, until the fault has struck its number of times (the
// paper is back) or is cleared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printer/printer.h"

namespace zebri {

class TestPrinterSink : public PrinterSink {
 public:
  // The write that would deliver line `line` (1-based, counted by the line ends received since
  // the sink was made) fails with `code`, `times` times in a row; a negative count fails
  // until clearFault().
  void failAtLine(int line, int code, int times = 1);
  // The n-th call of write() (1-based, failed calls included) and the following `times` - 1
  // calls fail with `code`; a negative count fails until clearFault().
  void failAtWrite(int n, int code, int times = 1);
  void clearFault() { fault_ = Fault{}; }

  void open() override;
  void write(std::string_view bytes) override;
  void close() override;

  // Line ends received so far.
  int lines() const;

  std::string bytes;                // everything received, in order
  std::vector<std::string> writes;  // every write that succeeded
  int writeCalls = 0;               // every call of write(), failed ones included
  int failures = 0;
  int opens = 0;
  int closes = 0;
  bool isOpen = false;

 private:
  struct Fault {
    int code = 0;  // 0: no fault
    int line = 0;
    int write = 0;
    int times = 0;
  };
  Fault fault_;
};

}  // namespace zebri
