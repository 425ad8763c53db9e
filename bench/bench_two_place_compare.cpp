// The long run of the two-place test: the two-place path of AppendMaskedDigits and AppendMasked
// against the general path on 10^8 values (or the count given), on several threads. Prints the
// values, how many gave the same texts (all must), how many the two-place path answered, and
// the time.
// bench_two_place_compare [values] [threads]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "text/two_place_cases.h"

namespace {

using namespace zebri;

struct Counts {
  long long matched = 0;
  long long taken = 0;
};

Counts Compare(std::uint64_t seed, long long values) {
  testing::Rng rng(seed);
  Counts c;
  for (long long i = 0; i < values; ++i) {
    const double x = testing::TwoPlaceCase(rng);
    if (TwoPlaceHundredths(x)) ++c.taken;
    const std::string difference = testing::TwoPlaceDifference(x);
    if (difference.empty()) ++c.matched;
    else if (i - c.matched < 5) std::printf("difference at %.17g: %s\n", x, difference.c_str());
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const long long values = argc > 1 ? std::atoll(argv[1]) : 100000000LL;
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<long long> matched{0}, taken{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    const long long share = values / threads + (t < values % threads ? 1 : 0);
    workers.emplace_back([&, t, share] {
      const Counts c = Compare(2300 + static_cast<std::uint64_t>(t), share);
      matched += c.matched;
      taken += c.taken;
    });
  }
  for (auto& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%lld values (two places and each mask of two places), %d threads: %lld matched, %lld differed; "
      "the two-place path answered %lld (%.1f %%), fell back on %lld; %.1f s\n",
      values, threads, matched.load(), values - matched.load(), taken.load(),
      100.0 * static_cast<double>(taken.load()) / static_cast<double>(values), values - taken.load(),
      seconds);
  return matched == values ? 0 : 1;
}
