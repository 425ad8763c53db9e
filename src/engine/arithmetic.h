// Extended evaluation, 8-byte storage: every formula of the engine is evaluated in the x87
// extended format and rounded to a double where its value is stored. The last pfennig of some
// amounts depends on this.
#pragma once

#include <cmath>
#include <limits>

namespace zebri {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "the engine needs the 64-bit significand");

// Widens a stored value or an 8-byte constant for a formula.
inline Extended Ext(double v) { return static_cast<Extended>(v); }

// Rounds a formula's value to the double that is stored.
inline double Store(Extended v) { return static_cast<double>(v); }

// INT: rounding toward minus infinity of the extended value. Amounts are far below 2^62, where
// adding and taking away 1.5 * 2^63 rounds to a whole number in the default rounding mode; that
// avoids switching the x87 rounding mode for every cut (a wage tax table computes millions).
inline Extended Int(Extended v) {
  constexpr Extended kLimit = 0x1p62L;
  constexpr Extended kMagic = 0x1.8p63L;
  if (!(std::fabs(v) < kLimit)) return std::floor(v);  // huge, infinite or NaN
  const Extended r = (v + kMagic) - kMagic;            // must not be folded: no fast-math reassociation
  return r > v ? r - 1 : r;
}

}  // namespace zebri
