/*
 * Turns a Texture's document entry into a GPU texture held by its node. ReadTexturePayload either
 * has a named image or model file decoded, or takes size, type and Base64 pixels from the entry.
 * Both paths pass TextureSizeAllowed before SetTexture creates the texture and gives it to the
 * node. Inline pixels also have to be plausible for the length of the document, and TexturePixels
 * pads them with zeros when they fall short. A refused entry leaves the node's value unchanged.
 */
#include "scene/TexturePayload.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "core/Logger.h"
#include "core/ValueNode.h"
#include "document/Base64.h"
#include "document/EnumMapper.h"
#include "document/FilePayloads.h"
#include "document/PayloadSource.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"

using namespace core;
using namespace render;
using namespace document;

namespace scene {

using rapidjson::Value;

namespace {

constexpr int64_t kMaxBufferBytes = std::numeric_limits<int32_t>::max();

// Limits the sides and the total bytes separately. On a device that takes sides of 16384, a square
// of that size passes at 4 bytes a pixel (1073741824 bytes), but at 8 it needs 2147483648, one
// more than the limit. Zero sides are accepted.
bool TextureSizeAllowed(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t id) {
  int32_t maxSize = openGLAPI->GetMaxTextureSize();
  // Sides first: only sides the device takes keep the product in range.
  const bool sidesAllowed = width >= 0 && height >= 0 && width <= maxSize && height <= maxSize;
  if (sidesAllowed && static_cast<int64_t>(width) * height * bytesPerPixel <= kMaxBufferBytes) return true;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"TextureSizeAllowed"),
                "Node %d: texture of %d x %d pixels refused (sides 0 to %d, at most %lld bytes).", id, width, height,
                maxSize, static_cast<long long>(kMaxBufferBytes));
  return false;
}

// The pixel buffer is given away to the resource manager, so the caller has nothing left to free.
// The node must be a TextureNode, since the cast is unchecked. The texture it held before is not
// released here.
void SetTexture(Node* node, int32_t width, int32_t height, int32_t format, std::unique_ptr<uint8_t[]> pixels) {
  Texture* texture = resourceManager->CreateTextureFromData(width, height, format, std::move(pixels));
  static_cast<TextureNode*>(node)->SetValue(texture);
}

void ReadTextureFilePayload(PayloadSource& source, Node* node) {
  if (!source.HasGpu()) return;
  DecodedImage image;
  // The device's limit goes into the reader as well. The check below then adds the limit on total
  // bytes, which depends on the format the file turned out to have.
  if (!ReadTextureFile(source.Entry(), source.Id(), openGLAPI->GetMaxTextureSize(), source.NamedFiles(), &image)) {
    return;
  }
  if (!TextureSizeAllowed(image.width, image.height, TextureBytesPerPixel(image.format), source.Id())) return;
  SetTexture(node, image.width, image.height, image.format, std::move(image.pixels));
}

// The Base64 pixels, as many bytes as the size needs: short data is
// padded with zeros (and said so).
std::unique_ptr<uint8_t[]> TexturePixels(PayloadSource& source, const Value& base64, size_t bytes) {
  std::unique_ptr<uint8_t[]> pixels;
  size_t decoded;
  // The source may already hold the decoded bytes. If not, the text is decoded here, straight into
  // the final buffer.
  if (DecodedBytes* data = source.DecodedBase64()) {
    decoded = std::min(data->size, bytes);
    if (decoded == bytes) {
      // Enough data: the buffer changes owner without a copy. It may be longer than needed, and
      // the surplus is ignored.
      pixels = std::move(data->data);
    } else {
      // The empty parentheses zero the array. Without them the bytes after the copied part would
      // be undefined.
      pixels.reset(new uint8_t[bytes]());
      std::memcpy(pixels.get(), data->data.get(), decoded);
    }
  } else {
    pixels.reset(new uint8_t[bytes]());
    decoded = Base64DecodeInto(std::string_view(base64.GetString(), base64.GetStringLength()), pixels.get(), bytes);
  }
  // A 2 x 2 RGBA8 texture needs 16 bytes. If the text yields 12, the last pixel is zero and the
  // texture is still made.
  if (decoded < bytes) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"TexturePixels"),
                  "Node %d: texture data holds %zu of %zu bytes; the rest is zero.", source.Id(), decoded, bytes);
  }
  return pixels;
}

}  // namespace

void ReadTexturePayload(PayloadSource& source, Node* node) {
  if (source.Member("file")) {
    ReadTextureFilePayload(source, node);
    return;
  }
  const int32_t id = source.Id();
  int32_t width, height;
  if (!source.RequiredInt("width", &width) || !source.RequiredInt("height", &height)) return;
  const Value* type = source.Required("type", &Value::IsString, "string");
  // Looked up only if "type" was found, so an entry that lacks both stops at the first.
  const Value* base64 = type ? source.Required("base64", &Value::IsString, "string") : nullptr;
  if (!base64 || !source.HasGpu()) return;
  std::string typeName(type->GetString(), type->GetStringLength());
  int32_t format = kTextureFormatNames.GetEnumFromString(typeName);
  // A negative value marks a name the table does not know. It must not reach TextureBytesPerPixel.
  if (format < 0) {
    Logger::Print(LogLevel::Error, L"[JSONDeserializer::DeserializeTextureNode():172]: ", "Unknown texture type: %s",
                  typeName.c_str());
    return;
  }
  int32_t bytesPerPixel = TextureBytesPerPixel(format);
  if (!TextureSizeAllowed(width, height, bytesPerPixel, id)) return;
  // Relies on the check before it: the sides are not negative and the product fits. Base64 spends
  // 4 characters on 3 bytes, so complete pixel data is always shorter than its own text and passes
  // the next test.
  size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel;
  // A few bytes of text must not demand gigabytes: the pixels may not
  // outnumber the document's bytes.
  if (bytes > source.TextLength()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReadTexturePayload"),
                  "Node %d: texture of %d x %d pixels refused: %zu bytes, more than the document can hold.", id, width,
                  height, bytes);
    return;
  }
  // Left until the entry has passed its checks, so one that is refused reports its own error
  // instead.
  if (source.OutOfMemory()) throw std::bad_alloc();
  SetTexture(node, width, height, format, TexturePixels(source, *base64, bytes));
}

}  // namespace scene
