#pragma once

#include <cstdint>
#include <string>

namespace document {

struct EnumEntry {
  const char* name;
  int32_t value;  // -1 ends a table
};

// Name and value lookups over a constant table that ends with value -1.
class EnumMapper {
 public:
  explicit constexpr EnumMapper(const EnumEntry* table) : table_(table) {}

  // -1 when absent; logs nothing.
  int32_t GetEnumFromString(const std::string& name) const;
  // Null when absent, with an error logged.
  const char* GetStringFromEnum(int32_t value) const;

 private:
  const EnumEntry* table_;
};

extern const EnumMapper kTextureFormatNames;
extern const EnumMapper kSplineComponentNames;

}  // namespace document
