// Reads arbitrary bytes as batch input, CSV and JSON Lines, in each encoding, as one input or
// as two: the run ends with one of its exit statuses, and every message it writes is printable
// UTF-8 with nothing of the input unescaped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zebri::batch;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const unsigned first = size > 0 ? data[0] : 0;
  std::string text = input;  // for the words of the input, UTF-16 too
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  constexpr std::optional<Encoding> kEncodings[] = {std::nullopt,     Encoding::Utf8,  Encoding::Cp1252,
                                                    Encoding::Latin1, Encoding::Cp437, Encoding::Utf16};
  for (const std::optional<Format> format :
       {std::optional<Format>(), std::optional(Format::Csv), std::optional(Format::Jsonl)}) {
    BatchOptions options;
    options.inputFormat = format;
    options.decimalComma = first & 1;
    options.exact = first & 2;
    options.encoding = kEncodings[(first >> 2) % std::size(kEncodings)];
    std::ostringstream out, err;
    int status = 0;
    if (first & 0x20) {
      // Two inputs: the halves.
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
    // No amount is "inf" or "nan"; a text copied from the input may be.
    for (const char* word : {"inf", "nan"})
      if (out.str().find(word) != std::string::npos && text.find(word) == std::string::npos) std::abort();
  }
  return 0;
}
