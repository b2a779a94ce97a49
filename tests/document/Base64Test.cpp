/*
 * Checks Base64Decode and Base64DecodeInto against hand-written pairs and against texts made by a
 * local encoder. The rules pinned here are lenient: padding may be left out, and decoding ends at
 * the first character outside the alphabet while keeping the bytes completed before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Base64.h"

using namespace document;

namespace {

struct Base64Case {
  const char* name;
  std::string text;
  std::string bytes;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, Decodes) { EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes); }

// Each character carries 6 bits, so the lone last "T" of "TWFuT" is too short for a byte, while
// the "TW" before a blank holds 12 bits and gives "M".
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64,
    ::testing::Values(Base64Case{"Empty", "", ""},
                      Base64Case{"RedThenBlue", "AAD///8AAP8=", std::string("\x00\x00\xff\xff\xff\x00\x00\xff", 8)},
                      Base64Case{"FullGroups", "TWFuTWFu", "ManMan"}, Base64Case{"TwoCharactersGiveOneByte", "TQ", "M"},
                      Base64Case{"TwoCharactersPadded", "TQ==", "M"},
                      Base64Case{"ThreeCharactersGiveTwoBytes", "TWE", "Ma"},
                      Base64Case{"ThreeCharactersPadded", "TWE=", "Ma"},
                      Base64Case{"SingleCharacterGivesNothing", "TWFuT", "Man"},
                      Base64Case{"StopsAtALineBreak", "TWFu\nTWFu", "Man"}, Base64Case{"StopsAtABlank", "TW Fu", "M"},
                      Base64Case{"StopsAtTheFirstPadding", "TQ==TWFu", "M"}, Base64Case{"FullyInvalid", "****", ""},
                      Base64Case{"AllSymbols", "+/+/", "\xfb\xff\xbf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64, DecodingIntoASmallBufferStopsAtItsEnd) {
  // The last byte is a sentinel just past the three bytes of room, and must survive.
  uint8_t out[4] = {0, 0, 0, 0xAA};
  EXPECT_EQ(Base64DecodeInto("TWFuTWFu", out, 3), 3u);
  EXPECT_EQ(out[3], 0xAA);
  EXPECT_EQ(Base64DecodeInto("TWFuTWFu", out, 2), 2u);
  EXPECT_EQ(out[1], 'a');
}

// Packs three bytes into 24 bits and cuts them into four symbols. A tail of n bytes gives n + 1
// symbols, then padding: "M" is 0x4D0000, so symbols 19 and 16, "TQ==". The casts to uint8_t keep
// bytes above 0x7F from being sign-extended.
std::string Encode(const std::string& bytes) {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    const size_t characters = std::min<size_t>(bytes.size() - i, 3) + 1;
    for (size_t k = 0; k < 4; ++k) text += k < characters ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

// Long texts go through the decoder's fast path; every length, buffer end
// and place of a bad character must come out as the plain rules say.
TEST(Base64, LongTextsDecodeWholeIntoExactBuffersAndStopAtABadCharacterAnywhere) {
  std::string bytes;
  // As 97 is odd, the 60 values all differ modulo 256, so a misplaced byte shows.
  for (int i = 0; i < 60; ++i) bytes += static_cast<char>(i * 97 + 13);
  for (size_t length = 0; length <= bytes.size(); ++length) {
    const std::string original = bytes.substr(0, length), text = Encode(original);
    std::vector<uint8_t> out(length + 1, 0xAA);
    ASSERT_EQ(Base64DecodeInto(text, out.data(), length), length) << text;
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), original) << text;
    EXPECT_EQ(out[length], 0xAA) << "written past the buffer, " << text;
  }
  const std::string text = Encode(bytes);
  for (size_t bad = 0; bad < text.size(); ++bad) {
    std::string broken = text;
    broken[bad] = '*';
    const size_t rest = bad % 4;
    // Whole groups before the bad character give three bytes each, and 2 or 3 leftover symbols
    // give 1 or 2 more. With bad = 6 that is 3 + 1 = 4 bytes. Sixty bytes encode to 80 symbols
    // without padding, so each position tested held a real symbol.
    EXPECT_EQ(Base64Decode(broken), bytes.substr(0, bad / 4 * 3 + (rest ? rest - 1 : 0))) << broken;
  }
}

}  // namespace
