// Stamm.dat: a tolerant item reader, the exact two-line writer, and the printer codes.
#include "masterdata/master_data.h"

#include <cmath>
#include <utility>

#include "platform/files.h"
#include "platform/run_error.h"
#include "text/number_text.h"

namespace zebri {
namespace {

constexpr char kEndOfFile = 26;
constexpr char kEsc = 27;
constexpr char kNameBlank = static_cast<char>(255);
const char* const kFileName = "Stamm.dat";

// Reads the file's items one after the other, whatever line they stand on.
class ItemReader {
 public:
  explicit ItemReader(std::string_view bytes) : data_(bytes.substr(0, bytes.find(kEndOfFile))) {}

  std::string text() {
    beginItem();
    std::size_t end;
    if (data_[pos_] == '"') {
      ++pos_;  // a quoted text runs to the next quote, commas and line ends included
      end = data_.find('"', pos_);
    } else {
      end = data_.find_first_of(",\r\n", pos_);  // blanks included
    }
    return std::string(take(end));
  }

  double number() {
    beginItem();
    return ParseDecimal(take(data_.find_first_of(", \r\n", pos_)));
  }

 private:
  // Blanks before an item are skipped; an item that would start past the data is missing.
  void beginItem() {
    while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
    if (pos_ >= data_.size()) throw RunError(errc::PastEndOfFile);
  }

  // The item's characters up to `end`; then everything after it up to and including the next
  // comma or line end (CR LF, LF or CR) is passed over: normally blanks, tabs, a closing quote.
  std::string_view take(std::size_t end) {
    if (end == std::string_view::npos) end = data_.size();
    const std::string_view item = data_.substr(pos_, end - pos_);
    pos_ = end;
    while (pos_ < data_.size()) {
      const char c = data_[pos_++];
      if (c == ',' || c == '\n') break;
      if (c == '\r') {
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
        break;
      }
    }
    return item;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

std::string QuotedName(const std::string& name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '"') c = '\'';
    if (c == kEndOfFile || c == '\r' || c == '\n') c = kNameBlank;
    text += c;
  }
  return text + "\"";
}

}  // namespace

void SetPrinterCodes(PrinterCodes& codes, double printerType) {
  const std::string esc(1, kEsc);
  const double type = std::nearbyint(printerType);
  if (type == 1 || type == 2) {  // EPSON and IBM
    codes = {esc + "@", esc + "\x0f", "", esc + "-1", esc + "-0", ""};
  } else if (type == 3) {  // HP Laserjet
    codes = {"", "", esc + "(s16.66H", esc + "&dD", esc + "&d@", "\x0c"};
  }
}

MasterData ParseMasterData(std::string_view bytes) {
  ItemReader reader(bytes);
  MasterData data;
  for (HealthFund& fund : data.funds) {
    fund.name = reader.text();
    fund.rate = reader.number();
  }
  for (double* field :
       {&data.churchTaxRate, &data.flatChurchTaxRate, &data.chamberLevyRate, &data.chamberLevyMinGross,
        &data.chamberLevyMax, &data.printerType, &data.monitorType}) {
    *field = reader.number();
  }
  return data;
}

std::string FormatMasterData(const MasterData& data) {
  std::string text;
  for (std::size_t i = 0; i < data.funds.size(); ++i) {
    if (i > 0) text += ',';
    text += QuotedName(data.funds[i].name) + "," + NumberTextBare(data.funds[i].rate);
  }
  text += "\r\n";
  bool first = true;
  for (double value : {data.churchTaxRate, data.flatChurchTaxRate, data.chamberLevyRate,
                       data.chamberLevyMinGross, data.chamberLevyMax, data.printerType, data.monitorType}) {
    if (!first) text += ',';
    first = false;
    text += NumberTextBare(value);
  }
  return text + "\r\n";
}

namespace {

// Far more than any Stamm.dat: two lines of 17 short items.
constexpr std::size_t kMaxFileSize = 1 << 20;

// The bounds of a value typed into an entry field with `places` places before the point.
struct EntryBounds {
  double above, below;
};
constexpr EntryBounds Places(int places) {
  double p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return {-p / 10, p};
}
constexpr EntryBounds kRate = Places(2), kLevyAmount = Places(5), kSelector = Places(1);

}  // namespace

std::optional<MasterDataFault> FindMasterDataFault(const MasterData& data) {
  auto fault = [](std::string field, double value, EntryBounds b) -> std::optional<MasterDataFault> {
    if (std::isfinite(value) && value > b.above && value < b.below) return std::nullopt;
    return MasterDataFault{std::move(field), value, b.below, b.above};
  };
  for (std::size_t i = 0; i < data.funds.size(); ++i)
    if (auto f = fault("funds[" + std::to_string(i + 1) + "].rate", data.funds[i].rate, kRate)) return f;
  const std::pair<const char*, std::pair<double, EntryBounds>> fields[] = {
      {"churchTaxRate", {data.churchTaxRate, kRate}},
      {"flatChurchTaxRate", {data.flatChurchTaxRate, kRate}},
      {"chamberLevyRate", {data.chamberLevyRate, kRate}},
      {"chamberLevyMinGross", {data.chamberLevyMinGross, kLevyAmount}},
      {"chamberLevyMax", {data.chamberLevyMax, kLevyAmount}},
      {"printerType", {data.printerType, kSelector}},
      {"monitorType", {data.monitorType, kSelector}},
  };
  for (const auto& [name, field] : fields)
    if (auto f = fault(name, field.first, field.second)) return f;
  return std::nullopt;
}

std::string DescribeMasterDataFault(const MasterDataFault& fault) {
  return fault.field + " " + NumberTextBare(fault.value) + " is not between " + NumberTextBare(fault.above) +
         " and " + NumberTextBare(fault.below);
}

MasterData ReadMasterDataFile(const std::string& name) {
  MasterData data;
  try {
    data = ParseMasterData(ReadRegularFile(name, kMaxFileSize));
  } catch (const NotInOrder&) { throw; } catch (const RunError& e) {
    if (e.code != errc::PastEndOfFile) throw;
    throw NotInOrder("fewer than the 17 items of the master data");
  }
  if (const auto fault = FindMasterDataFault(data)) throw NotInOrder(DescribeMasterDataFault(*fault));
  return data;
}

void LoadMasterData(MasterData& data) { data = ReadMasterDataFile(ResolveName(kFileName)); }

void SaveMasterData(const MasterData& data) {
  WriteFileAtomically(ResolveName(kFileName), FormatMasterData(data));
}

}  // namespace zebri
