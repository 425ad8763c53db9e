// The master data JSON reader: one object, every key known, each value one an entry screen
// could store.
#include "batch/master_json.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <simdjson.h>

#include "batch/row_fields.h"

namespace zebri::batch {

namespace {

double JsonNumber(simdjson::dom::object obj, const char* key, bool required) {
  simdjson::dom::element value;
  if (obj.at_key(key).get(value)) {
    if (required) throw std::runtime_error(fmt::format("{} is missing", key));
    return 0;
  }
  double number = 0;
  if (!value.is_number() || value.get_double().get(number))
    throw std::runtime_error(fmt::format("{} is not a number", key));
  return number;
}

}  // namespace

MasterData MasterDataFromJson(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (const auto e = parser.parse(simdjson::padded_string(text)).get(root))
    throw std::runtime_error(fmt::format("not valid JSON: {}", simdjson::error_message(e)));
  simdjson::dom::object j;
  if (root.get_object().get(j)) throw std::runtime_error("the master data must be one JSON object");
  static constexpr std::string_view kKeys[] = {"funds",           "churchTaxRate",       "flatChurchTaxRate",
                                               "chamberLevyRate", "chamberLevyMinGross", "chamberLevyMax",
                                               "printerType",     "monitorType"};
  std::vector<std::string_view> seen;
  for (const auto [key, value] : j) {
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
      throw std::runtime_error(fmt::format("unknown field \"{}\"", Shown(key)));
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      throw std::runtime_error(fmt::format("{} given twice", key));
    seen.push_back(key);
  }
  MasterData m;
  simdjson::dom::array funds;
  if (j.at_key("funds").get_array().get(funds) || funds.size() > m.funds.size())
    throw std::runtime_error("funds must be an array of at most 5 {name, rate} objects");
  std::size_t i = 0;
  for (const simdjson::dom::element f : funds) {
    simdjson::dom::object fund;
    if (f.get_object().get(fund)) throw std::runtime_error("funds must hold {name, rate} objects");
    for (const auto [key, value] : fund)
      if (key != "name" && key != "rate")
        throw std::runtime_error(fmt::format("funds[{}]: unknown field \"{}\"", i, Shown(key)));
    simdjson::dom::element name;
    if (!fund.at_key("name").get(name)) {
      std::string_view text;
      if (name.get_string().get(text))
        throw std::runtime_error(fmt::format("funds[{}]: name is not a text", i));
      m.funds[i].name = std::string(text);
    }
    m.funds[i].rate = JsonNumber(fund, "rate", true);
    ++i;
  }
  m.churchTaxRate = JsonNumber(j, "churchTaxRate", true);
  m.flatChurchTaxRate = JsonNumber(j, "flatChurchTaxRate", false);
  m.chamberLevyRate = JsonNumber(j, "chamberLevyRate", true);
  m.chamberLevyMinGross = JsonNumber(j, "chamberLevyMinGross", true);
  m.chamberLevyMax = JsonNumber(j, "chamberLevyMax", true);
  m.printerType = JsonNumber(j, "printerType", false);
  m.monitorType = JsonNumber(j, "monitorType", false);
  if (const auto fault = FindMasterDataFault(m)) throw std::runtime_error(DescribeMasterDataFault(*fault));
  return m;
}

}  // namespace zebri::batch
