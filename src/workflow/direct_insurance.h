// The direct insurance comparison: the wage case just calculated as the baseline, the same case
// again with the wages reduced by a contribution, the window with the tax advantage and the
// effective cost, and the export of that comparison to "Direkt.dat".
#pragma once

#include <string>

#include "engine/insurance_comparison.h"
#include "ui/navigation.h"

namespace zebri {

struct WageScreens;

// The comparison's record for the whole run. Amounts in DM for the period of the wage case.
struct DirectInsurance {
  double contribution = 0;           // kept for the run: the next comparison offers it again
  double contributionInsurable = 0;  // 0: free of social insurance (insurable wage reduced), 1: liable
  // The baseline, taken anew each time the comparison is entered from the result screen.
  ComparisonBaseline baseline;
  InsuranceComparison comparison;  // the last run with the contribution
  // What lay under the window, rows 5 to 19, columns 5 to 73.
  std::string savedChars;
  std::string savedAttrs;
};

// From the result key wait ("V" in gross-to-net mode): takes the baseline, then the comparison.
Target StartDirectInsurance(WageScreens& s);

// The two fields, the run with the contribution, its result on the left half and the
// comparison's key wait; Enter starts it again against the same baseline. Returns
// Target::WageFormRedraw on Esc (left panel cleared); Esc in a field leaves by the editor's Jump.
Target EnterContribution(WageScreens& s);

// The window with the comparison, until a key other than S closes it; the screen under it is
// restored exactly.
void ShowSavingsWindow(WageScreens& s);

// Writes the eight values of the comparison to "Direkt.dat", replacing the file.
void ExportComparison(WageScreens& s);

// The bytes of "Direkt.dat" for the comparison as it stands: eight masked amounts, CR LF each.
std::string ComparisonFileText(const WageScreens& s);

}  // namespace zebri
