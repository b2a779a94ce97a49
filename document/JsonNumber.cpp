#include "document/JsonNumber.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace document {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a number's first significant digit stands against the decimal
// point (1 for "1", 0 for "0.1", -1 for "0.01"), with its exponent, held
// far from overflowing: only its sign is asked for.
int64_t DecimalMagnitude(std::string_view text) {
  constexpr int64_t kFar = int64_t{1} << 40;
  size_t at = text.starts_with('-') ? 1 : 0;
  int64_t magnitude = 0;
  bool significant = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    significant = significant || text[at] != '0';
    if (significant) ++magnitude;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at) {
      if (significant) continue;
      if (text[at] != '0') {
        significant = true;
      } else {
        --magnitude;
      }
    }
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool minus = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    int64_t exponent = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) exponent = std::min(exponent * 10 + (text[at] - '0'), kFar);
    magnitude += minus ? -exponent : exponent;
  }
  return magnitude;
}

// Whether the number has neither a fraction nor an exponent.
bool IsInteger(std::string_view text) {
  for (char c : text) {
    if (c == '.' || c == 'e' || c == 'E') return false;
  }
  return true;
}

}  // namespace

bool ReadJsonDouble(std::string_view text, double* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (error != std::errc::result_out_of_range) return error == std::errc{} && end == text.data() + text.size();
  // Out of range either way; a number far below 1 has rounded to 0.
  if (DecimalMagnitude(text) > 0) return false;
  *value = text.starts_with('-') ? -0.0 : 0.0;
  return true;
}

bool ReadJsonNumber(std::string_view text, JsonNumber* number) {
  const bool minus = text.starts_with('-');
  if (IsInteger(text)) {
    uint64_t magnitude = 0;
    const char* digits = text.data() + (minus ? 1 : 0);
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), magnitude);
    if (error == std::errc{} && end == text.data() + text.size()) {
      constexpr uint64_t kIntMagnitude = uint64_t{1} << 31;
      constexpr uint64_t kInt64Magnitude = uint64_t{1} << 63;
      if (!minus) {
        number->kind =
            magnitude <= std::numeric_limits<uint32_t>::max() ? JsonNumber::Kind::kUint : JsonNumber::Kind::kUint64;
        number->unsignedValue = magnitude;
        return true;
      }
      if (magnitude <= kInt64Magnitude) {
        number->kind = magnitude <= kIntMagnitude ? JsonNumber::Kind::kInt : JsonNumber::Kind::kInt64;
        // Negated as unsigned, so that -2^63 needs no signed overflow.
        number->signedValue = static_cast<int64_t>(~magnitude + 1);
        return true;
      }
    }
  }
  number->kind = JsonNumber::Kind::kDouble;
  return ReadJsonDouble(text, &number->doubleValue);
}

}  // namespace document
