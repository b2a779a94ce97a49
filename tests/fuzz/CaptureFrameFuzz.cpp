// IsWholePng on any bytes, as a capture taken up again reads the frame
// files it finds: never reads outside the file, and says a file is whole
// only when it is a PNG of the size asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/capture/FrameSink.h"

namespace {

uint32_t BigEndianAt(const uint8_t* data, size_t at) {
  return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
         static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The size a capture would ask for: the file's own where it says one, so
  // that the checksums and the picture data are reached, within reason.
  constexpr uint32_t kMaxSide = 2048;
  uint32_t width = 1, height = 1;
  if (size >= 24) {
    width = std::clamp<uint32_t>(BigEndianAt(data, 16), 1, kMaxSide);
    height = std::clamp<uint32_t>(BigEndianAt(data, 20), 1, kMaxSide);
  }
  const std::vector<uint8_t> file(data, data + size);
  if (IsWholePng(file, static_cast<int>(width), static_cast<int>(height))) {
    if (size < 8 + 25 + 12 || BigEndianAt(data, 16) != width || BigEndianAt(data, 20) != height) __builtin_trap();
  }
  return 0;
}
