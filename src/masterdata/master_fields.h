// The master data fields as the entry screens take them: name, where the value lives, field
// width, integer places, display mask, the values accepted and the engine's copy. Stamm.dat's
// reader and writer, the value rule, lohn93's JSON reader, the entry screens and the rates the
// engine reads all come from this one table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/accepted_values.h"
#include "engine/wage_case.h"
#include "masterdata/master_data.h"

namespace zebri {

inline constexpr int kNoFund = -1;

struct MasterFieldRule {
  std::string_view key;        // the member's name; fund fields "name" and "rate" of funds[fund]
  int fund;                    // index into MasterData::funds, or kNoFund
  double MasterData::*number;  // the numbers outside the funds; null for fund fields
  bool text;                   // a fund name
  int width;                   // cells of the entry field; a text holds at most this many characters
  int maxIntegerPlaces;        // numbers: places before the point, a minus sign counting as one
  const char* mask;            // numbers: how the entry screen shows the value
  // What the entry screen takes. Stamm.dat and lohn93's JSON take any value of the field's
  // places: it is used unchanged.
  AcceptedValues accepted;
  bool requiredInJson;  // lohn93's --master-json must give it
  // Where the engine reads a number outside the funds; null: it does not. Every fund rate is
  // read, as EngineRates::fundRates[fund].
  double EngineRates::*engineRate;
};

namespace master_fields_detail {

constexpr MasterFieldRule FundName(int fund) {
  return {"name", fund, nullptr, true, 9, 0, nullptr, kAnyValue, false, nullptr};
}
constexpr MasterFieldRule FundRate(int fund) {
  return {"rate", fund, nullptr, false, 6, 2, "###.##", kAnyValue, true, nullptr};
}
constexpr MasterFieldRule Rate(std::string_view key, double MasterData::*m, bool required,
                               double EngineRates::*e) {
  return {key, kNoFund, m, false, 6, 2, "###.##", kAnyValue, required, e};
}
constexpr MasterFieldRule Amount(std::string_view key, double MasterData::*m, double EngineRates::*e) {
  return {key, kNoFund, m, false, 9, 5, "######.##", kAnyValue, true, e};
}
constexpr MasterFieldRule Choice(std::string_view key, double MasterData::*m, double highest) {
  return {key, kNoFund, m, false, 2, 1, "#", {1, highest, 1}, false, nullptr};
}

}  // namespace master_fields_detail

// In the order of Stamm.dat and of the entry screens.
inline constexpr std::array<MasterFieldRule, 17> kMasterFields = [] {
  using namespace master_fields_detail;
  return std::array<MasterFieldRule, 17>{
      FundName(0),
      FundRate(0),
      FundName(1),
      FundRate(1),
      FundName(2),
      FundRate(2),
      FundName(3),
      FundRate(3),
      FundName(4),
      FundRate(4),
      Rate("churchTaxRate", &MasterData::churchTaxRate, true, &EngineRates::churchTaxRate),
      Rate("flatChurchTaxRate", &MasterData::flatChurchTaxRate, false, nullptr),
      Rate("chamberLevyRate", &MasterData::chamberLevyRate, true, &EngineRates::chamberLevyRate),
      Amount("chamberLevyMinGross", &MasterData::chamberLevyMinGross, &EngineRates::chamberLevyMinGross),
      Amount("chamberLevyMax", &MasterData::chamberLevyMax, &EngineRates::chamberLevyMax),
      Choice("printerType", &MasterData::printerType, 3),
      Choice("monitorType", &MasterData::monitorType, 2),
  };
}();

// The field's name in messages: "fund 2 rate" (funds numbered 1 to 5 as on the entry screen),
// "churchTaxRate".
inline std::string MasterFieldName(const MasterFieldRule& f) {
  if (f.fund == kNoFund) return std::string(f.key);
  return "fund " + std::to_string(f.fund + 1) + " " + std::string(f.key);
}

inline double& NumberOf(MasterData& m, const MasterFieldRule& f) {
  return f.number ? m.*f.number : m.funds[static_cast<std::size_t>(f.fund)].rate;
}
inline double NumberOf(const MasterData& m, const MasterFieldRule& f) {
  return f.number ? m.*f.number : m.funds[static_cast<std::size_t>(f.fund)].rate;
}
inline std::string& TextOf(MasterData& m, const MasterFieldRule& f) {
  return m.funds[static_cast<std::size_t>(f.fund)].name;
}
inline const std::string& TextOf(const MasterData& m, const MasterFieldRule& f) {
  return m.funds[static_cast<std::size_t>(f.fund)].name;
}

}  // namespace zebri
