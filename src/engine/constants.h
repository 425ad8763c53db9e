// The figures of the 1993 payroll rules, in one table. Decimal figures are 8-byte values and are
// widened to the extended format where a formula reads them; whole numbers are exact either way.
#pragma once

namespace zebri::constants {

// Income tax tariff (DM per year).
inline constexpr double kTariffRoundingStep = 54;  // income rounded down to multiples of 54
inline constexpr double kTariffZone1End = 5616;    // tax-free up to here
inline constexpr double kTariffZone2End = 8153;    // last income of the proportional zone
inline constexpr double kTariffZone2Rate = 0.19;
inline constexpr double kTariffZone2Offset = 1067;
inline constexpr double kTariffZone3Base = 8100;
inline constexpr double kTariffZone3Scale = 10000;
inline constexpr double kTariffZone3Factor = 151.94;
inline constexpr double kTariffZone3Cut = 1000;  // 151.94 y is cut to three decimals
inline constexpr double kTariffZone3Addend = 1900;
inline constexpr double kTariffZone3Offset = 472;
inline constexpr double kTariffZone4Start = 120042;  // first income of the top zone
inline constexpr double kTariffZone4Rate = 0.53;
inline constexpr double kTariffZone4Offset = 22842;

// Yearly wage for tax and its table step.
inline constexpr double kPfennigPerPeriodUnit = 0.01;
inline constexpr double kMonthsPerYear = 12;
inline constexpr double kDaysPerYear = 360;
inline constexpr double kDaysPerWeek = 7;
inline constexpr double kTableStepStart = 55.99;
inline constexpr double kTableStepWidth = 54;
inline constexpr double kStepIndexPrecision = 100000;  // step index cut to five decimals

// Lump sums and allowances (DM per year); "Class3" figures apply to tax class III.
inline constexpr double kEmployeeAllowance = 2000;
inline constexpr double kSpecialExpenseAllowance = 108;
inline constexpr double kSpecialExpenseAllowanceClass3 = 216;
inline constexpr double kAdvanceDeduction = 6000;
inline constexpr double kAdvanceDeductionClass3 = 12000;
inline constexpr double kAdvanceReductionRate = 0.16;
inline constexpr double kProvisionRate = 0.18;
inline constexpr double kBasicMaximum = 2610;
inline constexpr double kBasicMaximumClass3 = 5220;
inline constexpr double kHalfRestAddend = 0.991;
inline constexpr double kHalfRestCap = 1305;
inline constexpr double kHalfRestCapClass3 = 2610;
inline constexpr double kReducedProvisionRate = 0.09;
inline constexpr double kReducedProvisionCap = 1000;
inline constexpr double kReducedProvisionCapClass3 = 2000;
inline constexpr double kHouseholdAllowance = 5616;
inline constexpr double kChildAllowance = 4104;
inline constexpr double kChildAllowanceClass4 = 2052;
inline constexpr double kClassSixDeduction = 2;

// Tax classes V and VI.
inline constexpr double kClass56Limit = 60048;
inline constexpr double kClass56TopRate = 0.53;
inline constexpr double kClass56UpperFactor = 2.5;
inline constexpr double kClass56LowerFactor = 1.5;
inline constexpr double kClass56MinimumRate = 0.19;

// Wage tax of the period.
inline constexpr double kDailyFactor = 0.0027777778;  // 1/360 cut to ten places, so not exact

// Church tax: child reduction per child allowance (class IV half of it, V and VI none).
inline constexpr double kChurchChildReductionMonth = 25;
inline constexpr double kChurchChildReductionDay = 0.83;
inline constexpr double kChurchChildReductionWeek = 5.83;
inline constexpr double kChurchChildReductionYear = 300;

// Contribution ceilings: pension and unemployment insurance, health insurance.
inline constexpr double kPensionCeilingMonth = 7200;
inline constexpr double kPensionCeilingDay = 240;
inline constexpr double kPensionCeilingWeek = 1680;
inline constexpr double kPensionCeilingYear = 86400;
inline constexpr double kHealthCeilingMonth = 5400;
inline constexpr double kHealthCeilingDay = 180;
inline constexpr double kHealthCeilingWeek = 1260;
inline constexpr double kHealthCeilingYear = 64800;

// Employee shares and the factors of the percentage formulas.
inline constexpr double kHealthShareDivisor = 2;        // the employee pays half the fund's rate
inline constexpr double kPensionRate = 0.0885;          // 8.85 %
inline constexpr double kUnemploymentRate = 0.0315;     // 3.15 %
inline constexpr double kPercentFactor = 0.0100000001;  // church tax, health, chamber levy
inline constexpr double kContributionRoundingAddend = 0.005;
inline constexpr double kChamberPfennigFactor = 0.010000000001;

// Net-to-gross search.
inline constexpr double kSearchStartFactor = 3;         // first trial 3/2 of the wanted net
inline constexpr double kSearchStartFactorClass56 = 4;  // and four times that for V and VI
inline constexpr double kSearchMatchPrecision = 1000;   // nets match to a tenth of a pfennig

}  // namespace zebri::constants
