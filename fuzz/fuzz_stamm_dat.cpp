// Reads arbitrary bytes as Stamm.dat: the reader either gives 17 items or reports a short file,
// and once the record is written, writing what is read back gives the very same file (saving
// again never drifts; numbers keep the 16 digits of their text form).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "masterdata/master_data.h"
#include "platform/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zebri::MasterData m;
  try {
    m = zebri::ParseMasterData(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zebri::RunError& e) {
    if (e.code != 62) std::abort();
    return 0;
  }
  const std::string once = zebri::FormatMasterData(m);
  const std::string twice = zebri::FormatMasterData(zebri::ParseMasterData(once));
  if (once != twice) std::abort();
  return 0;
}
