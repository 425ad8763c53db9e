// Number text: the 16-digit decimal form of a value, and the texts built from it.
#include "text/number_text.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/arithmetic.h"

namespace zebri {
namespace {

// Sign, significant digits without trailing zeros (none for zero), and the place of the point:
// the value is 0.d1d2d3... times 10^pointPos. The digits stand at the end of `chars`.
struct DecimalForm {
  bool negative = false;
  std::array<char, 24> chars{};
  const char* digits = nullptr;
  int count = 0;
  int pointPos = 0;

  // The digit at place i of 0.d1d2d3...: zeros before the first and after the last.
  char at(int i) const { return i >= 0 && i < count ? digits[i] : '0'; }
};

// 10^n for n from 0 to 19, the whole numbers that the decimal form is made of.
constexpr std::array<unsigned long long, 20> kPowersOfTen = [] {
  std::array<unsigned long long, 20> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
  return t;
}();

// 10^n for n from 0 to 27: exact in the extended format, since 5^27 fits 64 bits.
const std::array<Extended, 28>& ExactPowersOfTen() {
  static const std::array<Extended, 28> t = [] {
    std::array<Extended, 28> p{};
    unsigned long long five = 1;
    for (std::size_t i = 0; i < p.size(); ++i, five *= 5)
      p[i] = TimesPowerOfTwo(Extended(five), static_cast<int>(i));
    return p;
  }();
  return t;
}

// A whole number of up to 1024 bits, for the rare scalings by 10^28 and beyond.
struct Whole {
  std::array<std::uint32_t, 32> limbs{};  // least significant first

  explicit Whole(std::uint64_t v) {
    limbs[0] = static_cast<std::uint32_t>(v);
    limbs[1] = static_cast<std::uint32_t>(v >> 32);
  }
  void multiplyBy(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limbs) {
      carry += static_cast<std::uint64_t>(l) * f;
      l = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
  }
  void multiplyByPowerOfFive(int n) {
    for (; n >= 13; n -= 13) multiplyBy(1220703125);  // 5^13
    for (; n > 0; --n) multiplyBy(5);
  }
  int bitLength() const {
    for (std::size_t i = limbs.size(); i-- > 0;)
      if (limbs[i] != 0) return static_cast<int>(32 * i) + 32 - std::countl_zero(limbs[i]);
    return 0;
  }
  bool bit(int i) const { return (limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1; }
  void shiftLeft(int n) {
    for (; n >= 32; n -= 32) {
      for (std::size_t i = limbs.size() - 1; i > 0; --i) limbs[i] = limbs[i - 1];
      limbs[0] = 0;
    }
    if (n == 0) return;
    for (std::size_t i = limbs.size() - 1; i > 0; --i)
      limbs[i] = (limbs[i] << n) | (limbs[i - 1] >> (32 - n));
    limbs[0] <<= n;
  }
  bool atLeast(const Whole& o) const {
    for (std::size_t i = limbs.size(); i-- > 0;)
      if (limbs[i] != o.limbs[i]) return limbs[i] > o.limbs[i];
    return true;
  }
  void subtract(const Whole& o) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      const std::int64_t d = static_cast<std::int64_t>(limbs[i]) - o.limbs[i] - borrow;
      limbs[i] = static_cast<std::uint32_t>(d);
      borrow = d < 0;
    }
  }
};

// v * 2^e, v not zero, with `sticky` for nonzero bits below v, rounded once to nearest-even on
// 64 bits.
Extended RoundedWide(unsigned __int128 v, bool sticky, int e) {
  const std::uint64_t top = static_cast<std::uint64_t>(v >> 64);
  const int z = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
  v <<= z;
  std::uint64_t hi = static_cast<std::uint64_t>(v >> 64);
  std::uint64_t lo = static_cast<std::uint64_t>(v);
  if (sticky) lo |= 1;
  int exponent = e - z + 64;
  constexpr std::uint64_t kHalf = 1ULL << 63;
  if (lo > kHalf || (lo == kHalf && (hi & 1))) {
    if (++hi == 0) {
      hi = kHalf;
      ++exponent;
    }
  }
  return TimesPowerOfTwo(Extended(hi), exponent);
}

// m * 10^shift for a finite positive double m, the exact value rounded once to the extended
// format. Up to 10^27 the power is exact and one multiplication or division does it; beyond,
// the product or quotient is formed in whole numbers (values below about 3e-13 or above 3e42).
Extended ScaledByPowerOfTen(double m, int shift) {
  const std::array<Extended, 28>& exact = ExactPowersOfTen();
  if (shift >= 0 && shift < static_cast<int>(exact.size()))
    return Ext(m) * exact[static_cast<std::size_t>(shift)];
  if (shift < 0 && -shift < static_cast<int>(exact.size()))
    return Ext(m) / exact[static_cast<std::size_t>(-shift)];
  int e2 = 0;
  const double fraction = std::frexp(m, &e2);
  const auto whole = static_cast<std::uint64_t>(std::ldexp(fraction, 53));  // m = whole * 2^(e2 - 53)
  e2 -= 53;
  if (shift > 0) {
    // whole * 5^shift * 2^(e2 + shift): its top 128 bits, and whether any bit below them is set.
    Whole p(whole);
    p.multiplyByPowerOfFive(shift);
    const int length = p.bitLength();
    const int low = std::max(length - 128, 0);
    unsigned __int128 v = 0;
    for (int i = length - 1; i >= low; --i) v = (v << 1) | p.bit(i);
    bool sticky = false;
    for (int i = 0; i < low && !sticky; ++i) sticky = p.bit(i);
    return RoundedWide(v, sticky, e2 + shift + low);
  }
  // whole * 2^(e2 - k) / 5^k: the quotient of whole * 2^s by 5^k, of 66 or 67 bits, and whether
  // a remainder is left. The numerator's top bits, one fewer than the divisor has, are below
  // it; the quotient's bits come from the 67 zero bits after them.
  const int k = -shift;
  Whole divisor(1);
  divisor.multiplyByPowerOfFive(k);
  const int divisorBits = divisor.bitLength();
  const int wholeBits = 64 - std::countl_zero(whole);
  const int s = divisorBits + 66 - wholeBits;
  Whole rest(whole);
  rest.shiftLeft(divisorBits - 1 - wholeBits);
  unsigned __int128 q = 0;
  for (int i = 0; i < 67; ++i) {
    rest.shiftLeft(1);
    q <<= 1;
    if (rest.atLeast(divisor)) {
      rest.subtract(divisor);
      q |= 1;
    }
  }
  return RoundedWide(q, rest.bitLength() != 0, e2 - k - s);
}

// n / 10^k for k from 0 to 19, each a division by a constant (a multiplication).
unsigned long long DividedByPowerOfTen(unsigned long long n, int k) {
  switch (k) {
    case 0: return n;
    case 1: return n / 10ULL;
    case 2: return n / 100ULL;
    case 3: return n / 1000ULL;
    case 4: return n / 10000ULL;
    case 5: return n / 100000ULL;
    case 6: return n / 1000000ULL;
    case 7: return n / 10000000ULL;
    case 8: return n / 100000000ULL;
    case 9: return n / 1000000000ULL;
    case 10: return n / 10000000000ULL;
    case 11: return n / 100000000000ULL;
    case 12: return n / 1000000000000ULL;
    case 13: return n / 10000000000000ULL;
    case 14: return n / 100000000000000ULL;
    case 15: return n / 1000000000000000ULL;
    case 16: return n / 10000000000000000ULL;
    case 17: return n / 100000000000000000ULL;
    case 18: return n / 1000000000000000000ULL;
    case 19: return n / 10000000000000000000ULL;
    default: return 0;
  }
}

// Decimal digits of n (0 for 0): from the bit length, one less when n is below that power.
int DigitCount(unsigned long long n) {
  const int bits = 64 - __builtin_clzll(n | 1);
  const int guess = (bits * 1233) >> 12;  // 1233 / 4096 is just above log10 2
  return guess + 1 - (n < kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Estimate of the decimal exponent of a finite nonzero value: the power-of-two exponent of its
// significand in [1, 2), times log10 2, rounded to the nearest integer. Taken from a table made
// once with that very expression, so the formatting of an amount calls no library function.
int DecimalExponentEstimate(double x) {
  constexpr int kLowest = -1075;  // below the smallest subnormal's exponent
  constexpr int kHighest = 1024;
  static const std::array<std::int16_t, kHighest - kLowest + 1> table = [] {
    // log10 2 in 64 fraction bits: e times it is within 2^-53 of e log10 2, never near a half.
    constexpr __int128 kLog10Of2 = 0x4d104d427de7fbcc;
    std::array<std::int16_t, kHighest - kLowest + 1> t{};
    for (int e = kLowest; e <= kHighest; ++e)
      t[static_cast<std::size_t>(e - kLowest)] =
          static_cast<std::int16_t>((e * kLog10Of2 + (static_cast<__int128>(1) << 63)) >> 64);
    return t;
  }();
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  int e2 = biased - 1022;               // frexp's exponent: the significand taken in [0.5, 1)
  if (biased == 0) std::frexp(x, &e2);  // subnormal
  return table[static_cast<std::size_t>(e2 - 1 - kLowest)];
}

// The decimal form before its digits are written out: the value is 0.n times 10^pointPos,
// where n has `digits` digits, trailing zeros included (n is 0 for zero).
struct ScaledForm {
  bool negative = false;
  unsigned long long n = 0;
  int digits = 0;
  int pointPos = 0;
};

// The value scaled by a power of ten in extended precision, rounded once, so that it has 16
// digits before the point (15 when the exponent estimate is one too high), then rounded to an
// integer with halves to even.
ScaledForm ScaledFormOf(double x) {
  ScaledForm f;
  f.negative = std::signbit(x) && x != 0.0;
  if (x == 0.0) return f;
  const int estimate = DecimalExponentEstimate(x);
  f.n = static_cast<unsigned long long>(RoundToWhole(ScaledByPowerOfTen(std::fabs(x), 15 - estimate)));
  f.digits = DigitCount(f.n);
  f.pointPos = f.digits + estimate - 15;
  return f;
}

// The digits a mask keeps of the value: the integer digits and `fraction` digits after the
// point, rounded half away from zero on the decimal digits, as the whole number q followed by
// `zeros` zeros.
struct KeptDigits {
  unsigned long long q;
  int zeros;
};
inline KeptDigits KeptDigitsOf(const ScaledForm& f, int fraction) {
  const int dropped = f.digits - (f.pointPos + fraction);
  if (dropped <= 0) return {f.n, -dropped};
  if (dropped > f.digits) return {0, 0};  // the first dropped digit is a zero before n's first
  const unsigned long long withFirstDropped = DividedByPowerOfTen(f.n, dropped - 1);
  return {withFirstDropped / 10 + (withFirstDropped % 10 >= 5 ? 1 : 0), 0};
}

// The two digits of each number from 0 to 99.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` digits of n before `end`, backwards, two at a time; returns where
// they start.
template <class Unsigned>
char* PairsBefore(char* end, Unsigned n, int count) {
  for (; count >= 2; count -= 2, n /= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (n % 100), 2);
  }
  if (count == 1) *--end = static_cast<char>('0' + n % 10);
  return end;
}

// Writes the digits of n before `end`; returns where they start. Amounts of this program fit
// 32 bits, which is quicker.
char* DigitsBefore(char* end, unsigned long long n, int count) {
  return n <= 0xffffffffULL ? PairsBefore(end, static_cast<std::uint32_t>(n), count)
                            : PairsBefore(end, n, count);
}

DecimalForm DecimalFormOf(double x) {
  DecimalForm d;
  const ScaledForm f = ScaledFormOf(x);
  d.negative = f.negative;
  if (f.n == 0) return d;
  char* const end = d.chars.data() + d.chars.size();
  const char* first = DigitsBefore(end, f.n, f.digits);
  d.pointPos = f.pointPos;
  const char* last = end;
  while (last[-1] == '0') --last;  // the first digit is not 0
  d.digits = first;
  d.count = static_cast<int>(last - first);
  return d;
}

// The two-place path (TwoPlaceHundredthsOrNone, in the header so that writers of many amounts
// have it in line).
constexpr std::uint64_t kNoHundredths = kNoTwoPlaceHundredths;  // where the general path decides
std::uint64_t TwoPlaceHundredthsOf(double x) { return TwoPlaceHundredthsOrNone(x); }

// The text of q hundredths, "-" first when negative, at least one digit before the point,
// written before `end`; returns where it starts.
char* TwoPlaceTextBefore(char* end, std::uint64_t q, int wholeDigits, bool negative) {
  char* p = PairsBefore(end, static_cast<std::uint32_t>(q % 100), 2);
  *--p = '.';
  const std::uint64_t whole = q / 100;
  if (whole == 0) *--p = '0';
  else p = DigitsBefore(p, whole, wholeDigits);
  if (negative) *--p = '-';
  return p;
}

// Whether a finite x is below zero (a minus zero is not).
bool IsNegative(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return (bits >> 63) != 0 && (bits << 1) != 0;
}

// The text TwoPlaceTextBefore gives for q hundredths below 10^10, right-aligned up to kEnd
// after 16 blanks and followed by 16 bytes of padding, so that every text of up to 16 bytes is
// appended as 16 bytes and cut: no copy of a varying length. The whole's digits are one word,
// its leading zeros blanks (a whole of 0 keeps its one 0), the byte before the first digit "-"
// or a blank.
struct TwoPlaceText {
  static constexpr std::uint64_t kLimit = 10000000000ULL;
  static constexpr int kEnd = 27;
  char bytes[kEnd + 16];
  int first;  // where the text starts

  TwoPlaceText(std::uint64_t q, bool negative) {
    const std::uint64_t whole = q / 100;
    const std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(whole));
    const int leading = std::countr_zero(digits | 1ULL << 56) >> 3;  // zero bytes, at most 7
    const std::uint64_t blanked = (1ULL << (8 * leading)) - 1;
    std::uint64_t word = digits + 0x3030303030303030ULL - (0x1010101010101010ULL & blanked);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(bytes, "                ", 16);
    std::memcpy(bytes + 16, &word, 8);
    bytes[24] = '.';
    std::memcpy(bytes + 25, kPairs + 2 * (q - whole * 100), 2);
    std::memcpy(bytes + kEnd, "                ", 16);
    bytes[15 + leading] = negative ? '-' : ' ';
    first = 16 + leading - (negative ? 1 : 0);
  }

  std::size_t length() const { return static_cast<std::size_t>(kEnd - first); }

  // The last `width` bytes (at most 16: the text and blanks before it), appended to out.
  void appendLast(std::string& out, std::size_t width) const {
    out.append(bytes + kEnd - width, 16);
    out.resize(out.size() - (16 - width));
  }
};

void AppendNonFinite(std::string& out, double x) {
  if (std::isnan(x)) out += " NaN";
  else out += x < 0 ? "-Inf" : " Inf";
}

// NumberText appended to out; without its leading blank when bare.
void AppendNumberText(std::string& out, double x, bool bare) {
  const std::size_t start = out.size();
  if (!std::isfinite(x)) {
    AppendNonFinite(out, x);
  } else {
    const DecimalForm d = DecimalFormOf(x);
    out += d.negative ? '-' : ' ';
    if (d.count == 0) {
      out += '0';
    } else if (d.pointPos > 16 || std::fabs(x) < 0.0625) {
      out += d.digits[0];
      if (d.count > 1) {
        out += '.';
        out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
      }
      const int exponent = d.pointPos - 1;
      out += exponent < 0 ? "E-" : "E+";
      const int magnitude = std::abs(exponent);
      if (magnitude < 10) out += '0';
      out += std::to_string(magnitude);
    } else {
      for (int i = 0; i < d.pointPos; ++i) out += d.at(i);
      if (d.pointPos < d.count) {
        out += '.';
        for (int i = d.pointPos; i < d.count; ++i) out += d.at(i);
      }
    }
  }
  if (bare && out.size() > start && out[start] == ' ') out.erase(start, 1);
}

}  // namespace

std::string NumberText(double x) {
  std::string text;
  AppendNumberText(text, x, false);
  return text;
}

std::string NumberTextBare(double x) {
  std::string text;
  AppendNumberText(text, x, true);
  return text;
}

[[gnu::noinline]] void AppendMaskedGeneral(std::string& out, std::string_view mask, double x) {
  const auto overflow = [&] {
    out += '%';
    AppendNumberText(out, x, true);
  };
  if (!std::isfinite(x)) return overflow();
  const std::size_t point = mask.find('.');
  const bool hasPoint = point != std::string_view::npos;
  const int places = static_cast<int>(hasPoint ? point : mask.size());
  const int fraction = hasPoint ? static_cast<int>(mask.size() - point - 1) : 0;

  const ScaledForm f = ScaledFormOf(x);
  if (f.pointPos > places) return overflow();  // more integer digits than places, even unrounded
  const auto [q, zeros] = KeptDigitsOf(f, fraction);
  const int length = q == 0 ? 0 : DigitCount(q) + zeros;
  const int intDigits = std::max(length - fraction, 0);
  const bool zeroDigit = intDigits == 0 && places > 0;  // a single "0" before the point
  const int intLength = zeroDigit ? 1 : intDigits;
  if (intLength > places || (f.negative && intLength + 1 > places)) return overflow();

  // Right-aligned in the mask's width, which the text now fills exactly. Written backwards: the
  // digits with the fraction padded to its places, then the integer digits move one place
  // to the left for the point.
  const std::size_t start = out.size();
  out.resize(start + mask.size(), ' ');
  char* const end = out.data() + out.size();
  char* p = end;
  for (int i = 0; i < zeros; ++i) *--p = '0';
  if (q != 0) p = DigitsBefore(p, q, DigitCount(q));
  while (end - p < fraction) *--p = '0';
  if (hasPoint) {
    std::memmove(p - 1, p, static_cast<std::size_t>(intDigits));
    --p;
    end[-fraction - 1] = '.';
  }
  if (zeroDigit) *--p = '0';
  if (f.negative) *--p = '-';
}

[[gnu::noinline]] void AppendMaskedDigitsGeneral(std::string& out, double x, int fraction) {
  const ScaledForm f = ScaledFormOf(x);
  const auto [q, zeros] = KeptDigitsOf(f, fraction);
  // The digits of the largest finite value: 309 before the point, up to 3 after, a point and a
  // sign.
  char buffer[320];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  for (int i = 0; i < zeros; ++i) *--p = '0';
  if (q != 0) p = DigitsBefore(p, q, DigitCount(q));
  while (end - p < fraction + 1) *--p = '0';  // at least one digit before the point
  if (fraction > 0) {
    std::memmove(p - 1, p, static_cast<std::size_t>(end - p - fraction));
    --p;
    end[-fraction - 1] = '.';
  }
  if (f.negative) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
}

std::optional<std::uint64_t> TwoPlaceHundredths(double x) {
  const std::uint64_t q = TwoPlaceHundredthsOf(x);
  if (q == kNoHundredths) return std::nullopt;
  return q;
}

namespace {

// The two-place text of q hundredths (10^10 and more) right-aligned in `width` (0: the text's
// own length), appended to out; false, with nothing appended, when it does not fit.
[[gnu::noinline]] bool AppendWideTwoPlaceText(std::string& out, std::uint64_t q, bool negative,
                                              std::size_t width) {
  const int wholeDigits = std::max(DigitCount(q / 100), 1);
  const std::size_t length = static_cast<std::size_t>(wholeDigits) + 3 + (negative ? 1 : 0);
  if (width == 0) width = length;
  if (length > width) return false;
  const std::size_t start = out.size();
  out.resize(start + width, ' ');
  TwoPlaceTextBefore(out.data() + out.size(), q, wholeDigits, negative);
  return true;
}

}  // namespace

void AppendMasked(std::string& out, std::string_view mask, double x) {
  const std::size_t width = mask.size();
  if (width >= 4 && width <= 16 && mask[width - 3] == '.') [[likely]] {
    const std::uint64_t q = TwoPlaceHundredthsOf(x);
    const bool negative = IsNegative(x);
    if (q < TwoPlaceText::kLimit) [[likely]] {
      const TwoPlaceText text(q, negative);
      if (text.length() <= width) [[likely]]
        return text.appendLast(out, width);
    } else if (q != kNoHundredths && AppendWideTwoPlaceText(out, q, negative, width)) {
      return;
    }
  }
  AppendMaskedGeneral(out, mask, x);
}

void AppendMaskedDigits(std::string& out, double x, int fraction) {
  if (fraction == 2) [[likely]] {
    const std::uint64_t q = TwoPlaceHundredthsOf(x);
    const bool negative = IsNegative(x);
    if (q < TwoPlaceText::kLimit) [[likely]] {
      const TwoPlaceText text(q, negative);
      return text.appendLast(out, text.length());
    }
    if (q != kNoHundredths) {
      AppendWideTwoPlaceText(out, q, negative, 0);
      return;
    }
  }
  AppendMaskedDigitsGeneral(out, x, fraction);
}

std::string FormatMasked(std::string_view mask, double x) {
  std::string text;
  AppendMasked(text, mask, x);
  return text;
}

double ParseDecimal(std::string_view text) {
  const double value = ParseDecimalOrInfinity(text);
  return std::isinf(value) ? 0.0 : value;
}

double ParseDecimalOrInfinity(std::string_view text) {
  const std::size_t size = text.size();
  auto isDigit = [&](std::size_t i) { return i < size && text[i] >= '0' && text[i] <= '9'; };
  std::size_t p = 0;
  while (p < size && (text[p] == ' ' || text[p] == '\t')) ++p;
  const std::size_t start = p;
  if (p < size && (text[p] == '+' || text[p] == '-')) ++p;
  int mantissaDigits = 0;
  for (; isDigit(p); ++p) ++mantissaDigits;
  if (p < size && text[p] == '.') {
    ++p;
    for (; isDigit(p); ++p) ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0.0;
  if (p < size && (text[p] == 'E' || text[p] == 'e' || text[p] == 'D' || text[p] == 'd')) {
    std::size_t q = p + 1;
    if (q < size && (text[q] == '+' || text[q] == '-')) ++q;
    if (isDigit(q)) {
      while (isDigit(q)) ++q;
      p = q;
    }
  }
  std::string number(text.substr(start, p - start));
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'e';
  }
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const double value = strtod_l(number.c_str(), nullptr, cLocale);
  return value == 0.0 ? 0.0 : value;
}

}  // namespace zebri
