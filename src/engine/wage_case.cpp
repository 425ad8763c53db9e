// Readable printing of the engine's records (test failures show every field).
#include "engine/wage_case.h"

#include <ostream>

namespace zebri {
namespace {

// Prints "name=value" pairs with every digit a double carries, so a stray last bit shows.
class FieldPrinter {
 public:
  // 17 significant digits are enough to tell any two different doubles apart. The caller's
  // precision is kept for the destructor to put back.
  explicit FieldPrinter(std::ostream& os) : os_(os), saved_(os.precision(17)) { os_ << '{'; }
  // Runs at the end of the full expression when the printer is a temporary, so the brace follows
  // the last field and the stream has its old precision again before the operator returns.
  ~FieldPrinter() {
    os_ << '}';
    os_.precision(saved_);
  }
  FieldPrinter& operator()(const char* name, double value) {
    separate();
    os_ << name << '=' << value;
    return *this;
  }
  // Spelled out, so the text does not depend on the stream's boolalpha flag. The overload is
  // chosen by the argument's type; an int would match double and bool equally well and not
  // compile.
  FieldPrinter& operator()(const char* name, bool value) {
    separate();
    os_ << name << '=' << (value ? "true" : "false");
    return *this;
  }

 private:
  // Must run before each name: the first call just clears the flag, later ones write the comma, so
  // no comma trails before the closing brace.
  void separate() {
    if (!first_) os_ << ", ";
    first_ = false;
  }
  std::ostream& os_;
  std::streamsize saved_;
  bool first_ = true;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const WageCase& c) {
  // Each call returns the printer, so the fields come out in the order of the chain. A new field
  // of the record has to be added here by hand to show up.
  FieldPrinter{os}("period", c.period)("periodCount", c.periodCount)("tableKind", c.tableKind)(
      "healthFund", c.healthFund)("pensionInsured", c.pensionInsured)(
      "unemploymentInsured", c.unemploymentInsured)("churchTaxLiable", c.churchTaxLiable)(
      "taxClass", c.taxClass)("childAllowances", c.childAllowances)("periodAllowance", c.periodAllowance)(
      "grossWage", c.grossWage)("taxableWage", c.taxableWage)("insurableWage", c.insurableWage)(
      "payoutAdjustment", c.payoutAdjustment)("grossFromNet", c.grossFromNet);
  return os;
}

std::ostream& operator<<(std::ostream& os, const WageResult& r) {
  FieldPrinter{os}("annualTaxWage", r.annualTaxWage)("employeeAllowance", r.employeeAllowance)(
      "specialExpenseAllowance", r.specialExpenseAllowance)("provisionAllowance", r.provisionAllowance)(
      "householdAllowance", r.householdAllowance)("childAllowanceTotal", r.childAllowanceTotal)(
      "classSixDeduction", r.classSixDeduction)("taxableIncome", r.taxableIncome)("annualTax", r.annualTax)(
      "tariffRoundedIncome", r.tariffRoundedIncome)("wageTax", r.wageTax)(
      "churchChildReduction", r.churchChildReduction)("churchTax", r.churchTax)(
      "pensionCeiling", r.pensionCeiling)("healthCeiling", r.healthCeiling)("healthBase", r.healthBase)(
      "pensionBase", r.pensionBase)("unemploymentBase", r.unemploymentBase)(
      "healthContribution", r.healthContribution)("pensionContribution", r.pensionContribution)(
      "unemploymentContribution", r.unemploymentContribution)("chamberBase", r.chamberBase)(
      "chamberLevy", r.chamberLevy)("netWage", r.netWage);
  return os;
}

std::ostream& operator<<(std::ostream& os, const EngineRates& r) {
  // The printed names count from 1, the array from 0: fund1 is fundRates[0] and fund5 is
  // fundRates[4].
  FieldPrinter{os}("fund1", r.fundRates[0])("fund2", r.fundRates[1])("fund3", r.fundRates[2])(
      "fund4", r.fundRates[3])("fund5", r.fundRates[4])("churchTaxRate", r.churchTaxRate)(
      "chamberLevyRate", r.chamberLevyRate)("chamberLevyMinGross", r.chamberLevyMinGross)("chamberLevyMax",
                                                                                          r.chamberLevyMax);
  return os;
}

}  // namespace zebri
