#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// Texts far longer and deeper than mutation alone makes from short stubs:
// the part between the first two 0x01 bytes (or else the middle third)
// repeated, so "a = 1.0" "+1.0" ";" becomes a chain of thousands of terms
// and "(" ... ")" brackets thousands deep. `count` up to 255 repeats it up
// to 255 * 64 times; the text stays below 1 MB.
inline std::string RepeatedText(const uint8_t* data, size_t size, uint8_t count) {
  constexpr size_t kRepeatsPerCount = 64;
  constexpr size_t kMaxBytes = 1 << 20;
  constexpr char kMark = '\x01';
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t from = text.find(kMark), to = from == std::string::npos ? from : text.find(kMark, from + 1);
  std::string before, middle, after;
  if (to != std::string::npos) {
    before = text.substr(0, from);
    middle = text.substr(from + 1, to - from - 1);
    after = text.substr(to + 1);
  } else {
    const size_t third = text.size() / 3;
    before = text.substr(0, third);
    middle = text.substr(third, third);
    after = text.substr(2 * third);
  }
  const size_t repeats = middle.empty() ? 0 : std::min(count * kRepeatsPerCount, kMaxBytes / middle.size());
  std::string out = std::move(before);
  out.reserve(out.size() + repeats * middle.size() + after.size());
  for (size_t i = 0; i < repeats; ++i) out += middle;
  return out + after;
}
