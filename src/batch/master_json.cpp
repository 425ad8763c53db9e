// The master data JSON reader: one object, every key known, each value one an entry screen
// could store.
#include "batch/master_json.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <simdjson.h>

#include "batch/row_fields.h"
#include "masterdata/master_fields.h"
#include "platform/cp437.h"

namespace zebri::batch {

namespace {

// Turns JSON text into a MasterData record, or throws std::runtime_error at the first thing it
// cannot accept. The top-level keys are checked first for unknown names and duplicates, then the
// funds are read in array order, then the fields outside the funds. The kMasterFields table drives
// both steps: its rules decide which keys are known and where each value is stored. The filled
// record must pass FindMasterDataFault before it is returned.
double JsonNumber(simdjson::dom::object obj, const char* key, bool required) {
  simdjson::dom::element value;
  if (obj.at_key(key).get(value)) {
    if (required) throw std::runtime_error(fmt::format("{} is missing", key));
    return 0;
  }
  double number = 0;
  // A key given as null is not an absent key: even for an optional field it throws here instead of
  // giving 0.
  if (!value.is_number() || value.get_double().get(number))
    throw std::runtime_error(fmt::format("{} is not a number", key));
  return number;
}

}  // namespace

MasterData MasterDataFromJson(std::string_view text) {
  // Must outlive root, j and the key views in seen, which all point into its memory.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (const auto e = parser.parse(simdjson::padded_string(text)).get(root))
    throw std::runtime_error(fmt::format("not valid JSON: {}", simdjson::error_message(e)));
  simdjson::dom::object j;
  if (root.get_object().get(j)) throw std::runtime_error("the master data must be one JSON object");
  // The same key may be known at one level and unknown at the other, so the caller says which
  // level it is checking.
  auto isKey = [](std::string_view key, bool ofFund) {
    return std::any_of(kMasterFields.begin(), kMasterFields.end(), [&](const MasterFieldRule& f) {
      return f.key == key && (f.fund != kNoFund) == ofFund;
    });
  };
  std::vector<std::string_view> seen;
  for (const auto [key, value] : j) {
    if (key != "funds" && !isKey(key, false))
      throw std::runtime_error(fmt::format("unknown field \"{}\"", Shown(key)));
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      throw std::runtime_error(fmt::format("{} given twice", key));
    seen.push_back(key);
  }
  MasterData m;
  simdjson::dom::array funds;
  // A missing funds key fails here too; an empty array passes. The size limit keeps i within
  // m.funds below.
  if (j.at_key("funds").get_array().get(funds) || funds.size() > m.funds.size())
    throw std::runtime_error("funds must be an array of at most 5 {name, rate} objects");
  // A field of the table from its object; an optional one that is not given stays 0 or empty.
  auto read = [&m](const MasterFieldRule& f, simdjson::dom::object obj) {
    const std::string key(f.key);
    if (!f.text) {
      NumberOf(m, f) = JsonNumber(obj, key.c_str(), f.requiredInJson);
      return;
    }
    simdjson::dom::element name;
    if (obj.at_key(key).get(name)) return;
    std::string_view value;
    if (name.get_string().get(value))
      throw std::runtime_error(fmt::format("fund {} {} is not a text", f.fund + 1, key));
    TextOf(m, f) = Cp437(value);  // the record keeps the names in the screen's code page
  };
  int i = 0;
  for (const simdjson::dom::element f : funds) {
    simdjson::dom::object fund;
    if (f.get_object().get(fund)) throw std::runtime_error("funds must hold {name, rate} objects");
    for (const auto [key, value] : fund)
      if (!isKey(key, true))
        throw std::runtime_error(fmt::format("fund {}: unknown field \"{}\"", i + 1, Shown(key)));
    // With two funds given, only rules of fund 0 and 1 are read, so a required field of a fund not
    // given is not missed.
    for (const MasterFieldRule& rule : kMasterFields)
      if (rule.fund == i) read(rule, fund);
    ++i;
  }
  for (const MasterFieldRule& rule : kMasterFields)
    if (rule.fund == kNoFund) read(rule, j);
  if (const auto fault = FindMasterDataFault(m)) throw std::runtime_error(DescribeMasterDataFault(*fault));
  return m;
}

}  // namespace zebri::batch
