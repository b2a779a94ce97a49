// IsWholePng on any bytes, as a capture taken up again reads the frame
// files it finds: never reads outside the file, and says a file is whole
// only when it is a PNG of the size asked for. Each input is also checked
// with its chunks' checksums made right, so that mutations reach the
// picture data behind them.
#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/capture/FrameSink.h"

using namespace app;

namespace {

uint32_t BigEndianAt(const uint8_t* data, size_t at) {
  return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
         static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The same chunks, each with the checksum its type and body have.
std::vector<uint8_t> WithRightChecksums(std::vector<uint8_t> file) {
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndianAt(file.data(), at);
    if (length > file.size() - at - 12) break;
    PutBigEndian(file, at + 8 + length, libdeflate_crc32(0, &file[at + 4], length + 4));
    at += 12 + length;
  }
  return file;
}

void CheckOne(const std::vector<uint8_t>& file, uint32_t width, uint32_t height) {
  if (IsWholePng(file, static_cast<int>(width), static_cast<int>(height))) {
    if (file.size() < 8 + 25 + 12 || BigEndianAt(file.data(), 16) != width || BigEndianAt(file.data(), 20) != height) {
      __builtin_trap();
    }
  }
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
  CheckOne(file, width, height);
  CheckOne(WithRightChecksums(file), width, height);
  return 0;
}
