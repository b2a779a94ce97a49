/*
 * Turns one frame of bottom-up RGBA pixels into a complete PNG held in memory. Encode flips and
 * filters the rows into one buffer, compresses that into a second, and wraps the result in chunks
 * in a third, which it returns by reference. The buffers are members reused by each call, so a
 * result lasts only until the next Encode, and one encoder must not serve two threads at once.
 */
#include "app/capture/PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace app {

namespace {

// The fastest level: capture speed matters more than a part of the size.
constexpr int kCompressionLevel = 1;
constexpr size_t kInputBytesPerPixel = 4;
constexpr size_t kOutputBytesPerPixel = 3;
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kColorTypeRgb = 2;
// Each row starts with its filter: Sub, each byte less the same channel of
// the pixel before it, is cheap and makes rendered images compress well.
constexpr uint8_t kFilterSub = 1;
// Chunks may hold up to 2^31 - 1 bytes; very large frames take several.
constexpr size_t kMaxChunkBytes = size_t{1} << 30;

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

PngEncoder::PngEncoder() : compressor_(libdeflate_alloc_compressor(kCompressionLevel)) {}

PngEncoder::~PngEncoder() {
  if (compressor_) libdeflate_free_compressor(compressor_);
}

// The length field counts the data alone, not type or checksum. The type's place is kept as an
// index because the inserts may reallocate the buffer.
void PngEncoder::AppendChunk(const char* type, const uint8_t* data, size_t size) {
  AppendBigEndian(file_, static_cast<uint32_t>(size));
  const size_t typeStart = file_.size();
  file_.insert(file_.end(), type, type + 4);
  file_.insert(file_.end(), data, data + size);
  // The check sum covers the type and the data.
  AppendBigEndian(file_, libdeflate_crc32(0, file_.data() + typeStart, file_.size() - typeStart));
}

const std::vector<uint8_t>& PngEncoder::Encode(const std::vector<uint8_t>& pixels, int width, int height) {
  file_.clear();
  const size_t columns = static_cast<size_t>(std::max(width, 0)), rows = static_cast<size_t>(std::max(height, 0));
  const size_t rowBytes = 1 + columns * kOutputBytesPerPixel;
  // A buffer that is too short gives an empty result; surplus bytes are ignored.
  if (!compressor_ || pixels.size() < columns * rows * kInputBytesPerPixel) return file_;
  try {
    filtered_.resize(rows * rowBytes);
    for (size_t y = 0; y < rows; ++y) {
      // PNG stores the top row first, so output row 0 reads the last input row.
      const uint8_t* in = pixels.data() + (rows - 1 - y) * columns * kInputBytesPerPixel;
      uint8_t* out = filtered_.data() + y * rowBytes;
      *out++ = kFilterSub;
      // Sub treats the pixel left of the first as zero, so this restarts on every row.
      uint8_t r = 0, g = 0, b = 0;
      for (size_t x = 0; x < columns; ++x, in += kInputBytesPerPixel, out += kOutputBytesPerPixel) {
        // Differences wrap modulo 256: 10 after 250 is stored as 16, and a decoder gets 250 + 16 =
        // 266, again 10.
        out[0] = static_cast<uint8_t>(in[0] - r);
        out[1] = static_cast<uint8_t>(in[1] - g);
        out[2] = static_cast<uint8_t>(in[2] - b);
        r = in[0];
        g = in[1];
        b = in[2];
      }
    }
    // With room for the worst case, compression cannot fail for lack of space.
    compressed_.resize(libdeflate_zlib_compress_bound(compressor_, filtered_.size()));
    const size_t compressedBytes = libdeflate_zlib_compress(compressor_, filtered_.data(), filtered_.size(),
                                                            compressed_.data(), compressed_.size());
    file_.reserve(compressedBytes + 128);
    file_.insert(file_.end(), std::begin(kSignature), std::end(kSignature));
    std::vector<uint8_t> header;
    AppendBigEndian(header, static_cast<uint32_t>(columns));
    AppendBigEndian(header, static_cast<uint32_t>(rows));
    header.insert(header.end(), {kBitDepth, kColorTypeRgb, 0, 0, 0});
    AppendChunk("IHDR", header.data(), header.size());
    // Readers join the IDAT chunks into one zlib stream, so it may be cut at any byte.
    for (size_t done = 0; done < compressedBytes; done += kMaxChunkBytes) {
      AppendChunk("IDAT", compressed_.data() + done, std::min(kMaxChunkBytes, compressedBytes - done));
    }
    AppendChunk("IEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    // Drops a half-built file, so callers see either a whole PNG or nothing.
    file_.clear();
  }
  return file_;
}

}  // namespace app
