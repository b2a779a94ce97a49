#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace document {

// Standard Base64 (RFC 4648). Decoding stops at the first "=" or character
// outside the alphabet; a final group of k characters gives k - 1 bytes.
std::string Base64Decode(std::string_view text);

// Decodes into `out`, writing at most `capacity` bytes; returns how many.
size_t Base64DecodeInto(std::string_view text, uint8_t* out, size_t capacity);

// Standard Base64 with padding, without line breaks.
std::string Base64Encode(const uint8_t* data, size_t size);

}  // namespace document
