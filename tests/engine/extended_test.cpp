// SoftExtended against the x87 hardware: every operation on ten million operand pairs gives the
// same bits. Where the hardware has no x87 format, a digest of the same results, taken where it
// has, stands in for it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/extended_cases.h"

namespace zebri {
namespace {

std::string Hex(SoftExtended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", v.signExponent(),
                static_cast<unsigned long long>(v.significand()));
  return text;
}

// Known bits of a few results, on every target.
TEST(SoftExtended, GivesTheFormatsBits) {
  const SoftExtended third = SoftExtended(1) / SoftExtended(3);
  EXPECT_EQ(Hex(third), "3ffd:aaaaaaaaaaaaaaab");
  EXPECT_EQ(Hex(SoftExtended(0.1)), "3ffb:ccccccccccccd000");
  EXPECT_EQ(Hex(SoftExtended(-2)), "c000:8000000000000000");
  EXPECT_EQ(Hex(SoftExtended(0.0) - SoftExtended(0.0)), "0000:0000000000000000");
  EXPECT_EQ(Hex(SoftExtended(-0.0) + SoftExtended(-0.0)), "8000:0000000000000000");
  EXPECT_EQ(Hex(SoftExtended(std::numeric_limits<double>::infinity()) * SoftExtended(0)),
            "ffff:c000000000000000");
  EXPECT_EQ(Hex(SoftExtended(1) / SoftExtended(-0.0)), "ffff:8000000000000000");
  // The extended product keeps what 8-byte arithmetic loses: INT(1000 * 1953.27) is 1953269.
  EXPECT_EQ(static_cast<double>(SoftInt(SoftExtended(1000) * SoftExtended(1953.27))), 1953269);
  EXPECT_EQ(static_cast<double>(SoftInt(SoftExtended(-0.5))), -1);
  EXPECT_FALSE(std::signbit(static_cast<double>(SoftInt(SoftExtended(-0.0)))));
  EXPECT_EQ(static_cast<double>(SoftRoundToWhole(SoftExtended(2.5))), 2);
  EXPECT_EQ(static_cast<double>(SoftRoundToWhole(SoftExtended(3.5))), 4);
  // Storing rounds the 64-bit value, not the exact one: 1 + 2^-53 + 2^-65 is 1 + 2^-53 on 64
  // bits, a tie stored as 1 (rounded once it would be 1 + 2^-52).
  const SoftExtended justAboveTie = SoftExtended(1) + SoftExtended(0x1p-53) + SoftExtended(0x1p-65);
  EXPECT_EQ(static_cast<double>(justAboveTie), 1.0);
  EXPECT_EQ(static_cast<long long>(SoftExtended(-7.9)), -7);
  const SoftExtended nan = SoftExtended(std::nan(""));
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < SoftExtended(1) || nan >= SoftExtended(1));
  EXPECT_TRUE(SoftExtended(-0.0) == SoftExtended(0.0));
}

// FNV-1a over the result bits of every operation on the differential test's operand stream.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  void add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xff)) * 0x100000001b3ULL;
  }
  void add(SoftExtended v) {
    add(v.significand());
    add(v.signExponent());
  }
};

// Recorded on x86, where the differential test below proves each of these results equal to the
// hardware's.
constexpr std::uint64_t kResultDigest = 0x881cf0d0a055c764;

TEST(SoftExtended, GivesTheResultsRecordedOnX86) {
  testing::Rng rng(93);
  Digest d;
  for (int i = 0; i < 1000000; ++i) {
    const auto [a, b] = testing::RandomPair(rng);
    d.add(a + b);
    d.add(a - b);
    d.add(a * b);
    d.add(a / b);
    d.add(static_cast<std::uint64_t>((a < b) | (a == b) << 1 | (a <= b) << 2 | (a > b) << 3));
    d.add(std::bit_cast<std::uint64_t>(static_cast<double>(a)));
    d.add(std::bit_cast<std::uint64_t>(static_cast<double>(a * b)));
    d.add(SoftInt(a));
  }
  if (kResultDigest == 0) GTEST_SKIP() << "digest " << std::hex << d.h;
  EXPECT_EQ(d.h, kResultDigest) << std::hex << d.h;
}

#if ZEBRI_X87_LONG_DOUBLE

using testing::HardOf;
using testing::SameBits;
using testing::SoftOf;

constexpr int kPairs = 10000000;

// Runs `check` on kPairs operand pairs; it returns an empty text when soft and hard agree, else
// what differs. The first few differences are shown.
template <class Check>
void ForEveryPair(std::uint64_t seed, Check check) {
  testing::Rng rng(seed);
  int failures = 0;
  for (int i = 0; i < kPairs; ++i) {
    const auto [a, b] = testing::RandomPair(rng);
    const std::string difference = check(a, b);
    if (!difference.empty() && ++failures <= 10)
      ADD_FAILURE() << Hex(a) << ", " << Hex(b) << ": " << difference;
  }
  EXPECT_EQ(failures, 0);
}

std::string Differs(const char* what, SoftExtended soft, long double hard) {
  if (SameBits(soft, SoftOf(hard))) return {};
  return std::string(what) + " soft " + Hex(soft) + " hard " + Hex(SoftOf(hard));
}

std::string DiffersAsDouble(const char* what, double soft, double hard) {
  if (std::bit_cast<std::uint64_t>(soft) == std::bit_cast<std::uint64_t>(hard)) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%s soft %a hard %a", what, soft, hard);
  return text;
}

TEST(SoftExtendedAgainstX87, SumsAndDifferences) {
  ForEveryPair(1, [](SoftExtended a, SoftExtended b) {
    const long double x = HardOf(a), y = HardOf(b);
    return Differs("+", a + b, x + y) + Differs("-", a - b, x - y);
  });
}

TEST(SoftExtendedAgainstX87, Products) {
  ForEveryPair(2, [](SoftExtended a, SoftExtended b) { return Differs("*", a * b, HardOf(a) * HardOf(b)); });
}

TEST(SoftExtendedAgainstX87, Quotients) {
  ForEveryPair(3, [](SoftExtended a, SoftExtended b) { return Differs("/", a / b, HardOf(a) / HardOf(b)); });
}

TEST(SoftExtendedAgainstX87, Comparisons) {
  ForEveryPair(4, [](SoftExtended a, SoftExtended b) {
    const long double x = HardOf(a), y = HardOf(b);
    const bool same = (a < b) == (x < y) && (a <= b) == (x <= y) && (a > b) == (x > y) &&
                      (a >= b) == (x >= y) && (a == b) == (x == y) && (a != b) == (x != y);
    return same ? std::string() : std::string("comparison");
  });
}

// Storing a value, and the result of an operation as the engine stores it: rounded twice.
TEST(SoftExtendedAgainstX87, Stores) {
  ForEveryPair(5, [](SoftExtended a, SoftExtended b) {
    const long double x = HardOf(a), y = HardOf(b);
    return DiffersAsDouble("store", static_cast<double>(a), static_cast<double>(x)) +
           DiffersAsDouble("store a*b", static_cast<double>(a * b), static_cast<double>(x * y)) +
           DiffersAsDouble("store a+b", static_cast<double>(a + b), static_cast<double>(x + y));
  });
}

TEST(SoftExtendedAgainstX87, CutsAndRoundings) {
  ForEveryPair(6, [](SoftExtended a, SoftExtended b) {
    const long double x = HardOf(a);
    std::string d = Differs("Int", SoftInt(a), x87::Int(x)) +
                    Differs("Int a*b", SoftInt(a * b), x87::Int(x * HardOf(b))) +
                    Differs("IntNoBranch", SoftInt(a), x87::IntNoBranch(x));
    const long double m = std::fabs(x);
    if (m < 0x1p63L) d += Differs("RoundToWhole", SoftRoundToWhole(SoftAbs(a)), x87::RoundToWhole(m));
    if (std::fabs(x) < 0x1p63L && static_cast<long long>(a) != static_cast<long long>(x)) d += "to long long";
    if (x >= 0 && x < 0x1p64L && static_cast<unsigned long long>(a) != static_cast<unsigned long long>(x))
      d += "to unsigned long long";
    return d;
  });
}

TEST(SoftExtendedAgainstX87, Conversions) {
  ForEveryPair(7, [](SoftExtended a, SoftExtended b) {
    const long double x = HardOf(a);
    const std::uint64_t bits = a.significand() ^ b.significand();
    const auto i = static_cast<long long>(bits);
    const double d = std::bit_cast<double>(bits);
    const int n = static_cast<int>(b.significand() % 241) - 120;
    return Differs("abs", SoftAbs(a), std::fabs(x)) + Differs("neg", -a, -x) +
           Differs("from long long", SoftExtended(i), static_cast<long double>(i)) +
           Differs("from unsigned", SoftExtended(bits), static_cast<long double>(bits)) +
           Differs("from double", SoftExtended(d), static_cast<long double>(d)) +
           Differs("times 2^n", SoftTimesPowerOfTwo(a, n), std::ldexp(x, n));
  });
}

#endif

// MultipleBelow against its formula, bit for bit: next to every kind of multiple of the step,
// at the ends of its own path, and on random doubles of every size (a fixed seed).
TEST(MultipleBelow, GivesTheFormulasBits) {
  const auto formula = [](double v, double step) { return Store(step * Int(Ext(v) / step)); };
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-300,
                                53.99,
                                54.0,
                                0x1p52,
                                -0x1p52,
                                0x1p53,
                                -54.0,
                                -53.99,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (const double k : {1.0, 2.0, 104.0, 150.0, 2223.0, 166667.0, 0x1p20, 0x1p40, 0x1p46, 0x1p47 - 1}) {
    for (const double m : {54 * k, 54 * k + 0.99, 54 * k - 0.01}) {
      values.push_back(m);
      values.push_back(std::nextafter(m, 0.0));
      values.push_back(std::nextafter(m, 0x1p60));
    }
  }
  values.push_back(std::nextafter(0x1p52, 0.0));
  std::mt19937_64 random(23);
  for (int i = 0; i < 200000; ++i) {
    const double v = std::ldexp(static_cast<double>(random() >> 11), -53 + static_cast<int>(random() % 110));
    values.push_back(v);
    values.push_back(std::nextafter(54 * std::floor(v / 54), 0.0));
  }
  for (const double v : values) {
    for (const double step : {54.0, 108.0}) {
      const double want = formula(v, step);
      const double got = MultipleBelow(v, step);
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << v;
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
            << v << " step " << step;
    }
  }
}

}  // namespace
}  // namespace zebri
