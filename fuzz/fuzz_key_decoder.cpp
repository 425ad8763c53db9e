// Feeds arbitrary terminal bytes and pauses to the key decoder: it must never crash, and every
// key it gives is a character 1-255 or a known special key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zebri::KeyDecoder d;
  for (std::size_t i = 0; i < size; ++i) {
    // A byte 0xFF followed by another byte stands for a pause of that many milliseconds.
    if (data[i] == 0xFF && i + 1 < size) {
      d.elapsed(data[++i]);
    } else {
      d.feed(data[i]);
    }
    while (auto k = d.next()) {
      if (k->special() ? k->scan == 0 : k->ch == 0) std::abort();
    }
  }
  d.elapsed(1000);
  while (d.next()) {}
  return 0;
}
