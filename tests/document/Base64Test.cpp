#include "document/Base64.h"

#include <gtest/gtest.h>

namespace {

struct Base64Case {
  const char* name;
  std::string text;
  std::string bytes;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, Decodes) { EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64,
    ::testing::Values(Base64Case{"Empty", "", ""},
                      Base64Case{"RedThenBlue", "AAD///8AAP8=", std::string("\x00\x00\xff\xff\xff\x00\x00\xff", 8)},
                      Base64Case{"FullGroups", "TWFuTWFu", "ManMan"},
                      Base64Case{"TwoCharactersGiveOneByte", "TQ", "M"},
                      Base64Case{"TwoCharactersPadded", "TQ==", "M"},
                      Base64Case{"ThreeCharactersGiveTwoBytes", "TWE", "Ma"},
                      Base64Case{"ThreeCharactersPadded", "TWE=", "Ma"},
                      Base64Case{"SingleCharacterGivesNothing", "TWFuT", "Man"},
                      Base64Case{"StopsAtALineBreak", "TWFu\nTWFu", "Man"},
                      Base64Case{"StopsAtABlank", "TW Fu", "M"},
                      Base64Case{"StopsAtTheFirstPadding", "TQ==TWFu", "M"},
                      Base64Case{"FullyInvalid", "****", ""},
                      Base64Case{"AllSymbols", "+/+/", "\xfb\xff\xbf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64, DecodingIntoASmallBufferStopsAtItsEnd) {
  uint8_t out[4] = {0, 0, 0, 0xAA};
  EXPECT_EQ(Base64DecodeInto("TWFuTWFu", out, 3), 3u);
  EXPECT_EQ(out[3], 0xAA);
  EXPECT_EQ(Base64DecodeInto("TWFuTWFu", out, 2), 2u);
  EXPECT_EQ(out[1], 'a');
}

}  // namespace
