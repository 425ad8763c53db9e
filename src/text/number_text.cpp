// Number text: the 16-digit decimal form of a value, and the texts built from it.
#include "text/number_text.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// 10^n; exact in the extended format up to 10^27, correctly rounded beyond.
long double PowerOfTen(int n) {
  static const std::array<long double, 28> exact = [] {
    std::array<long double, 28> t{};
    t[0] = 1.0L;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10.0L;
    return t;
  }();
  if (n < static_cast<int>(exact.size())) return exact[static_cast<std::size_t>(n)];
  return std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
}

// Estimate of the decimal exponent of a finite nonzero value: the power-of-two exponent of its
// significand in [1, 2), times log10 2, rounded to the nearest integer. Taken from a table made
// once with that very expression, so the formatting of an amount calls no library function.
int DecimalExponentEstimate(double x) {
  constexpr int kLowest = -1075;  // below the smallest subnormal's exponent
  constexpr int kHighest = 1024;
  static const std::array<std::int16_t, kHighest - kLowest + 1> table = [] {
    std::array<std::int16_t, kHighest - kLowest + 1> t{};
    const long double log10of2 = 0.301029995663981195213738894724493027L;
    for (int e = kLowest; e <= kHighest; ++e)
      t[static_cast<std::size_t>(e - kLowest)] = static_cast<std::int16_t>(std::nearbyintl(e * log10of2));
    return t;
  }();
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  int e2 = biased - 1022;               // frexp's exponent: the significand taken in [0.5, 1)
  if (biased == 0) std::frexp(x, &e2);  // subnormal
  return table[static_cast<std::size_t>(e2 - 1 - kLowest)];
}

// Rounds a value in [0, 2^63) to an integer, halves to even: adding 2^63 leaves no fraction
// in the 64-bit significand. The sum must not be folded away (no fast-math reassociation).
unsigned long long RoundHalfEven(long double v) {
  constexpr long double kMagic = 0x1p63L;
  return static_cast<unsigned long long>((v + kMagic) - kMagic);
}

// The value scaled by one multiplication or division in extended precision,
// so that it has 16 digits before the point (15 when the exponent estimate is one too high),
// then rounded to an integer with halves to even.
DecimalForm DecimalFormOf(double x) {
  DecimalForm d;
  d.negative = std::signbit(x) && x != 0.0;
  if (x == 0.0) return d;
  const long double m = std::fabs(static_cast<long double>(x));
  const int estimate = DecimalExponentEstimate(x);
  const int shift = 15 - estimate;
  const long double scaled = shift >= 0 ? m * PowerOfTen(shift) : m / PowerOfTen(-shift);
  unsigned long long n = RoundHalfEven(scaled);
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* const end = d.chars.data() + d.chars.size();
  char* first = end;
  for (; n >= 100; n /= 100) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * (n % 100), 2);
  }
  if (n >= 10) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * n, 2);
  } else {
    *--first = static_cast<char>('0' + n);
  }
  d.pointPos = static_cast<int>(end - first) + estimate - 15;
  const char* last = end;
  while (last[-1] == '0') --last;  // the first digit is not 0
  d.digits = first;
  d.count = static_cast<int>(last - first);
  return d;
}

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

void AppendMasked(std::string& out, std::string_view mask, double x) {
  const auto overflow = [&] {
    out += '%';
    AppendNumberText(out, x, true);
  };
  if (!std::isfinite(x)) return overflow();
  const std::size_t point = mask.find('.');
  const bool hasPoint = point != std::string_view::npos;
  const int places = static_cast<int>(hasPoint ? point : mask.size());
  const int fraction = hasPoint ? static_cast<int>(mask.size() - point - 1) : 0;

  const DecimalForm d = DecimalFormOf(x);
  // The kept digits are the places [low, high) of the decimal form: the integer digits from
  // place 0 and the fraction digits from the point on.
  const int low = std::min(0, d.pointPos);
  const int high = d.pointPos + fraction;
  // Halves away from zero on the decimal digits: the last kept digit that is not a 9 goes up
  // by one and the 9s after it become 0s; when all are 9s, a leading 1 is gained.
  int raised = high;  // the digit raised by the rounding; low - 1: a digit gained in front
  if (d.at(high) >= '5') {
    raised = high - 1;
    while (raised >= low && d.at(raised) == '9') --raised;
  }
  const auto digit = [&](int i) { return i < raised ? d.at(i) : i == raised ? char(d.at(i) + 1) : '0'; };
  const bool gained = raised < low;
  const int intDigits = std::max(d.pointPos, 0) + (gained ? 1 : 0);
  const bool zeroDigit = intDigits == 0 && places > 0;  // a single "0" before the point
  const int intLength = zeroDigit ? 1 : intDigits;
  if (intLength > places || (d.negative && intLength + 1 > places)) return overflow();

  // Right-aligned in the mask's width, which the text now fills exactly.
  const std::size_t start = out.size();
  out.resize(start + mask.size(), ' ');
  char* p = out.data() + out.size();
  if (hasPoint) {
    for (int i = high - 1; i >= d.pointPos; --i) *--p = digit(i);
    *--p = '.';
  }
  for (int i = d.pointPos - 1; i >= 0; --i) *--p = digit(i);
  if (gained) *--p = '1';
  if (zeroDigit) *--p = '0';
  if (d.negative) *--p = '-';
}

std::string FormatMasked(std::string_view mask, double x) {
  std::string text;
  AppendMasked(text, mask, x);
  return text;
}

double ParseDecimal(std::string_view text) {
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
  if (std::isinf(value) || value == 0.0) return 0.0;
  return value;
}

}  // namespace zebri
