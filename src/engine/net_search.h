// Net-to-gross search: bisection with halving steps over trial gross wages until the trial's
// net wage matches the wanted one to a tenth of a pfennig. Driven one trial at a time, because
// the result screen shows every trial before the next step.
#pragma once

#include <iosfwd>

#include "engine/arithmetic.h"
#include "engine/wage_case.h"

namespace zebri {

struct NetSearch {
  double targetNet = 0;  // the wanted net wage
  double grossStep = 0;  // current steps of the three trial wages (always equal)
  double taxableStep = 0;
  double insurableStep = 0;
  double foundGross = 0;  // gross wage of the last trial once the search has ended
  int trials = 0;         // trials judged so far

  friend bool operator==(const NetSearch&, const NetSearch&) = default;
};

std::ostream& operator<<(std::ostream& os, const NetSearch& s);

enum class SearchOutcome {
  NextTrial,    // the case holds the next trial wages: compute them and step again
  Found,        // foundGross yields the wanted net wage
  Unreachable,  // no trial gross wage can yield it; foundGross is the last trial
};

std::ostream& operator<<(std::ostream& os, SearchOutcome o);

// Takes the wanted net wage from wageCase.grossWage and puts the first trial into the three
// wages: 1.5 times the wanted net (6 times for classes V and VI). A negative wanted net wage is
// paid by no gross wage: the only trial is then a gross wage of 0.
void StartNetSearch(WageCase& wageCase, NetSearch& search);

// Whether netWage matches targetNet to a tenth of a pfennig (both cut, in extended precision).
bool NetWageMatches(double netWage, double targetNet);

// NetWageMatches for the many trials of one search, the wanted net wage's side worked out once.
class WantedNet {
 public:
  explicit WantedNet(double targetNet = 0);
  bool matches(double netWage) const;

 private:
  Extended cut_;   // the wanted net cut to thousandths, or only its thousandths where whole_
  Extended next_;  // where whole_: the thousandths of the next cut
  bool whole_ = false;
};

// Judges the trial just computed (its net wage) and either moves the three wages on by their
// steps or ends the search. Once it ends, grossWage holds the wanted net wage again. The search
// is unreachable when the step can no longer change the trial gross wage.
SearchOutcome NetSearchStep(WageCase& wageCase, NetSearch& search, double netWage);

// NetSearchStep of a trial whose match with the wanted net wage the caller has judged.
SearchOutcome NetSearchStep(WageCase& wageCase, NetSearch& search, double netWage, bool matches);

}  // namespace zebri
