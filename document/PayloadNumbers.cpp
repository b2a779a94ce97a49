#include "document/PayloadNumbers.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "document/JsonNumber.h"

namespace document {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
const char* SkipSpace(const char* at) {
  while (IsSpace(*at)) ++at;
  return at;
}

constexpr uint64_t kTenToTheEighth = 100000000;

// Eight decimal digits read as one number in a few steps instead of eight
// dependent ones. Needs eight readable bytes at `at`.
bool ReadEightDigits(const char* at, uint32_t* value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  // Each byte from '0' to '9', and none past '9' (adding 6 carries those).
  if (((bytes & kHighNibbles) | (((bytes + 0x0606060606060606) & kHighNibbles) >> 4)) != 0x3333333333333333) {
    return false;
  }
  bytes -= 0x3030303030303030;
  bytes = bytes * 10 + (bytes >> 8);  // pairs of digits
  bytes = (((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
           (((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
          32;
  *value = static_cast<uint32_t>(bytes);
  return true;
}

// How many digits a number of up to eight has; none for 0.
int DecimalDigits(uint32_t value) {
  static constexpr uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  // log10 from log2 (1233 / 4096 is just over log10(2)), then corrected.
  const int estimate = (std::bit_width(value) * 1233) >> 12;
  return estimate + (value >= kPowersOfTen[estimate]);
}

// The numbers that make up payload arrays, read as the tree's numbers are
// (ReadJsonNumber): both are correctly rounded.
// Each returns the end of the number, or nullptr for one it leaves to the
// parser: anything malformed or too large, and for indices anything but a
// plain unsigned integer of up to nine digits.
constexpr int kMaxIntegerDigits = 9;  // stays below 2^31 either sign

const char* ScanIndex(const char* at, uint32_t* index) {
  uint32_t value = 0;
  int digits = 0;
  if (*at == '0') {
    ++at;
  } else {
    for (; IsDigit(*at) && digits < kMaxIntegerDigits; ++at, ++digits) value = value * 10 + (*at - '0');
    if (digits == 0) return nullptr;
  }
  if (IsDigit(*at) || *at == '.' || *at == 'e' || *at == 'E') return nullptr;
  *index = value;
  return at;
}

// Past a number in JSON's grammar at `at`, or null where none starts or
// where the parser might refuse it as too large (a long integer part, a
// large positive exponent): it then says so itself.
const char* SkipNumber(const char* at) {
  constexpr int kSafeDigits = 300;
  if (*at == '-') ++at;
  if (*at == '0') {
    ++at;
  } else if (IsDigit(*at)) {
    const char* digits = at;
    while (IsDigit(*at)) ++at;
    if (at - digits > kSafeDigits) return nullptr;
  } else {
    return nullptr;
  }
  if (*at == '.') {
    if (!IsDigit(*++at)) return nullptr;
    while (IsDigit(*at)) ++at;
  }
  if (*at == 'e' || *at == 'E') {
    ++at;
    const bool minus = *at == '-';
    if (*at == '+' || *at == '-') ++at;
    if (!IsDigit(*at)) return nullptr;
    int exponent = 0;
    for (; IsDigit(*at); ++at) {
      if (!minus && (exponent = exponent * 10 + (*at - '0')) > kSafeDigits) return nullptr;
    }
  }
  return at;
}

// The rare vertex the one-pass reading leaves, read by the tree's own reader.
const char* ReadVertexAsTheTree(const char* at, float* vertex) {
  const char* after = SkipNumber(at);
  JsonNumber number;
  if (!after || !ReadJsonNumber(std::string_view(at, static_cast<size_t>(after - at)), &number)) return nullptr;
  *vertex = static_cast<float>(JsonNumberAsDouble(number));
  return after;
}

// The float the tree's correctly rounded double rounds to, from an
// estimate: a significand of up to 19 digits made a double and multiplied
// by a power of ten rounded to a double is within two units of the
// double's last place of the exact value (three roundings of half a unit).
// Unless that is near the midpoint between two floats, the exact value, its
// correctly rounded double and the estimate all round to the same float.
// False where it is near, or out of the estimate's reach.
bool FloatFromEstimate(uint64_t significand, int scale, bool minus, float* vertex) {
  static constexpr double kPowersOfTen[] = {
      1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
      1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,  1e7,
      1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21, 1e22};
  constexpr int kReach = 22;
  if (scale < -kReach || scale > kReach) return false;
  const double estimate = static_cast<double>(significand) * kPowersOfTen[scale + kReach];
  // Normal floats only, where a float's unit is 2^29 of the double's.
  if (!(estimate >= 0x1p-125 && estimate <= 0x1p126)) return false;
  constexpr uint64_t kBitsBelowAFloat = (uint64_t{1} << 29) - 1;
  constexpr uint64_t kMidpoint = uint64_t{1} << 28;
  constexpr uint64_t kMargin = 8;  // units of the double, against the estimate's two
  const uint64_t below = std::bit_cast<uint64_t>(estimate) & kBitsBelowAFloat;
  if (below > kMidpoint - kMargin && below < kMidpoint + kMargin) return false;
  const auto rounded = static_cast<float>(estimate);
  *vertex = minus ? -rounded : rounded;
  return true;
}

// Most vertices are plain decimals of up to 19 digits, read here in one
// pass; anything else, and any doubt, goes the tree's way.
const char* ScanVertex(const char* at, const char* end, float* vertex) {
  constexpr int kMaxSignificantDigits = 19;  // below 2^64
  const char* p = at;
  const bool minus = *p == '-';
  if (minus) ++p;
  uint64_t significand = 0;
  int significantDigits = 0, scale = 0;
  if (*p == '0') {
    ++p;
  } else {
    for (; IsDigit(*p); ++p) {
      if (++significantDigits > kMaxSignificantDigits) return ReadVertexAsTheTree(at, vertex);
      significand = significand * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (significantDigits == 0) return nullptr;
  }
  bool integer = true;
  if (*p == '.') {
    integer = false;
    ++p;
    uint32_t eight;
    while (end - p >= 8 && ReadEightDigits(p, &eight)) {
      significantDigits += significand != 0 ? 8 : DecimalDigits(eight);
      if (significantDigits > kMaxSignificantDigits) return ReadVertexAsTheTree(at, vertex);
      significand = significand * kTenToTheEighth + eight;
      scale -= 8;
      p += 8;
    }
    for (; IsDigit(*p); ++p, --scale) {
      if (significand != 0 || *p != '0') ++significantDigits;
      if (significantDigits > kMaxSignificantDigits) return ReadVertexAsTheTree(at, vertex);
      significand = significand * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (scale == 0) return nullptr;
  }
  if (*p == 'e' || *p == 'E' || IsDigit(*p)) return ReadVertexAsTheTree(at, vertex);
  if (significand == 0) {
    // "-0.0" keeps its sign in the tree, "-0" does not.
    *vertex = minus && !integer ? -0.0f : 0.0f;
    return p;
  }
  return FloatFromEstimate(significand, scale, minus, vertex) ? p : ReadVertexAsTheTree(at, vertex);
}

const char* ScanNumber(const char* at, const char* end, float* vertex) { return ScanVertex(at, end, vertex); }
const char* ScanNumber(const char* at, const char*, uint32_t* index) { return ScanIndex(at, index); }

template <typename T>
const char* ReadElements(const char* at, const char* end, NumberList<T>& list) {
  at = SkipSpace(at);
  for (;;) {
    T value;
    const char* after = ScanNumber(at, end, &value);
    if (!after) return at;
    const char* next = SkipSpace(after);
    if (*next == ']') {
      list.Append(value);
      return next;
    }
    if (*next != ',') return at;
    next = SkipSpace(next + 1);
    // The parser reports "1,]" at the "]" and "1," at the end of the text
    // only when it has seen the comma itself.
    if (*next == ']' || *next == '\0') return at;
    list.Append(value);
    at = next;
  }
}

}  // namespace

const char* ReadPayloadNumbers(const char* at, const char* end, NumberList<float>& list) {
  return ReadElements(at, end, list);
}

const char* ReadPayloadNumbers(const char* at, const char* end, NumberList<uint32_t>& list) {
  return ReadElements(at, end, list);
}

}  // namespace document
