// The rare paths of SoftExtended: zeros, subnormals, infinities and NaNs as operands, results
// outside the normal range, and the conversions.
#include "engine/soft_extended.h"

namespace zebri {
namespace {

constexpr std::uint64_t kLead = 1ULL << 63;
constexpr std::uint64_t kQuiet = 1ULL << 62;
constexpr int kBias = 16383;

unsigned Field(SoftExtended v) { return v.signExponent() & 0x7fffu; }
std::uint16_t SignOf(SoftExtended v) { return v.signExponent() & 0x8000; }
// With field 0x7fff, the leading bit alone means infinity and a significand of another value
// counts as a NaN, so the two tests never overlap.
bool IsNaN(SoftExtended v) { return Field(v) == 0x7fff && v.significand() != kLead; }
bool IsInf(SoftExtended v) { return Field(v) == 0x7fff && v.significand() == kLead; }
bool IsZero(SoftExtended v) { return Field(v) == 0 && v.significand() == 0; }

SoftExtended Infinity(std::uint16_t sign) { return SoftExtended::FromBits(sign | 0x7fff, kLead); }
// What an invalid operation gives: the x87 "indefinite".
SoftExtended Indefinite() { return SoftExtended::FromBits(0xffff, kLead | kQuiet); }
// Meant for NaNs: the added bit would turn an infinity into a NaN.
SoftExtended Quiet(SoftExtended v) {
  return SoftExtended::FromBits(v.signExponent(), v.significand() | kQuiet);
}

// The NaN an operation with a NaN operand gives: a quiet one before a signalling one, else the
// larger significand, quieted.
SoftExtended NaNOf(SoftExtended a, SoftExtended b) {
  // At least one operand has to be a NaN, which the callers test first; so if a is not, b is.
  if (!IsNaN(a)) return Quiet(b);
  if (!IsNaN(b)) return Quiet(a);
  const bool qa = a.significand() & kQuiet;
  const bool qb = b.significand() & kQuiet;
  if (qa != qb) return qa ? a : b;
  if (a.significand() != b.significand()) return Quiet(a.significand() > b.significand() ? a : b);
  // Equal significands leave the sign to decide, and the positive NaN wins, so swapping the
  // operands does not change the result.
  return Quiet(SignOf(a) == 0 ? a : b);
}

// A finite nonzero value with its significand's top bit set and its (possibly negative) exponent.
struct Normalized {
  std::uint16_t sign;
  int e;
  std::uint64_t sig;
};
// Zero, infinity and NaN must be handled before this: for a zero z would be 64, an undefined
// shift. Field 0 has the same scale as field 1, hence 1 - z. The smallest subnormal, significand
// 1, has z = 63 and becomes exponent -62 with significand 2^63.
Normalized Normalize(SoftExtended v) {
  const int field = static_cast<int>(Field(v));
  if (field != 0) return {SignOf(v), field, v.significand()};
  const int z = std::countl_zero(v.significand());
  return {SignOf(v), 1 - z, v.significand() << z};
}

}  // namespace

SoftExtended SoftExtended::RoundSlow(std::uint16_t sign, int e, U128 s) {
  if (e >= 0x7fff) return Infinity(sign);
  // Below the normal range: the significand shifted to exponent field 1, then rounded once;
  // a carry into the top bit makes it the smallest normal number.
  const int shift = 1 - e;
  // From a shift of 128 on, s lies wholly below the last place, and the lone 1 stands for a
  // nonzero rest that rounds to a signed zero. For smaller shifts the low bit records lost bits,
  // so that a value just above a half is not taken for a tie: with e = -63 the shift is 64, s =
  // 2^127 is exactly half and gives 0, while 2^127 + 1 gives the smallest subnormal.
  U128 t = 1;
  if (shift < 128) {
    t = s >> shift;
    if ((t << shift) != s) t |= 1;
  }
  std::uint64_t hi = static_cast<std::uint64_t>(t >> 64);
  const std::uint64_t lo = static_cast<std::uint64_t>(t);
  if (lo > kLead || (lo == kLead && (hi & 1))) ++hi;
  return FromBits(static_cast<std::uint16_t>(sign | (hi >> 63)), hi);
}

SoftExtended SoftExtended::AddSlow(SoftExtended a, SoftExtended b, std::uint16_t flip) {
  if (IsNaN(a) || IsNaN(b)) return NaNOf(a, b);
  // After the NaN test, so that a NaN keeps its sign, and before the tests below, so that they see
  // a subtraction as an addition: 0 - x returns b with its sign already turned.
  b.se_ ^= flip;
  if (IsInf(a)) return IsInf(b) && SignOf(a) != SignOf(b) ? Indefinite() : a;
  if (IsInf(b)) return b;
  // Two zeros of one sign keep it, -0 + -0 being -0; opposite signs give +0.
  if (IsZero(a)) return IsZero(b) ? (SignOf(a) == SignOf(b) ? a : SoftExtended()) : b;
  if (IsZero(b)) return a;
  Normalized x = Normalize(a);
  Normalized y = Normalize(b);
  // AddMagnitudes subtracts the second magnitude from the first unsigned, so the larger must come
  // first. Comparing exponent, then significand is valid because both top bits are set.
  if (y.e > x.e || (y.e == x.e && y.sig > x.sig)) {
    const Normalized t = x;
    x = y;
    y = t;
  }
  // The exponents travel as separate ints because they can be zero or negative, which the 15-bit
  // field cannot hold; FromBits carries just sign and significand here.
  return AddMagnitudes(FromBits(x.sign, x.sig), x.e, FromBits(y.sign, y.sig), y.e);
}

SoftExtended SoftExtended::MultiplySlow(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return NaNOf(a, b);
  const std::uint16_t sign = SignOf(a) ^ SignOf(b);
  if (IsInf(a) || IsInf(b)) return IsZero(a) || IsZero(b) ? Indefinite() : Infinity(sign);
  if (IsZero(a) || IsZero(b)) return FromBits(sign, 0);
  const Normalized x = Normalize(a);
  const Normalized y = Normalize(b);
  return MultiplyNormalized(sign, x.e, x.sig, y.e, y.sig);
}

SoftExtended SoftExtended::DivideSlow(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return NaNOf(a, b);
  const std::uint16_t sign = SignOf(a) ^ SignOf(b);
  if (IsInf(a)) return IsInf(b) ? Indefinite() : Infinity(sign);
  if (IsInf(b)) return FromBits(sign, 0);
  // Has to precede the test of a, or 0/0 would come out as zero rather than invalid.
  if (IsZero(b)) return IsZero(a) ? Indefinite() : Infinity(sign);
  if (IsZero(a)) return FromBits(sign, 0);
  const Normalized x = Normalize(a);
  const Normalized y = Normalize(b);
  return DivideNormalized(sign, x.e, x.sig, y.e, y.sig);
}

// Only NaNs need care here: infinities, zeros and subnormals order correctly by their bits in
// CompareOrdered. The 2 makes ==, <, <=, > and >= all false.
int SoftExtended::CompareSlow(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return 2;
  return CompareOrdered(a, b);
}

std::uint64_t SoftExtended::ToDoubleBits(SoftExtended v) {
  const std::uint64_t sign = static_cast<std::uint64_t>(SignOf(v)) << 48;
  const std::uint64_t sig = v.significand();
  const int field = static_cast<int>(Field(v));
  constexpr std::uint64_t kFraction = (1ULL << 52) - 1;
  if (field == 0x7fff) {
    if (sig == kLead) return sign | (0x7ffULL << 52);
    return sign | (0x7ffULL << 52) | (1ULL << 51) | ((sig >> 11) & kFraction);
  }
  if (field == 0) return sign;  // zero, or a subnormal far below the double's range
  const int e = field - kBias;
  if (e > 1023) return sign | (0x7ffULL << 52);
  if (e >= -1022) {
    std::uint64_t m = sig >> 11;
    const std::uint64_t rest = sig & 0x7ff;
    int be = e + 1023;
    if (rest > 0x400 || (rest == 0x400 && (m & 1))) {
      // A carry out of 53 bits: an all-ones significand at e = 0 rounds to 2^53, so the fraction
      // restarts at 2^52 and the exponent goes up one, giving 2. At e = 1023 the same carry ends
      // in infinity.
      if (++m == 1ULL << 53) {
        m = 1ULL << 52;
        if (++be == 0x7ff) return sign | (0x7ffULL << 52);
      }
    }
    return sign | (static_cast<std::uint64_t>(be) << 52) | (m & kFraction);
  }
  // A double subnormal, in units of 2^-1074; rounding up to 2^52 units gives the smallest normal,
  // whose bits are the same number.
  const int shift = -1011 - e;
  const U128 s = static_cast<U128>(sig) << 64;
  U128 t = 1;
  if (shift < 128) {
    t = s >> shift;
    if ((t << shift) != s) t |= 1;
  }
  std::uint64_t m = static_cast<std::uint64_t>(t >> 64);
  const std::uint64_t lo = static_cast<std::uint64_t>(t);
  if (lo > kLead || (lo == kLead && (m & 1))) ++m;
  return sign | m;
}

// The sign is left to the caller. For 5.5, e is 2 and the shift by 61 leaves 5. The two range
// tests also keep the shift within 0 to 63; infinities and NaNs have e = 16384 and fall under the
// second.
std::uint64_t SoftExtended::TruncatedMagnitude(SoftExtended v) {
  const int e = static_cast<int>(Field(v)) - kBias;
  if (e < 0) return 0;
  if (e > 63) return kLead;  // out of range: the hardware's "integer indefinite"
  return v.significand() >> (63 - e);
}

SoftExtended SoftInt(SoftExtended v) {
  const unsigned field = Field(v);
  if (field == 0x7fff) return IsNaN(v) ? Quiet(v) : v;
  const int e = static_cast<int>(field) - kBias;
  // Magnitudes below 1: a negative one goes down to -1, while -0 becomes +0.
  if (field == 0 || e < 0) return SignOf(v) && !IsZero(v) ? SoftExtended(-1) : SoftExtended();
  if (e >= 63) return v;
  const std::uint64_t unit = 1ULL << (63 - e);
  const std::uint64_t sig = v.significand();
  if ((sig & (unit - 1)) == 0) return v;
  std::uint64_t cut = sig & ~(unit - 1);
  std::uint16_t se = v.signExponent();
  // Cutting bits moves a negative value toward zero, so one unit is added to the magnitude: -2.5
  // is cut to -2, then becomes -3. From -3.5 the sum wraps to 0, so the leading bit is restored
  // and the exponent raised, giving -4.
  if (SignOf(v)) {
    cut += unit;
    if (cut == 0) {
      cut = kLead;
      ++se;
    }
  }
  return SoftExtended::FromBits(se, cut);
}

SoftExtended SoftRoundToWhole(SoftExtended v) {
  const unsigned field = Field(v);
  const int e = static_cast<int>(field) - kBias;
  if (field == 0x7fff || e >= 63) return v;
  if (field == 0 || e < -1) return SoftExtended();
  const int shift = 63 - e;  // 1 to 64
  // 128 bits wide because a value in [0.5, 1) needs a shift of 64, undefined on a 64-bit type.
  // There whole is 0 and exactly 0.5 is a tie that stays 0; 2.5 gives 2 and 3.5 gives 4.
  const unsigned __int128 sig = v.significand();
  std::uint64_t whole = static_cast<std::uint64_t>(sig >> shift);
  const unsigned __int128 rest = sig & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (whole & 1))) ++whole;
  return SoftExtended(whole);
}

SoftExtended SoftTimesPowerOfTwo(SoftExtended v, int n) {
  if (IsNaN(v)) return Quiet(v);
  if (IsInf(v) || IsZero(v)) return v;
  const Normalized x = Normalize(v);
  // Only the exponent moves, so a result in the normal range is exact; Round takes care of
  // overflow to infinity and rounds once into the subnormals.
  return SoftExtended::Round(x.sign, x.e + n, static_cast<unsigned __int128>(x.sig) << 64);
}

}  // namespace zebri
