// Number text, masked formatting and the decimal reader.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "text/two_place_cases.h"

namespace zebri {
namespace {

struct MaskCase {
  const char* mask;
  double x;
  const char* expected;
};

TEST(FormatMasked, FollowsTheDecimalForm) {
  // clang-format off
  const MaskCase cases[] = {
      {"###.##", 13.2, " 13.20"},
      {"###.##", 123.455, "123.46"},  // lies just below the half, the decimal form does not
      {"###.##", 0.5, "  0.50"},
      {"###.##", 1234.5, "%1234.5"},
      {"#", 3, "3"},
      {"##.#", 1.5, " 1.5"},
      {"###.##", -123.45, "%-123.45"},  // the "-" does not fit
      {"###.##", -12.345, "-12.35"},    // halves away from zero
      {"###.##", -0.5, " -0.50"},
      {"#", 9.6, "%9.6"},
      {"#", 0.6, "1"},
      {"#", 0.4, "0"},
      {"##.#", 9.96, "10.0"},
      {"#.#", 9.96, "%9.96"},
      {"###.##", 9.995, " 10.00"},
      {"#######.##", 0, "      0.00"},
      {"#######.##", 1953.27, "   1953.27"},
      {"############", 123456789012.0, "123456789012"},
      {"#############", -12345678.5, "    -12345679"},
      {"###.##", 0.004, "  0.00"},
      {"###.##", 0.005, "  0.01"},
      {"###.##", 0.0000001, "  0.00"},
      {"##.#", 1e300, "%1E+300"},
      {"##.#", 0.01, " 0.0"},
      {"###.##", -9.995, "-10.00"},     // a carry that gains a digit, with the sign before it
      {"##.##", -9.995, "%-9.995"},     // and then no room for the sign
      {"##.#", -0.96, "-1.0"},          // a carry into the place before the point
      {"###.##", 0.0096, "  0.01"},     // a carry from below the first significant digit
      {"#######.##", 0.996, "      1.00"},
      {"#", -0.6, "%-.6"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMasked(c.mask, c.x), c.expected) << c.mask << " with " << c.x;
  }
}

// The two-place path of AppendMasked and AppendMaskedDigits gives the texts of the general path:
// where it answers at all, and by falling back where the two could differ.
TEST(TwoPlacePath, GivesTheTextsOfTheGeneralPath) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    bool taken;  // whether the two-place path answers
  } edges[] = {
      {0.0, true},
      {-0.0, true},
      {0x1p-8, true},
      {-testing::UnitsAway(0x1p-8, -1), true},
      {testing::UnitsAway(0x1p40, -1), true},
      {-0x1p40, false},
      {1953.27, true},
      {1953.26999999955, true},
      {-0.004, true},
      {0.005, false},    // just above the half
      {123.455, false},  // just below the half, where the decimal form lies on it
      {-12.345, false},
      {0.125, false},  // exactly on the half
      {-2.375, false},
      {9999999.99, true},    // the largest of the amount mask
      {9999999.995, false},  // which rounds past it
      {9999999.994999, true},
      {-999999.99, true},
      {-999999.996, true},    // "-" and eight places: more than the amount mask holds
      {9999999999.99, true},  // the largest of the widest mask
      {1e10, true},
      {std::numeric_limits<double>::denorm_min(), true},
      {-std::numeric_limits<double>::denorm_min(), true},
      {std::numeric_limits<double>::max(), false},
      {std::nan(""), false},
      {kInf, false},
      {-kInf, false},
  };
  for (const auto& e : edges) {
    EXPECT_EQ(testing::TwoPlaceDifference(e.x), "") << e.x;
    EXPECT_EQ(TwoPlaceHundredths(e.x).has_value(), e.taken) << e.x;
  }
  EXPECT_EQ(TwoPlaceHundredths(1953.26999999955), 195327u);
  EXPECT_EQ(FormatMasked(kAmountMask, -0.0), "      0.00");
  EXPECT_EQ(FormatMasked(kAmountMask, -0.004), "     -0.00");
  EXPECT_EQ(FormatMasked(kAmountMask, -999999.996), "%-999999.996");

  testing::Rng rng(23);
  int taken = 0, fellBack = 0, differences = 0;
  for (int i = 0; i < 300000; ++i) {
    const double x = testing::TwoPlaceCase(rng);
    (TwoPlaceHundredths(x) ? taken : fellBack) += 1;
    const std::string difference = testing::TwoPlaceDifference(x);
    if (!difference.empty() && ++differences <= 5) ADD_FAILURE() << x << " " << difference;
  }
  // Both sides of the path's bounds are met.
  EXPECT_GT(fellBack, 10000);
  EXPECT_GT(taken, 200000);
}

struct TextCase {
  double x;
  const char* text;
};

TEST(NumberText, PlainAndExponentForms) {
  // clang-format off
  const TextCase cases[] = {
      {13.2, " 13.2"},
      {5400, " 5400"},
      {-2, "-2"},
      {0.5, " .5"},
      {0.75, " .75"},
      {-0.75, "-.75"},
      {0, " 0"},
      {-0.0, " 0"},
      {0.0625, " .0625"},
      {123.455, " 123.455"},
      {13.255, " 13.255"},
      {0.1 + 0.2, " .3"},  // the 16-digit form hides the binary error
      {1953.27 * 1000, " 1953270"},
      {1234567890123456.0, " 1234567890123456"},
      {9999999999999998.0, " 1E+16"},  // estimate one too high: 15 digits, rounding up
      {1e16, " 1E+16"},
      {1.5e17, " 1.5E+17"},
      {-1.5e17, "-1.5E+17"},
      {0.03125, " 3.125E-02"},
      {-0.001, "-1E-03"},
      {1e-300, " 1E-300"},
      {std::numeric_limits<double>::max(), " 1.797693134862316E+308"},
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324"},
      {std::nan(""), " NaN"},
      {std::numeric_limits<double>::infinity(), " Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  // clang-format on
  for (const auto& c : cases) { EXPECT_EQ(NumberText(c.x), c.text) << c.x; }
  EXPECT_EQ(NumberTextBare(13.2), "13.2");
  EXPECT_EQ(NumberTextBare(-2), "-2");
  EXPECT_EQ(NumberTextBare(0.5), ".5");
  EXPECT_EQ(FormatMasked("###.##", std::nan("")), "%NaN");
  EXPECT_EQ(FormatMasked("#", -std::numeric_limits<double>::infinity()), "%-Inf");
}

// Far from 1 the scaling power of ten has more bits than the format; the value is scaled as by
// the exact power, rounded once. Each of these lies just below a half of its last digit, which a
// rounded power of ten lifts to the half and so to the next digit.
TEST(NumberText, ExponentFormScalesByTheExactPowerOfTen) {
  const struct {
    std::uint64_t bits;
    const char* text;
  } cases[] = {
      {0xbcd03fe129e55e41, "-9.02030088108709E-16"},    // times 10^30
      {0x3297dd2a4ffe4ca1, " 5.66503836091178E-65"},    // times 10^79
      {0xe769b1f71f54cd1a, "-1.431063469200791E+190"},  // divided by 10^175
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberText(std::bit_cast<double>(c.bits)), c.text) << std::hex << c.bits;
}

// The first n significant digits of |x|'s exact decimal value, rounded, without trailing zeros;
// empty when the value lies so near a half of the last digit that the rounding of the scaled
// value to 64 bits may decide it.
std::string ExactDigits(double x, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.30e", std::fabs(x));  // exact to 31 digits
  std::string d;
  for (const char* p = text; *p && *p != 'e'; ++p)
    if (*p != '.') d += *p;
  const std::string next = d.substr(static_cast<std::size_t>(n), 4);
  const int rest = std::stoi(next);  // in 1/10000 of the last digit; 64 bits err by up to 1/2000
  if (rest >= 4990 && rest <= 5010) return {};
  d.resize(static_cast<std::size_t>(n));
  if (next[0] >= '5') {
    std::size_t i = d.size();
    while (i > 0 && d[i - 1] == '9') d[--i] = '0';
    if (i == 0) d.insert(d.begin(), '1');
    else ++d[i - 1];
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return d;
}

// Over the whole range of doubles, the digits are those of the exact value to 16 digits (15 when
// the exponent estimate is one too high).
TEST(NumberText, DigitsAreThoseOfTheExactValue) {
  std::mt19937_64 rng(93);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x) || x == 0) continue;
    const std::string sixteen = ExactDigits(x, 16), fifteen = ExactDigits(x, 15);
    if (sixteen.empty() || fifteen.empty()) continue;
    std::string digits;
    for (const char c : NumberText(x)) {
      if (c == 'E') break;
      if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    ++compared;
    if (digits != sixteen && digits != fifteen)
      ADD_FAILURE() << std::hex << std::bit_cast<std::uint64_t>(x) << " " << NumberText(x);
  }
  EXPECT_GT(compared, 190000);
}

TEST(ParseDecimal, ReadsTheLeadingNumber) {
  // clang-format off
  const TextCase cases[] = {
      {13.2, "13.2"},
      {0.15, ".15"},
      {-2, "-2"},
      {5, "+5"},
      {5, "5."},
      {13.2, "  13.2"},
      {13.2, "13.2abc"},
      {13.2, "13.2 7"},
      {1.5, "1.5.3"},
      {1500, "1.5E3"},
      {1500, "1.5d+3"},
      {0.015, "1.5e-2"},
      {1.5, "1.5E"},
      {1.5, "1.5E+"},
      {1.5, "1.5Ex"},
      {0, ""},
      {0, "abc"},
      {0, "."},
      {0, "-"},
      {0, "E5"},
      {0, "1e999"},   // overflows
      {0, "-1e999"},
      {1e-310, "1e-310"},
      {0.1, "0.1000000000000000055511151231257827"},
      {1.5e17, "1.5E+17"},
  };
  // clang-format on
  for (const auto& c : cases) { EXPECT_EQ(ParseDecimal(c.text), c.x) << '"' << c.text << '"'; }
  EXPECT_FALSE(std::signbit(ParseDecimal("-0")));
}

TEST(ParseDecimal, ReadsBackNumberTextOfShortDecimals) {
  std::mt19937_64 rng(1993);
  std::uniform_int_distribution<long long> pfennigs(-10'000'000'000LL, 10'000'000'000LL);
  std::uniform_int_distribution<long long> mantissa(1, 999'999'999'999'999LL);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int i = 0; i < 200000; ++i) {
    const double amount = static_cast<double>(pfennigs(rng)) / 100;
    ASSERT_EQ(ParseDecimal(NumberTextBare(amount)), amount) << NumberTextBare(amount);
    const double x = std::stod(std::to_string(mantissa(rng)) + "e" + std::to_string(exponent(rng)));
    ASSERT_EQ(ParseDecimal(NumberTextBare(x)), x) << NumberTextBare(x);
  }
}

}  // namespace
}  // namespace zebri
