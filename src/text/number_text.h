// Numbers as text: the plain forms used for files and strings, the masked fixed-width form used
// on screen and paper, and the decimal reader that takes them back.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zebri {

// The mask of an amount on screen and paper: seven places before the point, two after it.
inline constexpr const char* kAmountMask = "#######.##";

// A decimal digit, as number texts and typed or read numbers have them.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A sign character (blank for zero and positive values, "-" for negative ones), the integer
// digits, and "." with the fraction digits when there is a fraction: 13.2 -> " 13.2",
// 0.5 -> " .5", 0 -> " 0", -2 -> "-2". Digits come from the 16-digit decimal form of the value.
//
// Exponent form, used when the integer part would need more than 16 digits or a nonzero
// magnitude is below 0.0625: the sign character, the first significant digit, "." and the
// further digits when there are any, "E", the exponent's sign and at least two exponent digits:
// 1.5e17 -> " 1.5E+17", 1e17 -> " 1E+17", -0.03125 -> "-3.125E-02", 1e-300 -> " 1E-300".
//
// Values that are no numbers give " NaN", " Inf" or "-Inf".
std::string NumberText(double x);

// NumberText without its leading blank (a negative value keeps its "-"): the form for files.
std::string NumberTextBare(double x);

// The value in a mask of '#' with at most one '.': P places before the point, F after.
// Rounds the decimal form half away from zero to F places and right-aligns the result in the
// mask's width; when the integer digits or a negative value's "-" do not fit, gives "%" followed
// by NumberTextBare(x), wider than the mask (also for NaN and infinities).
std::string FormatMasked(std::string_view mask, double x);
// FormatMasked appended to out, for callers that format many amounts into one buffer.
void AppendMasked(std::string& out, std::string_view mask, double x);

// What FormatMasked shows for x in a mask with enough places before the point and `fraction`
// (0 to 3) after it, without the leading blanks, appended to out: with 2 places 1953.26999999955
// gives "1953.27", -0.005 gives "-0.01", 0 gives "0.00". For finite values below 10^16.
void AppendMaskedDigits(std::string& out, double x, int fraction);

// AppendMasked with a mask of two fraction places and AppendMaskedDigits with two places first
// take the two-place path: |x| in hundredths, rounded half away from zero from the value's
// exact binary form, where that gives the same hundredths as the decimal form. Nothing where the
// two could differ (near a half, at 2^40 and beyond, NaN and the infinities); 0 for magnitudes
// below 2^-8.
std::optional<std::uint64_t> TwoPlaceHundredths(double x);
// The same as a plain number, kNoTwoPlaceHundredths for nothing: for writers of many amounts,
// to whom an optional comes back through memory.
//
// |x| is m / 2^s with a whole m below 2^53, so |x| * 100 is the whole number p = 100 m, below
// 2^60, over 2^s: exact, and so is its rounding to hundredths. The decimal form first rounds
// the value to a whole number of units of 10^(e - 13) hundredths (e its decimal exponent
// estimate, so 10^e <= 3.17 |x|): an error of at most half a unit and the scaling's rounding,
// below 2^-49 times |x| * 100. Where the hundredths lie farther than 2^-48 of their own
// magnitude from a half, both round alike. Nonzero magnitudes below 2^-8 have 0 hundredths
// either way; from 2^40 on, far beyond any amount, the general path decides.
inline constexpr std::uint64_t kNoTwoPlaceHundredths = ~0ULL;
[[gnu::always_inline]] inline std::uint64_t TwoPlaceHundredthsOrNone(double x) {
  constexpr int kLowest = 1023 - 8;    // biased exponent of 2^-8
  constexpr int kHighest = 1023 + 40;  // of 2^40, the first not taken
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased < kLowest) return 0;
  if (biased >= kHighest) return kNoTwoPlaceHundredths;  // also NaN and the infinities
  const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int s = 1075 - biased;  // 13 to 60
  const std::uint64_t p = m * 100;
  const std::uint64_t half = 1ULL << (s - 1);
  const std::uint64_t rest = p & ((half << 1) - 1);
  const std::uint64_t distance = rest > half ? rest - half : half - rest;
  if (distance <= (p >> 48) + 1) return kNoTwoPlaceHundredths;  // distance / 2^s <= (p / 2^s) * 2^-48
  return (p + half) >> s;
}
// The eight decimal digits of v below 10^8 (not yet characters), leading zeros included, as
// the bytes of a little-endian word, the first digit in the lowest byte: the two halves of
// four digits, each split in pairs and the pairs in digits, all lanes at once.
inline std::uint64_t EightDigits(std::uint32_t v) {
  const std::uint64_t halves = (v / 10000) | static_cast<std::uint64_t>(v % 10000) << 32;
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007f0000007fULL;  // each half / 100
  const std::uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fULL;  // each pair / 10
  return tens | (pairs - tens * 10) << 8;
}

// AppendMasked and AppendMaskedDigits without the two-place path, what it is compared with.
void AppendMaskedGeneral(std::string& out, std::string_view mask, double x);
void AppendMaskedDigitsGeneral(std::string& out, double x, int fraction);

// The decimal number at the start of the text: leading blanks and tabs, an optional sign,
// digits with at most one '.', an optional exponent (E, e, D or d, an optional sign and at least
// one digit). Stops at the first character that cannot continue the number. No digits give 0,
// and so does a value too large for a double. Correctly rounded, independent of the locale.
double ParseDecimal(std::string_view text);
// The same, but a value too large for a double gives an infinity of its sign.
double ParseDecimalOrInfinity(std::string_view text);

}  // namespace zebri
