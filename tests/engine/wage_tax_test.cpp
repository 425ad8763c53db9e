#include "engine/wage_tax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/arithmetic.h"
#include "engine/constants.h"

#include "fixtures.h"

namespace zebri {
namespace {

using test::MonthCase;
using test::Period;
using test::Pf;

WageCase Special(WageCase c) {
  c.tableKind = kTableSpecial;
  return c;
}

WageCase WithAllowance(WageCase c, double allowance) {
  c.periodAllowance = allowance;
  return c;
}

struct WageTaxRow {
  const char* name;
  WageCase input;
  double annualTaxWage, employee, specialExpense, provision, household, children, classSix;
  double taxableIncome, annualTax, wageTax;
};

const WageTaxRow kWageTaxTable[] = {
    {"I 3000", MonthCase(1, 3000),  //
     36019.99, 2000, 108, 4104, 0, 0, 0, 29807.99, 5298, 441.50},
    {"I 3000 allowance 500", WithAllowance(MonthCase(1, 3000), 500),  //
     30025.99, 2000, 108, 4590, 0, 0, 0, 23327.99, 3704, 308.66},
    {"I 3000 special table", Special(MonthCase(1, 3000)),  //
     36019.99, 2000, 108, 1998, 0, 0, 0, 31913.99, 5844, 487.00},
    {"II 1 child 3000", MonthCase(2, 3000, 1),  //
     36019.99, 2000, 108, 4104, 5616, 4104, 0, 20087.99, 2955, 246.25},
    {"III 2 children 4000", MonthCase(3, 4000, 2),  //
     48007.99, 2000, 216, 8640, 0, 8208, 0, 28943.99, 3466, 288.83},
    {"IV 1 child 3000", MonthCase(4, 3000, 1),  //
     36019.99, 2000, 108, 4104, 0, 2052, 0, 27755.99, 4780, 398.33},
    {"V 2000, difference wins", MonthCase(5, 2000),  //
     24031.99, 2000, 0, 0, 0, 0, 0, 22031.99, 5102, 425.16},
    {"VI 2000", MonthCase(6, 2000),  //
     24031.99, 0, 0, 0, 0, 0, 2, 24029.99, 5714, 476.16},
    {"V 600, minimum wins", MonthCase(5, 600),  //
     7237.99, 2000, 0, 0, 0, 0, 0, 5237.99, 984, 82.00},
    {"V 8000, above the limit", MonthCase(5, 8000),  //
     96013.99, 2000, 0, 0, 0, 0, 0, 94013.99, 38861, 3238.41},
    {"class 0 3000", MonthCase(0, 3000),  //
     36019.99, 2000, 108, 4104, 0, 0, 0, 29807.99, 0, 0},
    {"V 2000, children count nothing", MonthCase(5, 2000, 2),  //
     24031.99, 2000, 0, 0, 0, 0, 0, 22031.99, 5102, 425.16},
    {"day 5 x 100", Period(MonthCase(1, 500), kPeriodDay, 5),  //
     36019.99, 2000, 108, 4104, 0, 0, 0, 29807.99, 5298, 73.55},
    {"week 2 x 700", Period(MonthCase(1, 1400), kPeriodWeek, 2),  //
     36019.99, 2000, 108, 4104, 0, 0, 0, 29807.99, 5298, 206.02},
    {"year 36000", Period(MonthCase(1, 36000), kPeriodYear, 0),  //
     36019.99, 2000, 108, 4104, 0, 0, 0, 29807.99, 5298, 5298},
};

TEST(ComputeWageTax, KnownAmounts) {
  for (const WageTaxRow& row : kWageTaxTable) {
    SCOPED_TRACE(row.name);
    WageResult r;
    computeWageTax(row.input, r);
    EXPECT_EQ(Pf(r.annualTaxWage), Pf(row.annualTaxWage));
    EXPECT_EQ(r.employeeAllowance, row.employee);
    EXPECT_EQ(r.specialExpenseAllowance, row.specialExpense);
    EXPECT_EQ(r.provisionAllowance, row.provision);
    EXPECT_EQ(r.householdAllowance, row.household);
    EXPECT_EQ(r.childAllowanceTotal, row.children);
    EXPECT_EQ(r.classSixDeduction, row.classSix);
    EXPECT_EQ(Pf(r.taxableIncome), Pf(row.taxableIncome));
    EXPECT_EQ(r.annualTax, row.annualTax);
    EXPECT_EQ(Pf(r.wageTax), Pf(row.wageTax));
  }
}

// The last pfennig of each step stays in it, the next pfennig starts the next one.
struct StepEndRow {
  double period, taxableWage, annualTaxWage;
};

const StepEndRow kStepEnds[] = {
    {kPeriodMonth, 0, 1.99},       {kPeriodMonth, 4.65, 55.99}, {kPeriodMonth, 4.66, 109.99},
    {kPeriodDay, 0.14, 55.99},     {kPeriodDay, 0.15, 109.99},  {kPeriodWeek, 1.07, 55.99},
    {kPeriodWeek, 1.08, 109.99},   {kPeriodYear, 55.99, 55.99}, {kPeriodYear, 56, 109.99},
    {kPeriodYear, -52.01, -52.01}, {kPeriodYear, -52, 1.99},
};

// The month's tax is the twelfth of the yearly tax, stored, cut to pfennigs: the same for every
// whole yearly tax up to a month table's end and beyond, for negative ones, at the 2^40 bound,
// and for values no yearly tax takes.
TEST(ComputeWageTax, MonthTaxIsTheTwelfthCutToPfennigs) {
  const auto formula = [](double annualTax) {
    const double twelfth = Store(Ext(annualTax) / constants::kMonthsPerYear);
    return Store(Int(100 * Ext(twelfth)) / 100);
  };
  const auto same = [](double a, double b) {
    return a == b ? std::signbit(a) == std::signbit(b) : a != a && b != b;
  };
  for (double a = -100000; a <= 12000000; ++a) {
    if (!same(MonthWageTax(a), formula(a))) FAIL() << a;
  }
  std::mt19937_64 random(1993);  // whole yearly taxes of every size up to the bound
  for (int i = 0; i < 1000000; ++i) {
    const double a = std::ldexp(static_cast<double>(random() >> 24), static_cast<int>(random() % 41) - 40);
    const double whole = std::floor(i % 2 ? a : -a);
    if (!same(MonthWageTax(whole), formula(whole))) FAIL() << whole;
  }
  for (double a : {0x1p40 - 2, 0x1p40 - 1, 0x1p40, 0x1p40 + 1, -0x1p40 + 1, -0x1p40, 0x1p52, 0x1p60, 1e300,
                   -0.0, 0.5, 1234.5678, -7.25, 3e-310, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_TRUE(same(MonthWageTax(a), formula(a))) << a;
}

TEST(ComputeWageTax, TableStepEnds) {
  for (const StepEndRow& row : kStepEnds) {
    SCOPED_TRACE(testing::Message() << "period " << row.period << ", " << row.taxableWage);
    WageResult r;
    computeWageTax(Period(MonthCase(1, row.taxableWage), row.period, 1), r);
    EXPECT_EQ(Pf(r.annualTaxWage), Pf(row.annualTaxWage));
  }
}

// The table printout takes 4.65 + 4.5 j (month), 0.14 + 0.15 j (day), 1.07 + 1.05 j (week) and
// 55.99 + 54 j (year) as the last amount of step j; this holds up to 9 000 000 DM.
TEST(ComputeWageTax, RowBoundsAreTheLastPfennigOfTheirStep) {
  const struct {
    double period, offset, width;
  } tables[] = {{kPeriodMonth, 4.65, 4.5},
                {kPeriodDay, 0.14, 0.15},
                {kPeriodWeek, 1.07, 1.05},
                {kPeriodYear, 55.99, 54}};
  for (const auto& table : tables) {
    for (long j = 0; j * table.width < 9000000; j += 997) {
      SCOPED_TRACE(testing::Message() << "period " << table.period << ", step " << j);
      const long double bound = table.offset + static_cast<long double>(table.width) * j;
      WageResult r;
      computeWageTax(Period(MonthCase(1, static_cast<double>(bound)), table.period, 1), r);
      EXPECT_EQ(r.annualTaxWage, static_cast<double>(55.99 + 54.0L * j));
      computeWageTax(Period(MonthCase(1, static_cast<double>(bound + 0.01)), table.period, 1), r);
      EXPECT_EQ(r.annualTaxWage, static_cast<double>(55.99 + 54.0L * (j + 1)));
    }
  }
}

TEST(ComputeWageTax, ZeroWageIsRaisedToTheFirstStepEndAndPaysNoTax) {
  WageResult r;
  computeWageTax(MonthCase(1, 0), r);
  EXPECT_EQ(Pf(r.annualTaxWage), 199);
  EXPECT_EQ(r.taxableIncome, 0);
  EXPECT_EQ(r.wageTax, 0);
}

// A day or week case without a count cannot be annualised: the yearly wage keeps its previous
// value and everything after it is computed from that, without a NaN anywhere.
TEST(ComputeWageTax, ZeroPeriodCountKeepsThePreviousYearlyWage) {
  for (double period : {kPeriodDay, kPeriodWeek}) {
    SCOPED_TRACE(period);
    WageResult r;
    r.annualTaxWage = 36000.12;
    computeWageTax(Period(MonthCase(1, 3000), period, 0), r);
    EXPECT_EQ(Pf(r.annualTaxWage), 3601999);
    EXPECT_EQ(r.annualTax, 5298);
    EXPECT_EQ(r.wageTax, 0);  // zero days of tax
  }
}

TEST(ComputeWageTax, UnknownPeriodGivesNoWageTax) {
  WageResult r;
  r.annualTaxWage = 36019.99;
  computeWageTax(Period(MonthCase(1, 3000), 0, 1), r);
  EXPECT_EQ(Pf(r.annualTaxWage), 3601999);
  EXPECT_EQ(r.annualTax, 5298);
  EXPECT_EQ(r.wageTax, 0);
}

// A table computes the shared part of a row once for all its cells. Every cell of a shared row
// (every class, 0 to 3 child allowances) equals the same cell computed on its own, in every
// field, over whole tables of each period and kind from below zero past the top tariff zone;
// also with an allowance and a count of several days or weeks.
TEST(ComputeWageTax, CellsOfASharedRowAreThoseOfSingleCellRuns) {
  struct Table {
    double period, stepOffset, stepWidth;
  };
  const Table tables[] = {{kPeriodMonth, 4.65, 4.5},
                          {kPeriodDay, 0.14, 0.15},
                          {kPeriodWeek, 1.07, 1.05},
                          {kPeriodYear, 55.99, 54}};
  struct Variant {
    double allowance, count;
    int rows;
  };
  const Variant variants[] = {{0, 1, 3000}, {25.5, 3, 300}};
  long cells = 0;
  for (const Table& t : tables) {
    for (double kind : {kTableGeneral, kTableSpecial}) {
      for (const Variant& v : variants) {
        SCOPED_TRACE(::testing::Message()
                     << "period " << t.period << ", kind " << kind << ", allowance " << v.allowance);
        WageCase c = Period(MonthCase(1, 0), t.period, v.count);
        c.tableKind = kind;
        c.periodAllowance = v.allowance;
        WageResult shared;
        double amount = t.stepOffset - 20 * t.stepWidth;
        for (int row = 0; row < v.rows; ++row, amount = static_cast<double>(amount + t.stepWidth * 1.0L)) {
          c.taxableWage = amount;
          const TableRowShare share = computeTableRowShare(c, shared.annualTaxWage);
          for (double taxClass = 0; taxClass <= 6; ++taxClass) {
            for (double children = 0; children <= 3; children += 0.5) {
              c.taxClass = taxClass;
              c.childAllowances = children;
              WageResult single = shared;  // what a cell keeps comes from the one before
              computeWageTax(c, single);
              computeWageTaxOfCell(c, share, shared);
              ++cells;
              if (shared != single) {
                ADD_FAILURE() << "wage " << amount << ", class " << taxClass << ", children " << children
                              << "\nshared: " << shared << "\nsingle: " << single;
                return;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(cells, 8L * (3000 + 300) * 49);
}

}  // namespace
}  // namespace zebri
