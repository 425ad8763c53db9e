// The progress line of lohn93 on a terminal and the summary after it.
#pragma once

#include <chrono>
#include <iosfwd>

namespace zebri::batch {

class Progress {
 public:
  // enabled: the line is drawn on err at all; outIsTerminal: it is cleared before results are
  // written too; inputSize: bytes of the input when known (else -1), for the share read.
  Progress(std::ostream& err, bool enabled, bool outIsTerminal, long long inputSize);

  void update(long rows, long long position);
  // Before text on the terminal.
  void clearForErr() { clear(); }
  void clearForOut() {
    if (outIsTerminal_) clear();
  }
  void finish(long computed, long refused, long unreachable = 0);

 private:
  using Clock = std::chrono::steady_clock;
  void clear();

  std::ostream& err_;
  bool enabled_;
  bool outIsTerminal_;
  long long size_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_;
  bool drawn_ = false;  // once: the first line comes with the first rows
  bool shown_ = false;
};

}  // namespace zebri::batch
