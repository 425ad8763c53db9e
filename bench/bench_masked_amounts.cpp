// Nanoseconds an amount of the masked number texts: AppendMaskedDigits with two places (what
// lohn93 writes), AppendMasked and FormatMasked with the amount mask (the table rows, the
// screens), over pfennig amounts, amounts with the binary error of a computation, and arbitrary
// values up to 10^7. Prints the median and the best of several rounds, and for comparison a
// plain cents formatter (the value times 100 rounded to a whole number, std::to_chars and a point
// put in: not the rounding of the number texts), as a measure of the machine at the time.
// bench_masked_amounts [rounds]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "text/number_text.h"

namespace {

using namespace zebri;

// 1 in 8 negative.
double Signed(std::mt19937_64& rng, double v) { return rng() % 8 == 0 ? -v : v; }

std::vector<double> PfennigAmounts(std::mt19937_64& rng, std::size_t count) {
  std::vector<double> v(count);
  for (double& x : v) x = Signed(rng, static_cast<double>(rng() % 100000000) / 100);
  return v;
}

// A pfennig amount a few hundred units in the last place off, as the engine's stored values are.
std::vector<double> ComputedAmounts(std::mt19937_64& rng, std::size_t count) {
  std::vector<double> v(count);
  for (double& x : v) {
    const double a = static_cast<double>(rng() % 100000000) / 100;
    x = Signed(rng, a * (1 + (static_cast<double>(rng() % 2001) - 1000) * 0x1p-53));
  }
  return v;
}

std::vector<double> ArbitraryValues(std::mt19937_64& rng, std::size_t count) {
  std::uniform_real_distribution<double> d(0, 1e7);
  std::vector<double> v(count);
  for (double& x : v) x = Signed(rng, d(rng));
  return v;
}

template <class Format>
double NanosecondsEach(const std::vector<double>& values, int passes, Format format) {
  std::string out;
  out.reserve(64 * 24);
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < values.size(); i += 64) {
      out.clear();
      const std::size_t end = std::min(values.size(), i + 64);
      for (std::size_t j = i; j < end; ++j) format(out, values[j]);
      bytes += out.size();
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (bytes == 0) std::printf("nothing written\n");
  return seconds * 1e9 / (static_cast<double>(values.size()) * passes);
}

template <class Format>
void Measure(const char* what, const char* set, const std::vector<double>& values, int rounds,
             Format format) {
  std::vector<double> ns;
  for (int r = 0; r < rounds; ++r) ns.push_back(NanosecondsEach(values, 20, format));
  std::sort(ns.begin(), ns.end());
  std::printf("%-42s %-10s %6.1f ns an amount (best %5.1f)\n", what, set, ns[ns.size() / 2], ns.front());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::mt19937_64 rng(23);
  constexpr std::size_t kCount = 1 << 16;
  const struct {
    const char* name;
    std::vector<double> values;
  } sets[] = {
      {"pfennigs", PfennigAmounts(rng, kCount)},
      {"computed", ComputedAmounts(rng, kCount)},
      {"arbitrary", ArbitraryValues(rng, kCount)},
  };
  for (const auto& s : sets) {
    Measure("plain cents formatter (reference)", s.name, s.values, rounds, [](std::string& out, double x) {
      char text[24];
      const long long cents = std::llround(x * 100);
      const unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : cents;
      char* p = text;
      if (cents < 0) *p++ = '-';
      p = std::to_chars(p, text + sizeof text, magnitude / 100).ptr;
      *p++ = '.';
      *p++ = static_cast<char>('0' + magnitude % 100 / 10);
      *p++ = static_cast<char>('0' + magnitude % 10);
      out.append(text, static_cast<std::size_t>(p - text));
    });
    Measure("AppendMaskedDigits(x, 2)", s.name, s.values, rounds,
            [](std::string& out, double x) { AppendMaskedDigits(out, x, 2); });
    Measure("AppendMasked(\"#######.##\")", s.name, s.values, rounds,
            [](std::string& out, double x) { AppendMasked(out, kAmountMask, x); });
    Measure("FormatMasked(\"#######.##\")", s.name, s.values, rounds,
            [](std::string& out, double x) { out += FormatMasked(kAmountMask, x); });
  }
  return 0;
}
