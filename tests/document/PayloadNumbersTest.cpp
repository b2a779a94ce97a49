#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "document/PayloadNumbers.h"

using namespace document;

namespace {

// Vertex texts as exporters write them, and the hard cases for a float
// read through a double: floats printed with 6 to 17 digits, decimals just
// off the midpoint between two neighbouring floats, long and short
// significands at every scale.
std::string RandomVertexText(std::mt19937_64& random) {
  char text[80];
  switch (random() % 4) {
    case 0: {
      const float value = std::bit_cast<float>(static_cast<uint32_t>(random()) & 0xBF7FFFFFu);
      std::snprintf(text, sizeof text, "%.*g", static_cast<int>(6 + random() % 12), static_cast<double>(value));
      break;
    }
    case 1: {
      // Magnitudes from 2^-20 to 2^20, printed to 17 to 19 digits (without
      // an exponent, as the fast way takes them): close
      // enough to the midpoint to tell a wrong rounding.
      const uint32_t exponent = 107 + static_cast<uint32_t>(random() % 41);
      const float below = std::bit_cast<float>((exponent << 23) | (static_cast<uint32_t>(random()) & 0x7FFFFFu));
      const double midpoint = (static_cast<double>(below) + std::nextafter(below, INFINITY)) / 2;
      const double nudge = std::ldexp(static_cast<double>(static_cast<int>(random() % 17) - 8), -56);
      const double value = midpoint * (1 + nudge);
      const int digitsAfterThePoint =
          static_cast<int>(16 + random() % 3) - static_cast<int>(std::floor(std::log10(value)));
      std::snprintf(text, sizeof text, "%.*f", digitsAfterThePoint, value);
      break;
    }
    case 2: {
      const double value = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 90));
      std::snprintf(text, sizeof text, "%s%.*f", random() % 2 ? "-" : "", static_cast<int>(random() % 24), value);
      break;
    }
    default:
      std::snprintf(text, sizeof text, "%llde%d", static_cast<long long>(random() % 2000000) - 1000000,
                    static_cast<int>(random() % 80) - 50);
  }
  return text;
}

// The tree holds a vertex as its correctly rounded double, made a float;
// the payload reader must give that float for every number it takes, and
// leave to the parser only what it cannot read.
TEST(PayloadNumbers, ReadEveryRandomVertexAsTheTreeHoldsIt) {
  for (uint64_t seed : {11u, 12u, 13u, 14u, 15u}) {
    std::mt19937_64 random(seed);
    std::vector<std::string> numbers;
    std::string text;
    for (int i = 0; i < 50000; ++i) {
      numbers.push_back(RandomVertexText(random));
      text += (i ? "," : "") + numbers.back();
    }
    text += "]";
    NumberList<float> list;
    const char* end = ReadPayloadNumbers(text.c_str(), text.c_str() + text.size(), list);
    ASSERT_EQ(*end, ']') << "stopped at " << std::string(end, 40) << " seed " << seed;
    ASSERT_EQ(list.values.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
      double exact = std::strtod(numbers[i].c_str(), nullptr);
      // An integer is held as one, and an integer 0 has no sign.
      if (numbers[i].find_first_of(".eE") == std::string::npos) exact += 0.0;
      const auto expected = static_cast<float>(exact);
      ASSERT_EQ(std::bit_cast<uint32_t>(list.values[i]), std::bit_cast<uint32_t>(expected))
          << numbers[i] << " seed " << seed;
    }
  }
}

}  // namespace
