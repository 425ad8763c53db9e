// Rows done, rows per second and the share of the input, at most ten times a second.
#include "batch/progress.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

#include <fmt/format.h>

namespace zebri::batch {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::ostream& err, bool enabled, bool outIsTerminal, long long inputSize)
    : err_(err), enabled_(enabled), outIsTerminal_(outIsTerminal), size_(inputSize) {}

// Called after each written chunk; a call that comes too soon is dropped, not queued, so a line
// cleared for results stays away until a later call draws it.
void Progress::update(long rows, long long position) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (drawn_ && now - lastDraw_ < kProgressInterval) return;
  lastDraw_ = now;
  drawn_ = true;
  // Counted from construction, so the rate is the average of the whole run: 500 rows after 2 s
  // show as 250 rows/s.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line =
      fmt::format("\r\x1b[Klohn93: {} rows, {:.0f} rows/s", rows, seconds > 0 ? rows / seconds : 0.0);
  // An unknown (-1) or empty input gets no share, which also avoids dividing by zero; 300 of 1200
  // bytes give 25 %.
  if (size_ > 0)
    fmt::format_to(std::back_inserter(line), ", {} %", std::min<long long>(100, position * 100 / size_));
  err_ << line << std::flush;
  shown_ = true;
}

void Progress::finish(long computed, long refused, long unreachable) {
  if (!enabled_) return;
  clear();
  std::string summary = fmt::format("lohn93: {} {} computed, {} {} refused", computed,
                                    computed == 1 ? "row" : "rows", refused, refused == 1 ? "row" : "rows");
  if (unreachable > 0) fmt::format_to(std::back_inserter(summary), ", {} unreachable", unreachable);
  err_ << summary << '\n' << std::flush;
}

void Progress::clear() {
  // Without a drawn line no escape codes reach err, so repeated calls cost nothing.
  if (!shown_) return;
  err_ << "\r\x1b[K";
  shown_ = false;
}

}  // namespace zebri::batch
