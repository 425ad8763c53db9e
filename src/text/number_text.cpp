// Number text: the 16-digit decimal form of a value, and the texts built from it.
#include "text/number_text.h"

#include <locale.h>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zebri {
namespace {

// Sign, significant digits without trailing zeros (empty for zero), and the place of the point:
// the value is 0.d1d2d3... times 10^pointPos.
struct DecimalForm {
  bool negative = false;
  std::string digits;
  int pointPos = 0;
};

// 10^n; exact in the extended format up to 10^27, correctly rounded beyond.
constexpr std::array<long double, 28> kExactPowersOfTen = [] {
  std::array<long double, 28> t{};
  t[0] = 1.0L;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10.0L;
  return t;
}();

long double PowerOfTen(int n) {
  if (n < static_cast<int>(kExactPowersOfTen.size())) return kExactPowersOfTen[n];
  return std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
}

// The value scaled by one multiplication or division in extended precision,
// so that it has 16 digits before the point (15 when the exponent estimate is one too high),
// then rounded to an integer with halves to even: |x| is about n times 10^(estimate - 15).
// x is finite and nonzero.
unsigned long long ScaledDigits(double x, int& estimate) {
  const long double m = std::fabs(static_cast<long double>(x));
  // The power-of-two exponent with the significand in [1, 2): from the bits of a normal value.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  int e2 = static_cast<int>(bits >> 52 & 0x7FF) - 1023;
  if (e2 == -1023) {
    std::frexp(static_cast<double>(m), &e2);  // significand in [0.5, 1): one above [1, 2)
    --e2;
  }
  const long double log10of2 = 0.301029995663981195213738894724493027L;
  estimate = static_cast<int>(std::lrintl(e2 * log10of2));  // nearest, as nearbyintl
  const int shift = 15 - estimate;
  const long double power = shift >= 0 && shift < static_cast<int>(kExactPowersOfTen.size())
                                ? kExactPowersOfTen[shift]
                                : PowerOfTen(shift >= 0 ? shift : -shift);
  const long double scaled = shift >= 0 ? m * power : m / power;
  return static_cast<unsigned long long>(std::llrintl(scaled));  // below 10^17
}

DecimalForm DecimalFormOf(double x) {
  DecimalForm d;
  d.negative = std::signbit(x) && x != 0.0;
  if (x == 0.0) return d;
  int estimate = 0;
  d.digits = std::to_string(ScaledDigits(x, estimate));
  d.pointPos = static_cast<int>(d.digits.size()) + estimate - 15;
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

char DigitAt(const DecimalForm& d, int i) {
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

std::string NonFiniteText(double x) {
  if (std::isnan(x)) return " NaN";
  return x < 0 ? "-Inf" : " Inf";
}

}  // namespace

std::string NumberText(double x) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  const DecimalForm d = DecimalFormOf(x);
  std::string text(1, d.negative ? '-' : ' ');
  if (d.digits.empty()) return text + "0";
  const int len = static_cast<int>(d.digits.size());
  if (d.pointPos > 16 || std::fabs(x) < 0.0625) {
    text += d.digits[0];
    if (len > 1) text += "." + d.digits.substr(1);
    const int exponent = d.pointPos - 1;
    const std::string e = std::to_string(std::abs(exponent));
    text += exponent < 0 ? "E-" : "E+";
    if (e.size() < 2) text += '0';
    return text + e;
  }
  for (int i = 0; i < d.pointPos; ++i) text += DigitAt(d, i);
  if (d.pointPos < len) {
    text += '.';
    for (int i = d.pointPos; i < len; ++i) text += DigitAt(d, i);
  }
  return text;
}

std::string NumberTextBare(double x) {
  std::string text = NumberText(x);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string FormatMasked(std::string_view mask, double x) {
  const std::string overflow = "%" + NumberTextBare(x);
  if (!std::isfinite(x)) return overflow;
  const std::size_t point = mask.find('.');
  const bool hasPoint = point != std::string_view::npos;
  const int places = static_cast<int>(hasPoint ? point : mask.size());
  const int fraction = hasPoint ? static_cast<int>(mask.size() - point - 1) : 0;

  const DecimalForm d = DecimalFormOf(x);
  std::string intDigits, fracDigits;
  for (int i = 0; i < d.pointPos; ++i) intDigits += DigitAt(d, i);
  for (int i = d.pointPos; i < d.pointPos + fraction; ++i) fracDigits += DigitAt(d, i);

  // Halves away from zero on the decimal digits, carrying through 9s.
  if (DigitAt(d, d.pointPos + fraction) >= '5') {
    std::string all = intDigits + fracDigits;
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0 && all[i] == '9'; --i) all[i] = '0';
    if (i >= 0) {
      ++all[i];
    } else {
      all.insert(all.begin(), '1');
    }
    intDigits = all.substr(0, all.size() - fracDigits.size());
    fracDigits = all.substr(intDigits.size());
  }
  if (intDigits.empty() && places > 0) intDigits = "0";

  const int intLen = static_cast<int>(intDigits.size());
  if (intLen > places || (d.negative && intLen + 1 > places)) return overflow;

  std::string body = (d.negative ? "-" : "") + intDigits;
  if (hasPoint) body += "." + fracDigits;
  if (body.size() < mask.size()) body.insert(0, mask.size() - body.size(), ' ');
  return body;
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

void AppendMaskedDigits(std::string& out, double x, int fraction) {
  static constexpr unsigned long long kTen[] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000,
                                                1000000000000000000};
  unsigned long long units = 0;  // |x| in units of the last shown place
  const bool negative = std::signbit(x) && x != 0.0;
  if (x != 0.0) {
    int estimate = 0;
    const unsigned long long n = ScaledDigits(x, estimate);
    // n counts units of 10^(estimate - 15); the shown places end at 10^-fraction.
    const int dropped = 15 - estimate - fraction;
    if (dropped <= 0) {
      units = n * kTen[-dropped];
    } else if (dropped <= 18) {
      // The first dropped digit decides, halves away from zero.
      const unsigned long long kept = n / kTen[dropped - 1];
      units = kept / 10 + (kept % 10 >= 5 ? 1 : 0);
    }
  }
  char buf[48];
  char* p = buf + sizeof buf;
  for (int i = 0; i < fraction; ++i) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (fraction > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  if (negative) *--p = '-';
  out.append(p, buf + sizeof buf);
}

}  // namespace zebri
