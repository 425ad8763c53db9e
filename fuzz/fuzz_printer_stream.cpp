// Feeds arbitrary bytes to the printer stream interpreter, line by line as prn2pdf reads a file:
// it must never crash, hand on only pages with a mark, number the printouts in turn, keep every
// character on its line and every page within the printer's page length, and name a title.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/printout.h"

using namespace zebri::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the reading: the printer type (0 recognises it), the pages of the
  // printout or sheets of continuous paper, and the sheet's lines.
  const Reading reading{data[0] % 4, 1 + (data[0] >> 3) % kPrinterPageLines, (data[0] & 4) != 0};
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::size_t printouts = 0;
  PrinterStream stream(reading, [&](std::size_t printout, PrintedPage&& page) {
    if (printout + 1 < printouts || printout > printouts) std::abort();
    if (printout == printouts) {
      ++printouts;
      (void)PrintoutTitle(page);
    }
    const std::size_t longest = reading.printoutPages ? kPrinterPageLines : reading.sheetLines;
    if (page.lines.size() > longest) std::abort();
    bool marked = false;
    for (const PrintedLine& line : page.lines) {
      marked = marked || IsMarked(line);
      for (const PrintedChar& c : line.chars) {
        if (c.byte < 32 || c.byte == 127) std::abort();
        if (c.x < 0 || c.x + Advance(c.pitch) > LineWidth(c.pitch)) std::abort();
      }
    }
    if (!marked) std::abort();
  });
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    stream.feed(bytes.substr(start, next - start));
    start = next;
  }
  stream.finish();
  if (stream.printouts() != printouts) std::abort();

  PrinterFileCheck check;
  (void)check.accept(bytes);
  return 0;
}
