// Operands for comparing SoftExtended with the x87 hardware, shared by the differential test and
// its long run in bench/: amounts and tax figures, random doubles and extended values of every
// magnitude, and pairs made to meet ties, halfway cases, exact results, equal and opposite
// values, zeros, subnormals, the ends of the range, infinities and NaNs.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/arithmetic.h"

namespace zebri::testing {

#if ZEBRI_X87_LONG_DOUBLE
inline long double HardOf(SoftExtended v) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t sig = v.significand();
  const std::uint16_t se = v.signExponent();
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &se, 2);
  long double r;
  std::memcpy(&r, bytes, sizeof r);
  return r;
}

inline SoftExtended SoftOf(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  std::uint64_t sig;
  std::uint16_t se;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&se, bytes + 8, 2);
  return SoftExtended::FromBits(se, sig);
}
#endif

inline bool SameBits(SoftExtended a, SoftExtended b) {
  return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

// splitmix64: small, fast, and the same sequence everywhere for a seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 32) * n >> 32); }
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<unsigned>(hi - lo + 1))); }

 private:
  std::uint64_t state_;
};

inline SoftExtended Bits(std::uint16_t se, std::uint64_t sig) { return SoftExtended::FromBits(se, sig); }

// Figures of the kind the engine meets: the rates and factors of the rules, steps and counts.
inline constexpr double kFigures[] = {
    0.19,   0.53,  0.16, 0.18, 0.09, 0.991, 0.0027777778, 0.01, 0.0100000001, 0.005, 0.010000000001, 0.0885,
    0.0315, 55.99, 54,   12,   7,    2,     100,          1000, 100000,       10000, 151.94,         1900,
    472,    8100,  0.15, 0.5};

// A normal number with a random significand and an exponent field from lo to hi. (Every draw is
// a statement of its own: the order of a call's arguments is not the same on every target.)
inline SoftExtended Normal(Rng& r, std::uint16_t sign, int lo, int hi) {
  const int field = r.between(lo, hi);
  return Bits(static_cast<std::uint16_t>(sign | field), r.next() | (1ULL << 63));
}

// One operand, of a kind chosen at random.
inline SoftExtended RandomOperand(Rng& r) {
  const std::uint16_t sign = (r.next() & 1) ? 0x8000 : 0;
  switch (r.below(12)) {
    case 0:
    case 1: {  // an amount in pfennigs, as the engine stores it
      const int digits = r.between(1, 12);
      std::uint64_t limit = 1;
      for (int i = 0; i < digits; ++i) limit *= 10;
      const double amount = static_cast<double>(r.next() % limit) / 100;
      return SoftExtended(sign ? -amount : amount);
    }
    case 2:  // a figure of the rules
      return SoftExtended(kFigures[r.below(sizeof kFigures / sizeof kFigures[0])]);
    case 3:  // a small whole number
      return SoftExtended(r.between(-20, 20));
    case 4:
    case 5: {  // a double of the magnitudes formulas reach
      const std::uint64_t e = static_cast<std::uint64_t>(r.between(1023 - 60, 1023 + 80));
      const std::uint64_t bits = (static_cast<std::uint64_t>(sign) << 48) | (e << 52) | (r.next() >> 12);
      double d;
      std::memcpy(&d, &bits, 8);
      return SoftExtended(d);
    }
    case 6: {  // any double: subnormals, the ends of the range, infinities, NaNs
      const std::uint64_t bits = r.next();
      double d;
      std::memcpy(&d, &bits, 8);
      return SoftExtended(d);
    }
    case 7:
    case 8:  // an intermediate extended value
      return Normal(r, sign, 16383 - 70, 16383 + 90);
    case 9: {  // a double with few significant bits, for exact results
      const double whole = static_cast<double>(r.next() >> r.between(40, 62));
      const double d = whole * (1.0 / (1 << r.between(0, 10)));
      return SoftExtended(sign ? -d : d);
    }
    case 10: {  // the ends of the extended range: subnormal, tiny, huge
      switch (r.below(4)) {
        case 0: return Bits(sign, r.next() >> r.between(1, 63));
        case 1: return Normal(r, sign, 1, 200);
        case 2: return Normal(r, sign, 0x7ffe - 200, 0x7ffe);
        default: return Normal(r, sign, 16383 - 16000, 16383 + 16000);
      }
    }
    default: {  // zeros, infinities, NaNs (quiet and signalling)
      switch (r.below(4)) {
        case 0: return Bits(sign, 0);
        case 1: return Bits(sign | 0x7fff, 1ULL << 63);
        case 2: return Bits(sign | 0x7fff, (3ULL << 62) | (r.next() >> r.between(2, 63)));
        default: return Bits(sign | 0x7fff, (1ULL << 63) | ((r.next() >> 2) | 1));
      }
    }
  }
}

// The next value of a finite v away from zero (up) or toward it, with the sign flipped or not.
inline SoftExtended Neighbour(SoftExtended v, bool up, bool flip) {
  std::uint16_t se = v.signExponent() ^ (flip ? 0x8000 : 0);
  std::uint64_t sig = v.significand();
  const unsigned e = se & 0x7fff;
  constexpr std::uint64_t kLead = 1ULL << 63;
  if (up) {
    if (++sig == 0) {  // past the largest significand: the next binade (or infinity)
      sig = kLead;
      ++se;
    } else if (e == 0 && sig == kLead) {
      ++se;  // the largest subnormal's neighbour is the smallest normal
    }
  } else if (sig == 0) {
    sig = 1;  // from zero, toward zero is not possible: the smallest subnormal
  } else if (e > 1 && sig == kLead) {
    sig = ~0ULL;
    --se;
  } else if (e == 1 && sig == kLead) {
    sig = kLead - 1;
    --se;
  } else {
    --sig;
  }
  return Bits(se, sig);
}

struct OperandPair {
  SoftExtended a;
  SoftExtended b;
};

// A pair: two random operands, or a second one made from the first to meet a case that random
// bits rarely meet.
inline OperandPair RandomPair(Rng& r) {
  const SoftExtended a = RandomOperand(r);
  const std::uint16_t se = a.signExponent();
  const unsigned e = se & 0x7fff;
  const bool normal = e != 0 && e != 0x7fff;
  switch (r.below(10)) {
    case 0: return {a, a};
    case 1: return {a, -a};
    case 2:  // a neighbour, of either sign
      if (normal || e == 0) {
        const bool up = r.below(2);
        return {a, Neighbour(a, up, r.below(2))};
      }
      break;
    case 3:  // half an ulp of a, or an odd multiple of it: a tie in the sum
      if (normal && e > 70) {
        const unsigned negative = r.below(2);
        const unsigned field = e - 64 + r.below(3);
        const std::uint64_t sig = (1ULL << 63) | (r.below(2) ? 0 : r.next() >> r.between(1, 63));
        return {a, Bits(static_cast<std::uint16_t>((negative << 15) | field), sig)};
      }
      break;
    case 4: {  // two odd significands of 32 and 33 bits: the product needs 64 or 65 bits, a tie when 65
      const std::uint64_t x = ((r.next() >> 31) | 1) | (1ULL << 32);
      const std::uint64_t y = ((r.next() >> 32) | 1) | (1ULL << 31);
      const unsigned ex = static_cast<unsigned>(r.between(16383 - 60, 16383 + 60));
      const unsigned ey = static_cast<unsigned>(r.between(16383 - 60, 16383 + 60));
      return {Bits(static_cast<std::uint16_t>(se & 0x8000) | static_cast<std::uint16_t>(ex), x << 31),
              Bits(static_cast<std::uint16_t>(ey), y << 32)};
    }
    case 5:  // a product of a and a small number with it: an exact quotient
      if (normal) {
        const SoftExtended f = SoftExtended(r.between(1, 1000));
        return {a * f, r.below(2) ? f : a};
      }
      break;
    default: break;
  }
  return {a, RandomOperand(r)};
}

}  // namespace zebri::testing
