// SoftExtended: the x87 extended format in software, for targets whose long double is another
// format. A value is the hardware's ten bytes: a sign, a 15-bit exponent biased by 16383 and a
// 64-bit significand with an explicit leading bit (zero and subnormals have exponent field 0,
// infinities and NaNs 0x7fff). + - * / round the exact result once to nearest-even on 64 bits
// within the format's exponent range (subnormals included); the conversion to double rounds the
// 64-bit value again, to nearest-even on 53 bits, as storing an x87 register does. NaNs follow
// the x87 rules: a NaN operand comes back quiet, of two the larger significand, and an invalid
// operation gives the "indefinite" NaN. Rounding is to nearest only; no flags are kept.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace zebri {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0

  // Widening: exact for every double (a signalling NaN comes back quiet).
  constexpr SoftExtended(double v) { *this = FromDouble(std::bit_cast<std::uint64_t>(v)); }

  // Exact for every 64-bit integer.
  template <std::integral I>
  constexpr SoftExtended(I v) {
    if constexpr (std::is_signed_v<I>) {
      const bool negative = v < 0;
      const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
      *this = FromUnsigned(m, negative);
    } else {
      *this = FromUnsigned(static_cast<std::uint64_t>(v), false);
    }
  }

  static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand) {
    SoftExtended r;
    r.se_ = signExponent;
    r.sig_ = significand;
    return r;
  }
  constexpr std::uint16_t signExponent() const { return se_; }
  constexpr std::uint64_t significand() const { return sig_; }

  // Storing: rounded to nearest-even on 53 bits, to a subnormal, zero or infinity at the ends.
  explicit operator double() const {
    // Most values are normal doubles after rounding: 53 bits kept, nearest-even on the rest; a
    // carry into the exponent is the sum of the two fields.
    const unsigned e = se_ & 0x7fffu;
    if (e - (kBias - 1022) < 2046 && (sig_ >> 63)) {
      const std::uint64_t m = sig_ >> 11;
      const std::uint64_t rest = sig_ & 0x7ff;
      const std::uint64_t up = rest > 0x400 || (rest == 0x400 && (m & 1));
      const std::uint64_t bits = (static_cast<std::uint64_t>(se_ >> 15) << 63) +
                                 (static_cast<std::uint64_t>(e - (kBias - 1023)) << 52) +
                                 (m & ((1ULL << 52) - 1)) + up;
      return std::bit_cast<double>(bits);
    }
    return std::bit_cast<double>(ToDoubleBits(*this));
  }

  // Toward zero, as a C++ conversion; the value must fit the integer type.
  template <std::integral I>
  requires(!std::same_as<I, bool>) explicit operator I() const {
    const std::uint64_t m = TruncatedMagnitude(*this);
    if constexpr (std::is_signed_v<I>) return static_cast<I>(se_ >> 15 ? 0 - m : m);
    else return static_cast<I>(m);
  }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b, 0); }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return Add(a, b, 0x8000); }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) { return Multiply(a, b); }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return Divide(a, b); }
  friend SoftExtended operator-(SoftExtended a) { return FromBits(a.se_ ^ 0x8000, a.sig_); }
  friend SoftExtended operator+(SoftExtended a) { return a; }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // As the hardware compares: NaN is unordered (only != holds), -0 equals +0.
  friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == 0; }
  friend bool operator!=(SoftExtended a, SoftExtended b) { return Compare(a, b) != 0; }
  friend bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) == -1; }
  friend bool operator>(SoftExtended a, SoftExtended b) { return Compare(a, b) == 1; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return Compare(a, b) <= 0; }
  friend bool operator>=(SoftExtended a, SoftExtended b) {
    const int c = Compare(a, b);
    return c == 0 || c == 1;
  }

  // INT as the engine cuts: toward minus infinity; a zero result is +0.
  friend SoftExtended SoftInt(SoftExtended v);
  // A value in [0, 2^63) rounded to a whole number, halves to even.
  friend SoftExtended SoftRoundToWhole(SoftExtended v);
  friend SoftExtended SoftAbs(SoftExtended v) { return FromBits(v.se_ & 0x7fff, v.sig_); }
  // v times 2^n, rounded as a product would be.
  friend SoftExtended SoftTimesPowerOfTwo(SoftExtended v, int n);

 private:
  using U128 = unsigned __int128;
  static constexpr int kBias = 16383;
  static constexpr std::uint64_t kLead = 1ULL << 63;

  static constexpr SoftExtended FromUnsigned(std::uint64_t m, bool negative) {
    if (m == 0) return FromBits(negative ? 0x8000 : 0, 0);
    const int z = std::countl_zero(m);
    return FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (kBias + 63 - z)), m << z);
  }

  static constexpr SoftExtended FromDouble(std::uint64_t bits) {
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const int e = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t f = bits & ((1ULL << 52) - 1);
    if (e == 0x7ff) return FromBits(sign | 0x7fff, kLead | (f != 0 ? 1ULL << 62 : 0) | (f << 11));
    if (e == 0) {
      if (f == 0) return FromBits(sign, 0);
      const int z = std::countl_zero(f);  // 12 or more
      return FromBits(static_cast<std::uint16_t>(sign | (kBias - 1023 + 1 + 11 - z)), f << z);
    }
    return FromBits(static_cast<std::uint16_t>(sign | (e - 1023 + kBias)), kLead | (f << 11));
  }

  static std::uint64_t ToDoubleBits(SoftExtended v);
  static std::uint64_t TruncatedMagnitude(SoftExtended v);
  static int CompareSlow(SoftExtended a, SoftExtended b);
  static SoftExtended AddSlow(SoftExtended a, SoftExtended b, std::uint16_t flip);
  static SoftExtended MultiplySlow(SoftExtended a, SoftExtended b);
  static SoftExtended DivideSlow(SoftExtended a, SoftExtended b);
  static SoftExtended RoundSlow(std::uint16_t sign, int e, U128 s);

  // True for an exponent field of a normal number (neither zero, subnormal, infinite nor NaN).
  static bool IsNormalField(unsigned e) { return e - 1 < 0x7ffe; }

  // The value s * 2^(e - kBias - 127), s with its top bit set, rounded to the format.
  static SoftExtended Round(std::uint16_t sign, int e, U128 s) {
    if (!IsNormalField(static_cast<unsigned>(e))) return RoundSlow(sign, e, s);
    std::uint64_t hi = static_cast<std::uint64_t>(s >> 64);
    const std::uint64_t lo = static_cast<std::uint64_t>(s);
    if (lo > kLead || (lo == kLead && (hi & 1))) {
      if (++hi == 0) {
        hi = kLead;
        if (++e == 0x7fff) return FromBits(sign | 0x7fff, kLead);
      }
    }
    return FromBits(static_cast<std::uint16_t>(sign | e), hi);
  }

  // a + b, with b's sign flipped by `flip` (0x8000 for a subtraction); both normal here, or
  // the slow path takes them. A NaN keeps its sign in a subtraction.
  static SoftExtended Add(SoftExtended a, SoftExtended b, std::uint16_t flip) {
    unsigned ea = a.se_ & 0x7fff;
    unsigned eb = b.se_ & 0x7fff;
    if (!IsNormalField(ea) || !IsNormalField(eb)) return AddSlow(a, b, flip);
    b.se_ ^= flip;
    if (eb > ea || (eb == ea && b.sig_ > a.sig_)) {
      const SoftExtended t = a;
      a = b;
      b = t;
      const unsigned te = ea;
      ea = eb;
      eb = te;
    }
    return AddMagnitudes(a, ea, b, eb);
  }

  // |a| >= |b|, exponent fields ea >= eb; exponents may be below the normal range (unbounded).
  static SoftExtended AddMagnitudes(SoftExtended a, int ea, SoftExtended b, int eb) {
    const U128 x = static_cast<U128>(a.sig_) << 63;
    const int d = ea - eb;
    U128 y = 0;
    if (d < 127) {
      const U128 full = static_cast<U128>(b.sig_) << 63;
      y = full >> d;
      if ((y << d) != full) y |= 1;  // sticky
    } else {
      y = b.sig_ != 0;
    }
    const std::uint16_t sign = a.se_ & 0x8000;
    if (((a.se_ ^ b.se_) & 0x8000) == 0) {
      const U128 s = x + y;
      if (s >> 127) return Round(sign, ea + 1, s);
      return Round(sign, ea, s << 1);
    }
    const U128 s = x - y;
    if (s == 0) return SoftExtended();
    const std::uint64_t top = static_cast<std::uint64_t>(s >> 64);
    const int z = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(static_cast<std::uint64_t>(s));
    return Round(sign, ea + 1 - z, s << z);
  }

  static SoftExtended Multiply(SoftExtended a, SoftExtended b) {
    const unsigned ea = a.se_ & 0x7fff;
    const unsigned eb = b.se_ & 0x7fff;
    if (!IsNormalField(ea) || !IsNormalField(eb)) return MultiplySlow(a, b);
    return MultiplyNormalized(static_cast<std::uint16_t>((a.se_ ^ b.se_) & 0x8000), static_cast<int>(ea),
                              a.sig_, static_cast<int>(eb), b.sig_);
  }

  // Significands with their top bit set; exponents unbounded.
  static SoftExtended MultiplyNormalized(std::uint16_t sign, int ea, std::uint64_t ma, int eb,
                                         std::uint64_t mb) {
    const U128 p = static_cast<U128>(ma) * mb;
    const int e = ea + eb - kBias;
    if (p >> 127) return Round(sign, e + 1, p);
    return Round(sign, e, p << 1);
  }

  static SoftExtended Divide(SoftExtended a, SoftExtended b) {
    const unsigned ea = a.se_ & 0x7fff;
    const unsigned eb = b.se_ & 0x7fff;
    if (!IsNormalField(ea) || !IsNormalField(eb)) return DivideSlow(a, b);
    return DivideNormalized(static_cast<std::uint16_t>((a.se_ ^ b.se_) & 0x8000), static_cast<int>(ea),
                            a.sig_, static_cast<int>(eb), b.sig_);
  }

  // The quotient's 64 bits, and from the remainder whether the rest is zero, below, at or above
  // the half: that is all rounding to nearest needs.
  static SoftExtended DivideNormalized(std::uint16_t sign, int ea, std::uint64_t ma, int eb,
                                       std::uint64_t mb) {
    int e = ea - eb + kBias;
    U128 n = 0;
    if (ma < mb) {
      n = static_cast<U128>(ma) << 64;
      --e;
    } else {
      n = static_cast<U128>(ma) << 63;
    }
    const std::uint64_t q = static_cast<std::uint64_t>(n / mb);
    const std::uint64_t r = static_cast<std::uint64_t>(n - static_cast<U128>(q) * mb);
    std::uint64_t rest = 0;
    if (r != 0) rest = r < mb - r ? 1 : r == mb - r ? kLead : kLead | 1;
    return Round(sign, e, (static_cast<U128>(q) << 64) | rest);
  }

  // -1, 0 or 1, or 2 when unordered.
  static int Compare(SoftExtended a, SoftExtended b) {
    const unsigned ea = a.se_ & 0x7fff;
    const unsigned eb = b.se_ & 0x7fff;
    if (!IsNormalField(ea) || !IsNormalField(eb)) return CompareSlow(a, b);
    return CompareOrdered(a, b);
  }

  // Neither is a NaN.
  static int CompareOrdered(SoftExtended a, SoftExtended b) {
    const bool na = a.se_ >> 15;
    const bool nb = b.se_ >> 15;
    const U128 ma = (static_cast<U128>(a.se_ & 0x7fff) << 64) | a.sig_;
    const U128 mb = (static_cast<U128>(b.se_ & 0x7fff) << 64) | b.sig_;
    if (ma == 0 && mb == 0) return 0;
    if (na != nb) return na ? -1 : 1;
    if (ma == mb) return 0;
    return (ma < mb) != na ? -1 : 1;
  }

  std::uint64_t sig_ = 0;
  std::uint16_t se_ = 0;
};

SoftExtended SoftInt(SoftExtended v);
SoftExtended SoftRoundToWhole(SoftExtended v);
SoftExtended SoftTimesPowerOfTwo(SoftExtended v, int n);

}  // namespace zebri
