// The numeric wage case fields as the input form takes them: name, member, field width, integer
// places and the values accepted. The form and lohn93 both read this one table.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/accepted_values.h"
#include "engine/wage_case.h"

namespace zebri {

// The highest taxable wage, insurable wage and payout adjustment taken.
inline constexpr double kWageCap = 20000000;

inline constexpr AcceptedValues kUpToCap{-std::numeric_limits<double>::infinity(), kWageCap, 0};

// The fields in the order of the input form.
enum class CaseField {
  Period,
  PeriodCount,
  TableKind,
  HealthFund,
  PensionInsured,
  UnemploymentInsured,
  ChurchTaxLiable,
  TaxClass,
  ChildAllowances,
  PeriodAllowance,
  GrossWage,
  TaxableWage,
  InsurableWage,
  PayoutAdjustment,
};

struct CaseFieldRule {
  CaseField field;
  std::string_view name;  // the WageCase member's name, also the batch column
  double WageCase::*member;
  int width;             // cells of the form's field
  int maxIntegerPlaces;  // places before the point, a minus sign counting as one
  AcceptedValues accepted;
  // lohn93 only: a stricter rule where the form takes more. The form's day or week count takes
  // any value that fits; a batch row must give a whole count.
  std::optional<AcceptedValues> batchOnly;

  constexpr const AcceptedValues& batchRule() const { return batchOnly ? *batchOnly : accepted; }
};

inline constexpr AcceptedValues kWholeCount{0, 99, 1};

// clang-format off
inline constexpr std::array<CaseFieldRule, 14> kCaseFields = {{
    {CaseField::Period,              "period",              &WageCase::period,              2,  1, {0, 4, 1},    {}},
    {CaseField::PeriodCount,         "periodCount",         &WageCase::periodCount,         3,  2, kAnyValue,    kWholeCount},
    {CaseField::TableKind,           "tableKind",           &WageCase::tableKind,           2,  1, {1, 2, 1},    {}},
    {CaseField::HealthFund,          "healthFund",          &WageCase::healthFund,          2,  1, {0, 5, 1},    {}},
    {CaseField::PensionInsured,      "pensionInsured",      &WageCase::pensionInsured,      2,  1, {0, 1, 1},    {}},
    {CaseField::UnemploymentInsured, "unemploymentInsured", &WageCase::unemploymentInsured, 2,  1, {0, 1, 1},    {}},
    {CaseField::ChurchTaxLiable,     "churchTaxLiable",     &WageCase::churchTaxLiable,     2,  1, {0, 1, 1},    {}},
    {CaseField::TaxClass,            "taxClass",            &WageCase::taxClass,            2,  1, {0, 6, 1},    {}},
    {CaseField::ChildAllowances,     "childAllowances",     &WageCase::childAllowances,     5,  2, {0, 12, 0.5}, {}},
    {CaseField::PeriodAllowance,     "periodAllowance",     &WageCase::periodAllowance,     11, 7, kAnyValue,    {}},
    {CaseField::GrossWage,           "grossWage",           &WageCase::grossWage,           11, 7, kAnyValue,    {}},
    {CaseField::TaxableWage,         "taxableWage",         &WageCase::taxableWage,         11, 7, kUpToCap,     {}},
    {CaseField::InsurableWage,       "insurableWage",       &WageCase::insurableWage,       11, 7, kUpToCap,     {}},
    {CaseField::PayoutAdjustment,    "payoutAdjustment",    &WageCase::payoutAdjustment,    11, 7, kUpToCap,     {}},
}};
// clang-format on

constexpr std::size_t IndexOf(CaseField f) { return static_cast<std::size_t>(f); }
constexpr const CaseFieldRule& RuleOf(CaseField f) { return kCaseFields[IndexOf(f)]; }

constexpr bool InFieldOrder() {
  for (std::size_t i = 0; i < kCaseFields.size(); ++i)
    if (IndexOf(kCaseFields[i].field) != i) return false;
  return true;
}
static_assert(InFieldOrder(), "kCaseFields is indexed by CaseField");

}  // namespace zebri
