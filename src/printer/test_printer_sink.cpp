/*
 * Keeps printed bytes in memory and raises a chosen RunError at a set line or write call, before
 * storing anything, so a failed write leaves none of its bytes.
 */
#include "printer/test_printer_sink.h"

#include <algorithm>

#include "platform/run_error.h"

namespace zebri {

void TestPrinterSink::failAtLine(int line, int code, int times) { fault_ = Fault{code, line, 0, times}; }

void TestPrinterSink::failAtWrite(int n, int code, int times) { fault_ = Fault{code, 0, n, times}; }

void TestPrinterSink::open() {
  if (isOpen) return;
  isOpen = true;
  ++opens;
}

void TestPrinterSink::close() {
  if (!isOpen) return;
  isOpen = false;
  ++closes;
}

int TestPrinterSink::lines() const { return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')); }

void TestPrinterSink::write(std::string_view data) {
  ++writeCalls;
  if (fault_.code != 0 && fault_.times != 0) {
    const int first = lines() + 1;
    const int last = lines() + static_cast<int>(std::count(data.begin(), data.end(), '\n'));
    const bool strikes =
        fault_.line > 0 ? first <= fault_.line && fault_.line <= last : writeCalls >= fault_.write;
    if (strikes) {
      const int code = fault_.code;
      ++failures;
      // A negative count is not decremented, so such a fault keeps striking.
      if (fault_.times > 0 && --fault_.times == 0) clearFault();
      throw RunError(code);
    }
  }
  bytes.append(data);
  writes.emplace_back(data);
}

}  // namespace zebri
