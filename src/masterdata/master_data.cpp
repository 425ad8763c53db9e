// Stamm.dat: a tolerant item reader, the exact two-line writer, and the printer codes.
#include "masterdata/master_data.h"

#include <cmath>
#include <utility>

#include "masterdata/master_fields.h"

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

  // A number too large for a double gives an infinity of its sign.
  double number() {
    beginItem();
    return ParseDecimalOrInfinity(take(data_.find_first_of(", \r\n", pos_)));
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

namespace {

// The 17 items in the order of kMasterFields; a number too large for a double is kept as an
// infinity of its sign, which no entry field could hold.
MasterData ReadItems(std::string_view bytes) {
  ItemReader reader(bytes);
  MasterData data;
  for (const MasterFieldRule& f : kMasterFields) {
    if (f.text) TextOf(data, f) = reader.text();
    else NumberOf(data, f) = reader.number();
  }
  return data;
}

}  // namespace

MasterData ParseMasterData(std::string_view bytes) {
  MasterData data = ReadItems(bytes);
  for (const MasterFieldRule& f : kMasterFields)
    if (!f.text && std::isinf(NumberOf(data, f))) NumberOf(data, f) = 0;
  return data;
}

std::string FormatMasterData(const MasterData& data) {
  std::string text;
  for (std::size_t i = 0; i < kMasterFields.size(); ++i) {
    const MasterFieldRule& f = kMasterFields[i];
    // The funds on the first line, the rest on the second.
    if (i > 0) text += f.fund == kNoFund && kMasterFields[i - 1].fund != kNoFund ? "\r\n" : ",";
    text += f.text ? QuotedName(TextOf(data, f)) : NumberTextBare(NumberOf(data, f));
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

}  // namespace

std::optional<MasterDataFault> FindMasterDataFault(const MasterData& data) {
  for (const MasterFieldRule& f : kMasterFields) {
    if (f.text) {
      const std::string& text = TextOf(data, f);
      if (text.size() > static_cast<std::size_t>(f.width))
        return MasterDataFault{MasterFieldName(f), static_cast<double>(text.size()), 0, 0, f.width};
      continue;
    }
    const double value = NumberOf(data, f);
    const EntryBounds b = Places(f.maxIntegerPlaces);
    if (!(std::isfinite(value) && value > b.above && value < b.below))
      return MasterDataFault{MasterFieldName(f), value, b.below, b.above};
  }
  return std::nullopt;
}

std::string DescribeMasterDataFault(const MasterDataFault& fault) {
  if (fault.width > 0)
    return fault.field + " has " + NumberTextBare(fault.value) + " characters, more than its " +
           std::to_string(fault.width);
  return fault.field + " " + NumberTextBare(fault.value) + " is not between " + NumberTextBare(fault.above) +
         " and " + NumberTextBare(fault.below);
}

MasterData ReadMasterDataFile(const std::string& name) {
  MasterData data;
  try {
    data = ReadItems(ReadRegularFile(name, kMaxFileSize));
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
