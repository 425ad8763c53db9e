// The net-to-gross search steps.
#include "engine/net_search.h"

#include <ostream>

#include "engine/arithmetic.h"
#include "engine/constants.h"

namespace zebri {

using namespace constants;

std::ostream& operator<<(std::ostream& os, const NetSearch& s) {
  const auto saved = os.precision(17);
  os << "{targetNet=" << s.targetNet << ", grossStep=" << s.grossStep << ", taxableStep=" << s.taxableStep
     << ", insurableStep=" << s.insurableStep << ", foundGross=" << s.foundGross << ", trials=" << s.trials
     << '}';
  os.precision(saved);
  return os;
}

std::ostream& operator<<(std::ostream& os, SearchOutcome o) {
  switch (o) {
    case SearchOutcome::NextTrial: return os << "NextTrial";
    case SearchOutcome::Found: return os << "Found";
    case SearchOutcome::Unreachable: return os << "Unreachable";
  }
  return os << "SearchOutcome(" << static_cast<int>(o) << ')';
}

void StartNetSearch(WageCase& c, NetSearch& s) {
  s.targetNet = c.grossWage;
  s.foundGross = 0;
  s.trials = 0;
  if (s.targetNet < 0) {
    c.grossWage = c.taxableWage = c.insurableWage = 0;
    s.grossStep = s.taxableStep = s.insurableStep = 0;
    return;
  }
  c.taxableWage = c.grossWage;
  c.insurableWage = c.grossWage;
  const bool class56 = c.taxClass == 5 || c.taxClass == 6;
  for (double* wage : {&c.grossWage, &c.taxableWage, &c.insurableWage}) {
    *wage = Store(kSearchStartFactor * Ext(*wage));
    if (class56) *wage = Store(kSearchStartFactorClass56 * Ext(*wage));
  }
  c.grossWage = Store(Ext(c.grossWage) / 2);
  s.grossStep = Store(Ext(c.grossWage) / 2);
  c.taxableWage = Store(Ext(c.taxableWage) / 2);
  s.taxableStep = Store(Ext(c.taxableWage) / 2);
  c.insurableWage = Store(Ext(c.insurableWage) / 2);
  s.insurableStep = Store(Ext(c.insurableWage) / 2);
}

bool NetWageMatches(double netWage, double targetNet) {
  return IntNoBranch(kSearchMatchPrecision * Ext(netWage)) / kSearchMatchPrecision ==
         IntNoBranch(kSearchMatchPrecision * Ext(targetNet)) / kSearchMatchPrecision;
}

// Below 2^53 thousandths two cuts are equal exactly where their thousandths are: the quotient's
// last place is then far below a thousandth. A thousand times a double is exact in the extended
// format (its significand takes seven bits more), so a net's thousandths cut to cut_ exactly
// where they lie from cut_ to below cut_ + 1.
WantedNet::WantedNet(double targetNet) : cut_(IntNoBranch(kSearchMatchPrecision * Ext(targetNet))) {
  whole_ = Abs(cut_) < Ext(0x1p53);
  next_ = cut_ + Ext(1);
  if (!whole_) cut_ = cut_ / kSearchMatchPrecision;
}

bool WantedNet::matches(double netWage) const {
  const Extended thousandths = kSearchMatchPrecision * Ext(netWage);
  if (whole_) return (cut_ <= thousandths) & (thousandths < next_);
  return IntNoBranch(thousandths) / kSearchMatchPrecision == cut_;
}

namespace {

SearchOutcome End(WageCase& c, NetSearch& s, SearchOutcome outcome) {
  s.foundGross = c.grossWage;
  c.grossWage = s.targetNet;
  return outcome;
}

}  // namespace

SearchOutcome NetSearchStep(WageCase& c, NetSearch& s, double netWage) {
  return NetSearchStep(c, s, netWage, NetWageMatches(netWage, s.targetNet));
}

SearchOutcome NetSearchStep(WageCase& c, NetSearch& s, double netWage, bool matches) {
  ++s.trials;
  if (matches) return End(c, s, SearchOutcome::Found);

  // A trial gross wage that is too high gives too much net: step down, else up. Which of the
  // two is as good as random: taken without a branch, so that a search side by side with
  // others (engine/lanes.h) throws none of their work away.
  static constexpr float kSign[2] = {1, -1};
  const Extended sign = kSign[s.targetNet < netWage];
  const double nextGross = Store(Ext(c.grossWage) + sign * s.grossStep);
  if (nextGross == c.grossWage) return End(c, s, SearchOutcome::Unreachable);

  c.grossWage = nextGross;
  c.taxableWage = Store(Ext(c.taxableWage) + sign * s.taxableStep);
  c.insurableWage = Store(Ext(c.insurableWage) + sign * s.insurableStep);
  s.grossStep = Store(Ext(s.grossStep) / 2);
  s.taxableStep = Store(Ext(s.taxableStep) / 2);
  s.insurableStep = Store(Ext(s.insurableStep) / 2);
  return SearchOutcome::NextTrial;
}

}  // namespace zebri
