// The income tax tariff. Zones are chosen by the unrounded working income, the formulas use the
// rounded one; since the zone bounds are multiples of 54 both agree on the tariff of the step.
#include "engine/tariff.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/lanes.h"

namespace zebri {

using namespace constants;

std::ostream& operator<<(std::ostream& os, const TariffResult& r) {
  const auto saved = os.precision(17);
  os << "{annualTax=" << r.annualTax << ", tariffRoundedIncome=" << r.tariffRoundedIncome << '}';
  os.precision(saved);
  return os;
}

namespace {

// The tax of the progressive zone for the income x.
template <bool kNoBranch = false>
double Zone3Tax(double x) {
  const double y = Store((Ext(x) - kTariffZone3Base) / kTariffZone3Scale);
  const double a = Store(IntOf<kNoBranch>((Ext(y) * kTariffZone3Factor) * kTariffZone3Cut) / kTariffZone3Cut);
  const double t = Store(Ext(y) * (Ext(a) + kTariffZone3Addend) + kTariffZone3Offset);
  return Store(IntOf<kNoBranch>(t));
}

// Zone3Tax of the rounded incomes of that zone, 54 k for k from kFirst to kLast, made once: a
// table run asks for millions of them, and the zone holds about two thousand. The step is taken
// from the rounded income, a double that holds 54 k exactly: converting the extended step itself
// to an integer would switch the x87 rounding mode twice.
constexpr int kZone3First = static_cast<int>(kTariffZone3Base / kTariffRoundingStep);
constexpr int kZone3Last = static_cast<int>(kTariffZone4Start / kTariffRoundingStep) - 1;

const std::array<double, kZone3Last - kZone3First + 1>& Zone3Taxes() {
  static const std::array<double, kZone3Last - kZone3First + 1> taxes = [] {
    std::array<double, kZone3Last - kZone3First + 1> t{};
    for (int i = kZone3First; i <= kZone3Last; ++i)
      t[static_cast<std::size_t>(i - kZone3First)] = Zone3Tax(Store(kTariffRoundingStep * Ext(i)));
    return t;
  }();
  return taxes;
}

constexpr int kStep = static_cast<int>(kTariffRoundingStep);

double Zone3TaxOfStep(double x) {
  if (x >= kZone3First * kStep && x <= kZone3Last * kStep)
    return Zone3Taxes()[static_cast<std::size_t>(static_cast<int>(x) / kStep - kZone3First)];
  return Zone3Tax(x);
}

// The tariff in steps, so that several incomes can be taken side by side: the income the
// formula is applied to, the tax of its zone, and the doubling of the Splittingtabelle.
// WorkingIncome writes every field a later step reads, so a lane starts without a value: zeroing
// the lanes of a call took about a tenth of a table cell.
struct TariffLane {
  bool none;  // class 0: no tax
  bool splitting;
  bool unrounded;
  double v;  // the working income, which chooses the zone
  double x;  // the income of the formula
  double t;
};

template <bool kNoBranch>
ZEBRI_LANE_STEP void WorkingIncome(const TariffCase& c, TariffLane& l) {
  l.none = c.taxClass == 0;
  if (l.none) {
    l.t = 0;
    return;
  }
  l.splitting = c.taxClass == 3 || c.taxClass == 5 || c.taxClass == 6;
  l.unrounded = c.taxClass == 5 || c.taxClass == 6;
  l.v = l.splitting ? Store(Ext(c.taxableIncome) / 2) : c.taxableIncome;
  if constexpr (kNoBranch) {
    l.x = l.unrounded ? l.v : Store(kTariffRoundingStep * IntOf<kNoBranch>(Ext(l.v) / kTariffRoundingStep));
  } else {
    l.x = l.unrounded ? l.v : MultipleBelow(l.v, kTariffRoundingStep);
  }
}

template <bool kNoBranch, bool kUnroundedUntaxed = false>
ZEBRI_LANE_STEP void ZoneTax(TariffLane& l) {
  if (l.none) return;
  if (kUnroundedUntaxed && l.unrounded) {
    l.t = 0;
    return;
  }
  const double v = l.v;
  const double x = l.x;
  if (v <= kTariffZone1End) {
    l.t = 0;
  } else if (v <= kTariffZone2End) {
    l.t = Store(IntOf<kNoBranch>(Ext(kTariffZone2Rate) * x) - kTariffZone2Offset);
    if (l.t < 0) l.t = 0;
  } else if (v < kTariffZone4Start) {
    l.t = l.unrounded ? Zone3Tax<kNoBranch>(x) : Zone3TaxOfStep(x);
  } else {
    l.t = Store(IntOf<kNoBranch>(Ext(kTariffZone4Rate) * x) - kTariffZone4Offset);
  }
}

#if !ZEBRI_SOFT_EXTENDED
// ZoneTax of a whole case's income, whose zone is as good as random: the tax of every zone is
// worked out and that of the income's zone taken, without a branch (a mispredicted one would
// throw away the work of the lanes alongside). Only the progressive formula of an income that
// is not rounded to its step stays behind a branch.
ZEBRI_LANE_STEP void ZoneTaxOfCase(TariffLane& l) {
  if (l.none) return;
  const double v = l.v;
  const double x = l.x;
  // 0 to 3 for zones 1 to 4, as ZoneTax chooses them (NaN the top zone).
  const int zone = !(v <= kTariffZone1End) + !(v <= kTariffZone2End) + !(v < kTariffZone4Start);
  const double zone2 = Store(IntNoBranch(Ext(kTariffZone2Rate) * x) - kTariffZone2Offset);
  const double zone4 = Store(IntNoBranch(Ext(kTariffZone4Rate) * x) - kTariffZone4Offset);
  const bool inTable = x >= kZone3First * kStep && x <= kZone3Last * kStep;
  const double step = inTable ? x : kZone3First * kStep;
  const double taxes[4] = {
      0, zone2 < 0 ? 0 : zone2,
      Zone3Taxes()[static_cast<std::size_t>(static_cast<int>(step) / kStep - kZone3First)], zone4};
  l.t = taxes[zone];
  if (zone == 2 && (l.unrounded || !inTable)) l.t = Zone3Tax<true>(x);
}
#endif

TariffResult Result(const TariffCase& c, const TariffLane& l) {
  if (l.none) return {0, c.previousRoundedIncome};
  if (l.splitting) return {Store(2 * Ext(l.t)), Store(2 * Ext(l.x))};
  return {l.t, l.x};
}

template <std::size_t N, bool kNoBranch = false, bool kUnroundedUntaxed = false>
void TariffsInLanes(const TariffCase* c, TariffResult* r) {
  TariffLane l[N];
  EachLane<N>([&](std::size_t i) { WorkingIncome<kNoBranch>(c[i], l[i]); });
  // The software type pays for each zone's formula in full: there the branch is cheaper.
  if constexpr (kNoBranch && !ZEBRI_SOFT_EXTENDED) EachLane<N>([&](std::size_t i) { ZoneTaxOfCase(l[i]); });
  else EachLane<N>([&](std::size_t i) { ZoneTax<kNoBranch, kUnroundedUntaxed>(l[i]); });
  EachLane<N>([&](std::size_t i) { r[i] = Result(c[i], l[i]); });
}

}  // namespace

TariffResult IncomeTaxTariff(double taxableIncome, double taxClass, double previousRoundedIncome) {
  const TariffCase c{taxableIncome, taxClass, previousRoundedIncome};
  TariffResult r;
  TariffsInLanes<1>(&c, &r);
  return r;
}

void IncomeTaxTariffs(std::span<const TariffCase> cases, std::span<TariffResult> results) {
  InLaneGroups(std::min(cases.size(), results.size()),
               [&]<std::size_t N>(std::size_t first) { TariffsInLanes<N>(&cases[first], &results[first]); });
}

void IncomeTaxTariffsOfCells(std::span<const TariffCase> cases, std::span<TariffResult> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    TariffsInLanes<N, false, true>(&cases[first], &results[first]);
  });
}

void IncomeTaxTariffsOfCases(std::span<const TariffCase> cases, std::span<TariffResult> results) {
  InLaneGroups(std::min(cases.size(), results.size()), [&]<std::size_t N>(std::size_t first) {
    TariffsInLanes<N, true>(&cases[first], &results[first]);
  });
}

}  // namespace zebri
