#include "document/Base64.h"

#include <array>
#include <bit>
#include <cstring>

namespace document {

namespace {

constexpr int8_t kInvalid = -1;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

inline int32_t Sextet(char c) { return kDecode[static_cast<unsigned char>(c)]; }

// The sextet of each character already in its place within a group of
// four, so a group is four loads and three ORs. A character outside the
// alphabet sets a bit above the group's 24.
constexpr uint32_t kNotInAlphabet = 1u << 24;

constexpr std::array<uint32_t, 256> MakePlacedTable(int shift) {
  std::array<uint32_t, 256> table{};
  for (size_t c = 0; c < table.size(); ++c) {
    table[c] = kDecode[c] == kInvalid ? kNotInAlphabet : static_cast<uint32_t>(kDecode[c]) << shift;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kFirst = MakePlacedTable(18);
constexpr std::array<uint32_t, 256> kSecond = MakePlacedTable(12);
constexpr std::array<uint32_t, 256> kThird = MakePlacedTable(6);
constexpr std::array<uint32_t, 256> kFourth = MakePlacedTable(0);

inline uint32_t Group(const char* p) {
  return kFirst[static_cast<unsigned char>(p[0])] | kSecond[static_cast<unsigned char>(p[1])] |
         kThird[static_cast<unsigned char>(p[2])] | kFourth[static_cast<unsigned char>(p[3])];
}

void StoreBigEndian(uint64_t word, uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(out, &word, sizeof word);
}

}  // namespace

size_t Base64DecodeInto(std::string_view text, uint8_t* out, size_t capacity) {
  const char* p = text.data();
  size_t length = text.size(), i = 0, written = 0;
  // Two groups at a time, their six bytes written as one word of eight
  // while the buffer has room for the two bytes past them.
  while (i + 8 <= length && written + 8 <= capacity) {
    const uint32_t first = Group(p + i), second = Group(p + i + 4);
    if ((first | second) & kNotInAlphabet) break;
    const uint64_t bytes = static_cast<uint64_t>(first) << 40 | static_cast<uint64_t>(second) << 16;
    StoreBigEndian(bytes, out + written);
    written += 6;
    i += 8;
  }
  while (i + 4 <= length && written + 3 <= capacity) {
    const uint32_t group = Group(p + i);
    if (group & kNotInAlphabet) break;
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

std::string Base64Encode(const uint8_t* data, size_t size) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) group |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) group |= data[i + 2];
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += i + 1 < size ? alphabet[(group >> 6) & 63] : '=';
    out += i + 2 < size ? alphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace document
