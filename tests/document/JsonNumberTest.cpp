/*
 * Checks the reading of JSON numbers in two ways. Random texts go through ReadJsonDouble() and are
 * compared bit for bit with strtod, and a table of boundary values goes through ReadJsonNumber()
 * and JsonNumberAsDouble() to check both kind and value. Numbers too large for a double must be
 * refused, while those too small become zero.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "document/JsonNumber.h"

using namespace document;

namespace {

// Passing '1' as `from` leaves out zero, which callers use for the first digit because JSON allows
// no leading zeros. A count of 0 gives an empty string.
std::string Digits(std::mt19937_64& random, int count, char from = '0') {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(from + random() % ('9' - from + 1));
  return out;
}

// Number texts of the shapes that are hard to round: long significands,
// exponents at both ends of a double's range, subnormals, and decimals
// printed just off the midpoint between two neighbouring doubles.
std::string RandomNumberText(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0: {
      std::string text = random() % 2 ? "-" : "";
      // One number in five has the integer part 0; the others start with a digit from 1 to 9 and
      // have up to 30 digits.
      text += random() % 5 ? Digits(random, 1, '1') + Digits(random, static_cast<int>(random() % 30)) : "0";
      if (random() % 3)
        text += "." + std::string(random() % 4 ? 0 : random() % 40, '0') + Digits(random, 1 + random() % 40);
      if (random() % 2) {
        // From -350 to 349, which passes both ends of a double's range.
        const int exponent = static_cast<int>(random() % 700) - 350;
        text += (random() % 2 ? "e" : "E") + std::to_string(exponent);
      }
      return text;
    }
    case 1: {
      // The mask clears the sign and the lowest exponent bit. The exponent can then never be all
      // ones, so the value is neither infinite nor NaN.
      const double below = std::bit_cast<double>(random() & 0x7FEFFFFFFFFFFFFFull);
      // The midpoint needs one significant bit more than a double has, hence the long double.
      const long double midpoint = (static_cast<long double>(below) + std::nextafter(below, INFINITY)) / 2;
      char text[64];
      // Printing 16 to 23 decimals cuts the midpoint short, so the text lands slightly to one side
      // of it.
      std::snprintf(text, sizeof text, "%.*Le", static_cast<int>(16 + random() % 8), midpoint);
      return text;
    }
    // Exponents from -300 to -329 run through the subnormals, which begin below about 2.2e-308,
    // and on to zero.
    case 2:
      return Digits(random, 1, '1') + "." + Digits(random, 1 + random() % 20) + "e-" +
             std::to_string(300 + random() % 30);
    default:
      // Exponents from 300 to 308, so some numbers pass the largest double, about 1.8e308.
      return Digits(random, 1, '1') + "." + Digits(random, 1 + random() % 20) + "e" +
             std::to_string(300 + random() % 9);
  }
}

// glibc's strtod rounds correctly; the reader must give the same double,
// and refuse exactly the numbers that round to infinity.
TEST(JsonNumber, ReadsEveryRandomNumberAsTheCorrectlyRoundedReferenceDoes) {
  // Fixed seeds make every run read the same texts, and a failure names its seed.
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937_64 random(seed);
    for (int i = 0; i < 100000; ++i) {
      const std::string text = RandomNumberText(random);
      const double expected = std::strtod(text.c_str(), nullptr);
      double value = 0.0;
      const bool read = ReadJsonDouble(text, &value);
      // strtod returns infinity on overflow, and those are the texts the reader has to refuse.
      if (std::isinf(expected)) {
        EXPECT_FALSE(read) << text;
        continue;
      }
      ASSERT_TRUE(read) << text;
      // Comparing bits tells -0.0 from 0.0, which == would not.
      ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text << " seed " << seed;
    }
  }
}

struct NumberCase {
  const char* name;
  const char* text;
  JsonNumber::Kind kind;
  double value;
};

class JsonNumberKinds : public ::testing::TestWithParam<NumberCase> {};

// The kinds the parser's own events give, so the tree tells integers from
// other numbers as it always did.
TEST_P(JsonNumberKinds, AreTheParsersAndTheValueIsRight) {
  JsonNumber number;
  ASSERT_TRUE(ReadJsonNumber(GetParam().text, &number));
  EXPECT_EQ(number.kind, GetParam().kind);
  const double value = JsonNumberAsDouble(number);
  EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(GetParam().value));
}

using Kind = JsonNumber::Kind;
// Kinds change exactly at the limits of the integer types: 4294967295 is kUint and one more is
// kUint64. Integers beyond 64 bits become doubles, so -9223372036854775809 rounds to -2^63. In
// "0.0000000001e-2147483639" the ten decimals take the exponent to -2147483649, one below the
// smallest int.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonNumberKinds,
    ::testing::Values(NumberCase{"Zero", "0", Kind::kUint, 0.0},
                      NumberCase{"MinusZeroAsAnInteger", "-0", Kind::kInt, 0.0},
                      NumberCase{"MinusZeroAsAFraction", "-0.0", Kind::kDouble, -0.0},
                      NumberCase{"LargestUint", "4294967295", Kind::kUint, 4294967295.0},
                      NumberCase{"PastUint", "4294967296", Kind::kUint64, 4294967296.0},
                      NumberCase{"SmallestInt", "-2147483648", Kind::kInt, -2147483648.0},
                      NumberCase{"PastInt", "-2147483649", Kind::kInt64, -2147483649.0},
                      NumberCase{"SmallestInt64", "-9223372036854775808", Kind::kInt64, -9223372036854775808.0},
                      NumberCase{"PastInt64", "-9223372036854775809", Kind::kDouble, -9223372036854775808.0},
                      NumberCase{"LargestUint64", "18446744073709551615", Kind::kUint64, 18446744073709551615.0},
                      NumberCase{"PastUint64", "18446744073709551616", Kind::kDouble, 18446744073709551616.0},
                      NumberCase{"ExponentPastAnInt", "0.0000000001e-2147483639", Kind::kDouble, 0.0},
                      NumberCase{"NegativeExponentPastAnInt", "-1e-99999999999999999999", Kind::kDouble, -0.0},
                      NumberCase{"ZeroWithAHugeExponent", "0e99999999999", Kind::kDouble, 0.0},
                      NumberCase{"ManyZerosThenAnExponentUp", "0.000000000000000000001e+21", Kind::kDouble, 1.0},
                      NumberCase{"SmallestSubnormal", "4.9406564584124654e-324", Kind::kDouble,
                                 4.9406564584124654e-324},
                      NumberCase{"BelowHalfTheSmallestSubnormal", "2.4703282292062327e-324", Kind::kDouble, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The value decides, not the written exponent: 1000e306 and 0.1e310 are both 1e309.
TEST(JsonNumber, RefusesNumbersPastTheLargestDouble) {
  for (const char* text : {"1.8e308", "-1e309", "1000e306", "0.1e310"}) {
    JsonNumber number;
    EXPECT_FALSE(ReadJsonNumber(text, &number)) << text;
  }
}

}  // namespace
