// The income tax tariff. Zones are chosen by the unrounded working income, the formulas use the
// rounded one; since the zone bounds are multiples of 54 both agree on the tariff of the step.
#include "engine/tariff.h"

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

TariffResult IncomeTaxTariff(double taxableIncome, double taxClass, double previousRoundedIncome) {
  if (taxClass == 0) return {0, previousRoundedIncome};

  const bool splitting = taxClass == 3 || taxClass == 5 || taxClass == 6;
  const bool unrounded = taxClass == 5 || taxClass == 6;

  const double v = splitting ? Store(Ext(taxableIncome) / 2) : taxableIncome;
  const double x = unrounded ? v : Store(kTariffRoundingStep * Int(Ext(v) / kTariffRoundingStep));

  double t = 0;
  if (v <= kTariffZone1End) {
    t = 0;
  } else if (v <= kTariffZone2End) {
    t = Store(Int(Ext(kTariffZone2Rate) * x) - kTariffZone2Offset);
    if (t < 0) t = 0;
  } else if (v < kTariffZone4Start) {
    const double y = Store((Ext(x) - kTariffZone3Base) / kTariffZone3Scale);
    const double a = Store(Int((Ext(y) * kTariffZone3Factor) * kTariffZone3Cut) / kTariffZone3Cut);
    t = Store(Ext(y) * (Ext(a) + kTariffZone3Addend) + kTariffZone3Offset);
    t = Store(Int(t));
  } else {
    t = Store(Int(Ext(kTariffZone4Rate) * x) - kTariffZone4Offset);
  }

  if (splitting) return {Store(2 * Ext(t)), Store(2 * Ext(x))};
  return {t, x};
}

}  // namespace zebri
