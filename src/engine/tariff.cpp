// The income tax tariff. Zones are chosen by the unrounded working income, the formulas use the
// rounded one; since the zone bounds are multiples of 54 both agree on the tariff of the step.
#include "engine/tariff.h"

#include <array>
#include <cstddef>
#include <ostream>

#include "engine/arithmetic.h"
#include "engine/constants.h"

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
double Zone3Tax(double x) {
  const double y = Store((Ext(x) - kTariffZone3Base) / kTariffZone3Scale);
  const double a = Store(Int((Ext(y) * kTariffZone3Factor) * kTariffZone3Cut) / kTariffZone3Cut);
  const double t = Store(Ext(y) * (Ext(a) + kTariffZone3Addend) + kTariffZone3Offset);
  return Store(Int(t));
}

// Zone3Tax of the rounded incomes of that zone, 54 k for k from kFirst to kLast, made once: a
// table run asks for millions of them, and the zone holds about two thousand.
constexpr int kZone3First = static_cast<int>(kTariffZone3Base / kTariffRoundingStep);
constexpr int kZone3Last = static_cast<int>(kTariffZone4Start / kTariffRoundingStep) - 1;

double Zone3TaxOfStep(Extended k) {
  static const std::array<double, kZone3Last - kZone3First + 1> taxes = [] {
    std::array<double, kZone3Last - kZone3First + 1> t{};
    for (int i = kZone3First; i <= kZone3Last; ++i)
      t[static_cast<std::size_t>(i - kZone3First)] = Zone3Tax(Store(kTariffRoundingStep * Ext(i)));
    return t;
  }();
  if (k >= kZone3First && k <= kZone3Last) return taxes[static_cast<std::size_t>(k - kZone3First)];
  return Zone3Tax(Store(kTariffRoundingStep * k));
}

}  // namespace

TariffResult IncomeTaxTariff(double taxableIncome, double taxClass, double previousRoundedIncome) {
  if (taxClass == 0) return {0, previousRoundedIncome};

  const bool splitting = taxClass == 3 || taxClass == 5 || taxClass == 6;
  const bool unrounded = taxClass == 5 || taxClass == 6;

  const double v = splitting ? Store(Ext(taxableIncome) / 2) : taxableIncome;
  const Extended step = unrounded ? 0 : Int(Ext(v) / kTariffRoundingStep);
  const double x = unrounded ? v : Store(kTariffRoundingStep * step);

  double t = 0;
  if (v <= kTariffZone1End) {
    t = 0;
  } else if (v <= kTariffZone2End) {
    t = Store(Int(Ext(kTariffZone2Rate) * x) - kTariffZone2Offset);
    if (t < 0) t = 0;
  } else if (v < kTariffZone4Start) {
    t = unrounded ? Zone3Tax(x) : Zone3TaxOfStep(step);
  } else {
    t = Store(Int(Ext(kTariffZone4Rate) * x) - kTariffZone4Offset);
  }

  if (splitting) return {Store(2 * Ext(t)), Store(2 * Ext(x))};
  return {t, x};
}

}  // namespace zebri
