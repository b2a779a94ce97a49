#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace document {

// The numbers of a JSON array, as the payload decoders take them.
template <typename T>
struct NumberList {
  static constexpr size_t kNone = SIZE_MAX;

  std::vector<T> values;  // an element of the wrong type is held as 0
  size_t firstMismatch = kNone;

  void Append(T value) { values.push_back(value); }
  void AppendMismatch() {
    if (firstMismatch == kNone) firstMismatch = values.size();
    values.push_back(T{});
  }
  // Missing numbers become 0 and surplus ones go; elements past `count` are
  // never looked at, so only a mismatch within it makes the list malformed.
  bool FitTo(size_t count) {
    values.resize(count);
    return firstMismatch >= count;
  }
};

// Decoded Base64 text; `data` may hold a few bytes more than `size`.
struct DecodedBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

// The bulk members of one "nodes" entry, decoded while the text was parsed.
struct EntryPayload {
  std::optional<NumberList<float>> vertices;
  std::optional<NumberList<uint32_t>> indices;
  std::optional<DecodedBytes> base64;
  bool outOfMemory = false;
};

}  // namespace document
