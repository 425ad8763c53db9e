// Extended evaluation, 8-byte storage: every formula of the engine is evaluated in the x87
// extended format and rounded to a double where its value is stored. The last pfennig of some
// amounts depends on this.
//
// `Extended` is long double where that is the x87 format, else (or when the build defines
// ZEBRI_SOFT_EXTENDED=1) SoftExtended, which gives the same bits. Code above this header uses
// only the names below and the operators, never long double itself.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/soft_extended.h"

namespace zebri {

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define ZEBRI_X87_LONG_DOUBLE 1
// The hardware's own operations where the engine needs more than an operator.
namespace x87 {

// INT: rounding toward minus infinity of the extended value. Amounts are far below 2^62, where
// adding and taking away 1.5 * 2^63 rounds to a whole number in the default rounding mode; that
// avoids switching the x87 rounding mode for every cut (a wage tax table computes millions).
inline long double Int(long double v) {
  constexpr long double kLimit = 0x1p62L;
  constexpr long double kMagic = 0x1.8p63L;
  if (!(std::fabs(v) < kLimit)) return std::floor(v);  // huge, infinite or NaN
  const long double r = (v + kMagic) - kMagic;         // must not be folded: no fast-math reassociation
  return r > v ? r - 1 : r;
}

// Int without a branch, for arguments whose fraction is as good as random (a period's tax cut
// to pfennigs): a mispredicted branch would throw away the work of every case computed
// alongside (engine/lanes.h). The same value as Int; where the fraction repeats from case to
// case the branch of Int is predicted and quicker.
inline long double IntNoBranch(long double v) {
  constexpr long double kLimit = 0x1p62L;
  constexpr long double kMagic = 0x1.8p63L;
  if (!(std::fabs(v) < kLimit)) return std::floor(v);
  const long double r = (v + kMagic) - kMagic;
  static constexpr float kOneIfAbove[2] = {0, 1};
  return r - kOneIfAbove[r > v];
}

// A value in [0, 2^63) rounded to a whole number, halves to even: adding 2^63 leaves no fraction
// in the 64-bit significand.
inline long double RoundToWhole(long double v) {
  constexpr long double kMagic = 0x1p63L;
  return (v + kMagic) - kMagic;
}

}  // namespace x87
#else
#define ZEBRI_X87_LONG_DOUBLE 0
#endif

#if !defined(ZEBRI_SOFT_EXTENDED)
#define ZEBRI_SOFT_EXTENDED (!ZEBRI_X87_LONG_DOUBLE)
#endif

#if ZEBRI_SOFT_EXTENDED

using Extended = SoftExtended;
inline Extended Int(Extended v) { return SoftInt(v); }
inline Extended IntNoBranch(Extended v) { return SoftInt(v); }
inline Extended RoundToWhole(Extended v) { return SoftRoundToWhole(v); }
inline Extended Abs(Extended v) { return SoftAbs(v); }
inline Extended TimesPowerOfTwo(Extended v, int n) { return SoftTimesPowerOfTwo(v, n); }

#else

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "the engine needs the 64-bit significand");
inline Extended Int(Extended v) { return x87::Int(v); }
inline Extended IntNoBranch(Extended v) { return x87::IntNoBranch(v); }
inline Extended RoundToWhole(Extended v) { return x87::RoundToWhole(v); }
inline Extended Abs(Extended v) { return std::fabs(v); }
inline Extended TimesPowerOfTwo(Extended v, int n) { return std::ldexp(v, n); }

#endif

// Int, or IntNoBranch for a step that whole cases also run: a case's fractions are as good as
// random, where a table's repeat from row to row.
template <bool kNoBranch>
inline Extended IntOf(Extended v) {
  if constexpr (kNoBranch) return IntNoBranch(v);
  else return Int(v);
}

// Widens a stored value or an 8-byte constant for a formula.
inline Extended Ext(double v) { return static_cast<Extended>(v); }

// Rounds a formula's value to the double that is stored.
inline double Store(Extended v) { return static_cast<double>(v); }

// step * INT(v / step), stored, for a whole step (54 DM): the extended quotient cut without the
// x87. For 0 <= v < 2^52 a quotient that is not whole lies at least ulp(v) / step from every
// whole number, more than the rounding of a double's division (half an ulp of the quotient,
// below v 2^-53 / step) or of the extended one: both cut to the same whole number, which times
// the step is exact. Anything else takes the formula.
inline double MultipleBelow(double v, double step) {
  if (v >= 0 && v < 0x1p52) return step * static_cast<double>(static_cast<std::int64_t>(v / step));
  return Store(step * Int(Ext(v) / step));
}

}  // namespace zebri
