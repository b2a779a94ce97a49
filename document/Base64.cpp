#include "document/Base64.h"

#include <array>

namespace {

constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

inline int32_t Sextet(char c) { return kDecode[static_cast<unsigned char>(c)]; }

}  // namespace

size_t Base64DecodeInto(std::string_view text, uint8_t* out, size_t capacity) {
  const char* p = text.data();
  size_t length = text.size(), i = 0, written = 0;
  while (i + 4 <= length && written + 3 <= capacity) {
    int32_t a = Sextet(p[i]), b = Sextet(p[i + 1]), c = Sextet(p[i + 2]), d = Sextet(p[i + 3]);
    if ((a | b | c | d) < 0) break;
    uint32_t group = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 | static_cast<uint32_t>(c) << 6 |
                     static_cast<uint32_t>(d);
    out[written] = static_cast<uint8_t>(group >> 16);
    out[written + 1] = static_cast<uint8_t>(group >> 8);
    out[written + 2] = static_cast<uint8_t>(group);
    written += 3;
    i += 4;
  }
  // The last group: up to four valid characters, the missing ones as zero.
  uint32_t group = 0;
  int count = 0;
  while (count < 4 && i < length && Sextet(p[i]) >= 0) {
    group |= static_cast<uint32_t>(Sextet(p[i++])) << (18 - 6 * count);
    ++count;
  }
  const int bytes = count > 0 ? count - 1 : 0;
  for (int k = 0; k < bytes && written < capacity; ++k) out[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
  return written;
}

std::string Base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  out.resize(Base64DecodeInto(text, reinterpret_cast<uint8_t*>(out.data()), out.size()));
  return out;
}
