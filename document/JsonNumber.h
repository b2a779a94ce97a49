#pragma once

#include <cstdint>
#include <string_view>

namespace document {

// Numbers read from their text, the same way wherever they stand in a
// document: in the tree or in a payload array. The parser hands every
// number over as text, because its own arithmetic adds a number's exponent
// to its count of digits in an int, which long exponents overflow.

// The double nearest to `text`, a number in JSON's grammar; 0 of the
// number's sign for one too small for a double. False for one too large.
bool ReadJsonDouble(std::string_view text, double* value);

// A number as the parser's events would give it: an integer in the
// smallest of its kinds that holds it, anything else a double.
struct JsonNumber {
  enum class Kind { kUint, kInt, kUint64, kInt64, kDouble };
  Kind kind = Kind::kDouble;
  uint64_t unsignedValue = 0;
  int64_t signedValue = 0;
  double doubleValue = 0.0;
};

// False for a number too large for a double.
bool ReadJsonNumber(std::string_view text, JsonNumber* number);

// The number as a double, as the tree's GetDouble gives it.
inline double JsonNumberAsDouble(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::kUint:
    case JsonNumber::Kind::kUint64: return static_cast<double>(number.unsignedValue);
    case JsonNumber::Kind::kInt:
    case JsonNumber::Kind::kInt64: return static_cast<double>(number.signedValue);
    case JsonNumber::Kind::kDouble: break;
  }
  return number.doubleValue;
}

// Hands a number over to `handler` as the event of its kind.
template <typename Handler>
bool HandJsonNumberTo(Handler& handler, const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::kUint: return handler.Uint(static_cast<unsigned>(number.unsignedValue));
    case JsonNumber::Kind::kInt: return handler.Int(static_cast<int>(number.signedValue));
    case JsonNumber::Kind::kUint64: return handler.Uint64(number.unsignedValue);
    case JsonNumber::Kind::kInt64: return handler.Int64(number.signedValue);
    case JsonNumber::Kind::kDouble: break;
  }
  return handler.Double(number.doubleValue);
}

}  // namespace document
