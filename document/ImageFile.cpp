/*
 * Decodes PNG and JPEG bytes into texels of a requested texture format. DecodeImageFile picks the
 * library by the file's first bytes, DecodePng or DecodeJpeg fills an Rgba with straight rows, and
 * WriteTexels reorders, flips and converts those into the caller's buffer. Either library ends a
 * failure by jumping back to the setjmp in its Decode function, so the reason travels in the Rgba,
 * which lives in DecodeImageFile and outlasts the jump. Sizes are checked after the header is read
 * and before the pixel rows are allocated.
 */
#include "document/ImageFile.h"

// libpng and libjpeg report errors by longjmp; every object that must
// survive one lives behind a pointer, outside the function that jumps.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "render/Mipmaps.h"
#include "render/Texture.h"

using namespace render;

namespace document {

namespace {

// A deflate stream expands at most 1032 times, and a 1-bit PNG holds 8
// pixels a byte; JPEGs are smaller still. Anything claiming more pixels
// than that for its length is not telling the truth.
constexpr uint64_t kMaxPixelsPerFileByte = 1032 * 8;
// Lets even a tiny file hold 1048576 pixels, 1024 x 1024, whatever its length.
constexpr uint64_t kPixelsAnyFileMayClaim = 1 << 20;
// A progressive JPEG may hold any number of scans, each costing a pass over
// the whole image; real files have a dozen or so.
constexpr int kMaxJpegScans = 500;

// Straight RGBA rows, the top row first, as both libraries hand them out.
struct Rgba {
  int32_t width = 0;
  int32_t height = 0;
  bool sixteenBits = false;
  std::vector<uint8_t> bytes;
  std::string reason;
};

// Both sides must lie in 1 to maxSide, and the pixel count within what the length allows: a
// 100-byte file may claim 1048576 + 8256 * 100 = 1874176 pixels, so 2000 x 2000 is refused. The
// reason has to go on starting with "its size", because DecodeImageFile passes that opening
// through unwrapped.
bool SizeRefused(uint32_t width, uint32_t height, int32_t maxSide, size_t fileSize, std::string* reason) {
  const uint64_t pixels = uint64_t{width} * height;
  if (width > 0 && height > 0 && width <= static_cast<uint32_t>(maxSide) && height <= static_cast<uint32_t>(maxSide) &&
      pixels <= kPixelsAnyFileMayClaim + kMaxPixelsPerFileByte * fileSize) {
    return false;
  }
  *reason = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is refused (" +
            (width > static_cast<uint32_t>(maxSide) || height > static_cast<uint32_t>(maxSide)
                 ? "sides up to " + std::to_string(maxSide)
                 : "more than " + std::to_string(fileSize) + " bytes can hold") +
            ")";
  return true;
}

// ---- PNG -------------------------------------------------------------------

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
  Rgba* out;
};

void PngRead(png_structp png, png_bytep target, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "the file ends before its image does");
  std::memcpy(target, source->data + source->offset, length);
  source->offset += length;
}

// libpng expects this handler not to return. The jump lands in DecodePng, which then frees the
// structures.
void PngError(png_structp png, png_const_charp message) {
  static_cast<PngSource*>(png_get_error_ptr(png))->out->reason = message;
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Rows of RGBA (8 or 16 bits a channel, native byte order) from any PNG.
void ReadPngRows(png_structp png, png_infop info, PngSource* source, int32_t maxSide) {
  png_set_read_fn(png, source, &PngRead);
  png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (SizeRefused(width, height, maxSide, source->size, &source->out->reason)) png_longjmp(png, 1);
  const int depth = png_get_bit_depth(png, info), colour = png_get_color_type(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // The requests below bring each colour type to four channels: palette and low-bit grey are
  // expanded, tRNS becomes alpha, and grey is spread over red, green and blue.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Only an image with neither an alpha channel nor tRNS needs the filler, which is an opaque
  // alpha at both depths.
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
  // PNG stores 16-bit samples high byte first; WriteTexels reads them as uint16_t, low byte first
  // on a little-endian machine.
  if (depth == 16) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  Rgba& out = *source->out;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.sixteenBits = depth == 16;
  const size_t rowBytes = size_t{width} * 4 * (out.sixteenBits ? 2 : 1);
  // Compares with the row size after the transforms, as a longer row would run past its place in
  // `bytes`. A 100-pixel row is 400 bytes, or 800 with 16 bits.
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "its pixels cannot be turned into RGBA");
  out.bytes.resize(rowBytes * height);
  std::vector<png_bytep> rows(height);
  // All rows are handed over at once because an interlaced PNG returns to them in several passes.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.bytes.data() + rowBytes * y;
  png_read_image(png, rows.data());
}

bool DecodePng(const uint8_t* data, size_t size, int32_t maxSide, Rgba* out) {
  PngSource source{data, size, 0, out};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &PngError, &PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    out->reason = "there is not enough memory to read it";
    return false;
  }
  bool read = false;
  // A library error comes back here with a nonzero value. `read` becomes true only after the last
  // call that can jump, and the destroy call below serves both outcomes.
  if (setjmp(png_jmpbuf(png)) == 0) {
    ReadPngRows(png, info, &source, maxSide);
    read = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return read;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegErrors {
  // Has to stay first: the handlers take this address from jpeg->err and cast it back to
  // JpegErrors.
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  Rgba* out;
};

// Replaces libjpeg's default handler, which would end the process.
void JpegError(j_common_ptr jpeg) {
  auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
  char message[JMSG_LENGTH_MAX];
  (*jpeg->err->format_message)(jpeg, message);
  errors->out->reason = message;
  std::longjmp(errors->jump, 1);
}

// Drops warnings, which libjpeg would otherwise print to stderr.
void JpegMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr jpeg) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(jpeg);
  // Scan 500 still passes; scan 501 stops the decoding. The "it holds" opening below is another
  // that DecodeImageFile passes through.
  if (decompress->input_scan_number <= kMaxJpegScans) return;
  auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
  errors->out->reason = "it holds more than " + std::to_string(kMaxJpegScans) + " scans";
  std::longjmp(errors->jump, 1);
}

void ReadJpegRows(jpeg_decompress_struct* jpeg, JpegErrors* errors, const uint8_t* data, size_t size, int32_t maxSide) {
  jpeg_mem_src(jpeg, data, static_cast<unsigned long>(size));
  jpeg_read_header(jpeg, TRUE);
  if (SizeRefused(jpeg->image_width, jpeg->image_height, maxSide, size, &errors->out->reason)) {
    std::longjmp(errors->jump, 1);
  }
  // Set after the header, which picks a default, and before the start, which uses it. This
  // libjpeg-turbo extension writes 255 as alpha.
  jpeg->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(jpeg);
  Rgba& out = *errors->out;
  out.width = static_cast<int32_t>(jpeg->output_width);
  out.height = static_cast<int32_t>(jpeg->output_height);
  const size_t rowBytes = size_t{jpeg->output_width} * 4;
  out.bytes.resize(rowBytes * jpeg->output_height);
  while (jpeg->output_scanline < jpeg->output_height) {
    JSAMPROW row = out.bytes.data() + rowBytes * jpeg->output_scanline;
    jpeg_read_scanlines(jpeg, &row, 1);
  }
  jpeg_finish_decompress(jpeg);
}

bool DecodeJpeg(const uint8_t* data, size_t size, int32_t maxSide, Rgba* out) {
  jpeg_decompress_struct jpeg{};
  JpegErrors errors{};
  errors.out = out;
  // jpeg_std_error fills in the default handlers, so the overrides come after it; `err` must be
  // set before jpeg_create_decompress, which can already fail.
  jpeg.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = &JpegError;
  errors.manager.output_message = &JpegMessage;
  errors.progress.progress_monitor = &JpegProgress;
  bool read = false;
  if (setjmp(errors.jump) == 0) {
    jpeg_create_decompress(&jpeg);
    // jpeg_create_decompress clears the structure but keeps `err`, so a monitor set any earlier
    // would be lost.
    jpeg.progress = &errors.progress;
    ReadJpegRows(&jpeg, &errors, data, size, maxSide);
    read = true;
  }
  jpeg_destroy_decompress(&jpeg);
  return read;
}

// ---- Texture formats -------------------------------------------------------

// Writes straight RGBA rows as texels of `format`: blue, green, red, alpha,
// the bottom row first.
template <typename Channel>
void WriteTexels(const Channel* rgba, int32_t width, int32_t height, int32_t format, uint8_t* out) {
  constexpr bool kWide = sizeof(Channel) == 2;
  constexpr float kScale = kWide ? 65535.0f : 255.0f;
  const size_t texelBytes = static_cast<size_t>(TextureBytesPerPixel(format));
  // Source channel for each target channel: red 10, green 20, blue 30, alpha 255 comes out as 30,
  // 20, 10, 255.
  constexpr int kOrder[4] = {2, 1, 0, 3};
  for (int32_t y = 0; y < height; ++y) {
    // Files store the top row first; a texture's first row is v = 0.
    const Channel* row = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
    uint8_t* target = out + static_cast<size_t>(y) * width * texelBytes;
    for (int32_t x = 0; x < width; ++x, target += texelBytes) {
      for (int c = 0; c < 4; ++c) {
        const uint32_t value = row[x * 4 + kOrder[c]];
        if (format == TextureFormat::RGBA8) {
          // Rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255. The largest sum,
          // 16744192, fits in 32 bits.
          target[c] = kWide ? static_cast<uint8_t>((value * 255u + 32767u) / 65535u) : static_cast<uint8_t>(value);
        } else if (format == TextureFormat::RGBA16) {
          // 257 maps the full range exactly: 255 becomes 65535, 128 becomes 32896.
          const auto word = static_cast<uint16_t>(kWide ? value : value * 257u);
          std::memcpy(target + c * 2, &word, 2);
        } else if (format == TextureFormat::RGBA16F) {
          const uint16_t half = FloatToHalf(static_cast<float>(value) / kScale);
          std::memcpy(target + c * 2, &half, 2);
        } else {
          // A format not named above is written as four 32-bit floats, so its texel must be 16
          // bytes.
          const float unit = static_cast<float>(value) / kScale;
          std::memcpy(target + c * 4, &unit, 4);
        }
      }
    }
  }
}

bool IsPng(const uint8_t* data, size_t size) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0;
}

bool IsJpeg(const uint8_t* data, size_t size) {
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  return size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0;
}

}  // namespace

bool DecodeImageFile(const uint8_t* data, size_t size, int32_t format, int32_t maxSide, DecodedImage* image,
                     std::string* reason) {
  if (size == 0) {
    *reason = "the file is empty";
    return false;
  }
  if (!IsPng(data, size) && !IsJpeg(data, size)) {
    *reason = "it is not a PNG or JPEG file";
    return false;
  }
  Rgba rgba;
  const bool png = IsPng(data, size);
  // Reasons opening with "its size" or "it holds" stand on their own. Others are wrapped, as in
  // "it is not a PNG the player can read (the file ends before its image does)".
  if (!(png ? DecodePng(data, size, maxSide, &rgba) : DecodeJpeg(data, size, maxSide, &rgba))) {
    *reason = rgba.reason.rfind("its size", 0) == 0 || rgba.reason.rfind("it holds", 0) == 0
                  ? rgba.reason
                  : std::string(png ? "it is not a PNG" : "it is not a JPEG") + " the player can read (" +
                        (rgba.reason.empty() ? std::string("no reason given") : rgba.reason) + ")";
    return false;
  }
  // `image` is touched only from here on, so a refused file leaves it as it was.
  if (format == kImageNaturalFormat) format = rgba.sixteenBits ? TextureFormat::RGBA16 : TextureFormat::RGBA8;
  image->width = rgba.width;
  image->height = rgba.height;
  image->format = format;
  // Widened before multiplying: 16384 x 16384 texels of 16 bytes make 4294967296, one more than 32
  // bits hold.
  image->bytes = static_cast<size_t>(rgba.width) * static_cast<size_t>(rgba.height) *
                 static_cast<size_t>(TextureBytesPerPixel(format));
  image->pixels.reset(new uint8_t[image->bytes]);
  if (rgba.sixteenBits) {
    WriteTexels(reinterpret_cast<const uint16_t*>(rgba.bytes.data()), rgba.width, rgba.height, format,
                image->pixels.get());
  } else {
    WriteTexels(rgba.bytes.data(), rgba.width, rgba.height, format, image->pixels.get());
  }
  return true;
}

}  // namespace document
