// The long run of the differential test: SoftExtended against the x87 hardware on 10^9 operand
// pairs (or the count given), each through + - * /, the comparisons, storing and INT, on
// several threads. Prints the pairs, the differences found (there must be none) and the time.
// bench_extended [pairs] [threads]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/extended_cases.h"

#if ZEBRI_X87_LONG_DOUBLE

namespace {

using namespace zebri;
using testing::HardOf;
using testing::SameBits;
using testing::SoftOf;

// Compares bit patterns because == would take +0 and -0 as equal and a NaN as different from
// itself.
bool SameStore(SoftExtended soft, long double hard) {
  const double s = static_cast<double>(soft);
  const double h = static_cast<double>(hard);
  return std::bit_cast<std::uint64_t>(s) == std::bit_cast<std::uint64_t>(h);
}

// Returns the number of pairs with at least one mismatch, not of failed operations: the && chain
// stops at the first mismatch, so a pair counts once. The same seed and count repeat the same
// pairs.
long long Differences(std::uint64_t seed, long long pairs) {
  testing::Rng rng(seed);
  long long differences = 0;
  for (long long i = 0; i < pairs; ++i) {
    const auto [a, b] = testing::RandomPair(rng);
    const long double x = HardOf(a), y = HardOf(b);
    const bool same = SameBits(a + b, SoftOf(x + y)) && SameBits(a - b, SoftOf(x - y)) &&
                      SameBits(a * b, SoftOf(x * y)) && SameBits(a / b, SoftOf(x / y)) &&
                      (a < b) == (x < y) && (a == b) == (x == y) && (a <= b) == (x <= y) && SameStore(a, x) &&
                      SameStore(a * b, x * y) && SameBits(SoftInt(a), SoftOf(x87::Int(x)));
    // The counter goes up only when the pair differs, and the first five of each call are printed
    // as sign and exponent, then significand, in hex.
    if (!same && ++differences <= 5)
      std::printf("difference: %04x:%016llx %04x:%016llx\n", a.signExponent(),
                  static_cast<unsigned long long>(a.significand()), b.signExponent(),
                  static_cast<unsigned long long>(b.significand()));
  }
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  const long long pairs = argc > 1 ? std::atoll(argv[1]) : 1000000000LL;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<long long> differences{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // The remainder goes to the first threads, one pair each: 10 pairs on 4 threads give 3, 3, 2
    // and 2.
    const long long share = pairs / threads + (t < pairs % threads ? 1 : 0);
    // t and share are captured by value because they change or end with the loop pass. Each worker
    // has its own seed and adds to the shared total once, at its end, so the pairs tested depend
    // on the thread count as well.
    workers.emplace_back(
        [&, t, share] { differences += Differences(1000 + static_cast<std::uint64_t>(t), share); });
  }
  // The total is complete only after every join, which also ends the workers' use of the captured
  // reference.
  for (auto& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%lld pairs (+ - * / < == <= store store(a*b) INT each), %d threads: %lld differences, %.1f s\n", pairs,
      threads, differences.load(), seconds);
  // The exit status lets a script notice a difference.
  return differences == 0 ? 0 : 1;
}

#else

int main() {
  std::printf("no x87 format here: nothing to compare with\n");
  return 0;
}

#endif
