// Values for comparing the two-place path of the masked texts with the general one, shared by
// the test and its long run in bench/: pfennig amounts of every size, amounts with the binary
// error of a computation, values a few units in the last place around a half pfennig, exact
// half pfennigs, and arbitrary values around the path's bounds.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/extended_cases.h"
#include "text/number_text.h"

namespace zebri::testing {

// The masks of two fraction places.
inline constexpr std::string_view kTwoPlaceMasks[] = {
    "#.##", "##.##", "###.##", "####.##", "######.##", "#######.##", "#########.##", "##########.##"};

// A whole number of pfennigs with 1 to 14 digits, each length as likely.
inline double PfennigCount(Rng& rng) {
  const int digits = rng.between(1, 14);
  std::uint64_t limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  return static_cast<double>(rng.next() % limit);
}

inline double WithSign(Rng& rng, double v) { return rng.below(4) == 0 ? -v : v; }

// v moved by `units` in its last place, toward larger magnitudes for positive units.
inline double UnitsAway(double v, int units) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + static_cast<std::uint64_t>(units));
}

inline double TwoPlaceCase(Rng& rng) {
  switch (rng.below(6)) {
    case 0: return WithSign(rng, PfennigCount(rng) / 100);
    case 1: {  // a computed amount: a few hundred units in the last place off
      const double a = PfennigCount(rng) / 100;
      return WithSign(rng, a * (1 + rng.between(-500, 500) * 0x1p-53));
    }
    case 2: {  // around a half pfennig, both sides of the path's bound
      const double half = (PfennigCount(rng) + 0.5) / 100;
      return WithSign(rng, UnitsAway(half, rng.between(-64, 64)));
    }
    case 3: {  // an exact half pfennig: a whole number of eighths, odd
      return WithSign(rng, static_cast<double>(2 * (rng.next() % (1ULL << rng.between(1, 40))) + 1) / 8);
    }
    case 4: {  // any significand with a magnitude from 2^-12 to 2^44
      const std::uint64_t biased = static_cast<std::uint64_t>(rng.between(1023 - 12, 1023 + 43));
      return WithSign(rng, std::bit_cast<double>(biased << 52 | (rng.next() >> 12)));
    }
    default: {  // a pfennig amount of up to 10^10 DM, whose double lies next to it
      const double a = static_cast<double>(rng.next() % 1000000000000ULL) / 100;
      return WithSign(rng, UnitsAway(a, rng.between(-3, 3)));
    }
  }
}

// What differs between the two paths for x, empty when nothing does: AppendMaskedDigits with two
// places (for magnitudes below 10^16, as it requires) and AppendMasked with each mask of two
// places, each appended to a text already begun.
inline std::string TwoPlaceDifference(double x) {
  const auto differs = [](std::string_view what, const std::string& fast, const std::string& general) {
    return std::string(what) + ": \"" + fast + "\", in general \"" + general + "\"";
  };
  if (std::isfinite(x) && std::fabs(x) < 1e16) {
    std::string fast = "a;", general = "a;";
    AppendMaskedDigits(fast, x, 2);
    AppendMaskedDigitsGeneral(general, x, 2);
    if (fast != general) return differs("digits", fast, general);
  }
  for (const std::string_view mask : kTwoPlaceMasks) {
    std::string fast = "|", general = "|";
    AppendMasked(fast, mask, x);
    AppendMaskedGeneral(general, mask, x);
    if (fast != general) return differs(mask, fast, general);
  }
  return {};
}

}  // namespace zebri::testing
