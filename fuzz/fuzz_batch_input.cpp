// Reads arbitrary bytes as batch input, CSV and JSON Lines: the run ends with one of its exit
// statuses, every message it writes is printable UTF-8 with nothing of the input unescaped, the
// output is UTF-8, and JSON Lines output has one row per record in input order with its status.
// The header options (copied columns or --strict, German names, decimal marks) come from the
// first byte; with its top bit, the second chooses the encoding and whether the halves of the
// input are two inputs of one output. Its first lines must also read the same with and without
// the reading of plain values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "../tests/batch/reading_fixture.h"
#include "batch/batch.h"
#include "masterdata/engine_rates.h"

namespace {

// Printable UTF-8 and line ends only.
bool IsPrintableText(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
      ++i;
      continue;
    }
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;  // C1
    i += n;
  }
  return true;
}

// Well-formed UTF-8, control characters allowed.
bool IsUtf8Text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// JSON Lines rows: each starts with its line and status (English or German keys), lines rise;
// false when one does not.
// Counts the rows that are not ok.
bool RowsInOrder(const std::string& out, long& notOk) {
  long last = 0;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string_view row(out.data() + at, end - at);
    at = end + 1;
    const bool german = row.rfind("{\"Zeile\":", 0) == 0;  // a header in German
    const std::string_view lineKey = german ? "{\"Zeile\":" : "{\"line\":";
    const std::string status = german ? ",\"Status\":\"" : ",\"status\":\"";
    if (row.substr(0, lineKey.size()) != lineKey) return false;
    std::size_t i = lineKey.size();
    long line = 0;
    while (i < row.size() && row[i] >= '0' && row[i] <= '9') line = line * 10 + (row[i++] - '0');
    if (line <= last) return false;
    last = line;
    const std::string_view rest = row.substr(i);
    if (rest.rfind(status + "ok\",", 0) == 0) continue;
    if (rest.rfind(status + "refused\",", 0) != 0 && rest.rfind(status + "unreachable\",", 0) != 0)
      return false;
    if (rest.find(german ? "\"Meldung\":\"" : "\"message\":\"") == std::string_view::npos) return false;
    ++notOk;
  }
  return true;
}

// Outside the strings of JSON output, words are only null, true and false (no inf or nan) and
// numbers are digits, signs, points and exponents.
bool HasNotANumber(const std::string& text) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if ((c >= '0' && c <= '9') || c == '-') {
      while (i + 1 < text.size() && std::strchr("0123456789+-.eE", text[i + 1]) && text[i + 1] != '\0') ++i;
    } else if (c >= 'a' && c <= 'z') {
      std::size_t end = i;
      while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
      const std::string_view word(text.data() + i, end - i);
      if (word != "null" && word != "true" && word != "false") return true;
      i = end - 1;
    }
  }
  return false;
}

const zebri::EngineRates& Rates() {
  static const zebri::EngineRates rates = [] {
    zebri::MasterData m;
    m.funds[0] = {"AOK", 13.4};
    m.churchTaxRate = 9;
    m.chamberLevyRate = 0.15;
    m.chamberLevyMax = 30;
    return zebri::RatesOf(m);
  }();
  return rates;
}

// The first lines read with the reading of plain values and with the general reading alone: as
// CSV records of a header with a copied column, as JSON lines, their cells as numbers.
void CompareReadings(std::string_view input) {
  using namespace zebri::batch;
  auto layout = [](const char* header, char delimiter) {
    CsvLayout l;
    std::vector<std::string> errors;
    ReadCsvHeader(Record{header, 1, false}, delimiter, false, l, errors);
    return l;
  };
  static test::ReadingPair readings[] = {{layout("id,x,taxClass,NETTOLOHN,childAllowances,", ','), true},
                                         {layout("grossWage;taxClass;id", ';'), false}};
  for (int n = 0; n < 16 && !input.empty(); ++n) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    for (test::ReadingPair& reading : readings)
      if (!reading.csvDiffer(line).empty() || !reading.jsonDiffer(line).empty()) std::abort();
    for (std::string_view rest = line; !rest.empty();) {
      const std::size_t cut = std::min(rest.find_first_of(",;:"), rest.size());
      if (cut <= 24 && !test::NumberReadingsDiffer(rest.substr(0, cut)).empty()) std::abort();
      rest.remove_prefix(std::min(cut + 1, rest.size()));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zebri::batch;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const unsigned flags = size > 0 ? data[0] : 0;
  constexpr std::optional<Encoding> kEncodings[] = {std::nullopt,     Encoding::Utf8,  Encoding::Cp1252,
                                                    Encoding::Latin1, Encoding::Cp437, Encoding::Utf16};
  // Names of the header: any bytes may name a field or none.
  const std::string_view firstLine = std::string_view(input).substr(0, input.find('\n'));
  (void)FieldOfName(firstLine);
  CompareReadings(input);
  for (const std::optional<Format> format :
       {std::optional<Format>(), std::optional(Format::Csv), std::optional(Format::Jsonl)}) {
    BatchOptions options;
    options.inputFormat = format;
    if (flags & 1) options.decimalComma = (flags & 16) != 0;  // else: by the delimiter
    options.exact = flags & 2;
    options.skipRefused = flags & 4;
    options.strict = flags & 8;
    if (flags & 32) options.header = flags & 64 ? HeaderLanguage::German : HeaderLanguage::English;
    const unsigned more = flags & 128 && size > 1 ? data[1] : 0;
    options.encoding = kEncodings[more % std::size(kEncodings)];
    const bool twoInputs = more & 128;
    // Rows of two inputs start with their file and count their lines each.
    const bool aligned = !options.skipRefused && !twoInputs;
    options.outputFormat = Format::Jsonl;
    std::ostringstream out, err;
    int status = 0;
    if (twoInputs) {
      std::istringstream a(input.substr(0, size / 2)), b(input.substr(size / 2));
      StreamSource sa(a), sb(b);
      status =
          RunBatch({BatchInput{sa, "a", format}, BatchInput{sb, "b", format}}, out, err, options, Rates());
    } else {
      std::istringstream in(input);
      status = RunBatch(in, out, err, options, Rates());
    }
    if (status != kExitOk && status != kExitRowsRejected && status != kExitUnreadable) std::abort();
    if (!IsPrintableText(err.str())) std::abort();
    const std::string text = out.str();
    if (HasNotANumber(text)) std::abort();
    if (!IsUtf8Text(text)) std::abort();
    if (aligned) {
      long notOk = 0;
      if (!RowsInOrder(text, notOk)) std::abort();
      // Every row that is not ok fails the run, and only they do (or the input's end does).
      if (status == kExitOk && notOk > 0) std::abort();
      if (status == kExitRowsRejected && notOk == 0) std::abort();
    }
  }
  return 0;
}
