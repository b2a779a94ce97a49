/*
 * Translates names to integer codes and back by a linear search through constant tables. An
 * unknown name quietly gives -1, while an unknown code is logged and gives null.
 */
#include "document/EnumMapper.h"

#include <cstring>

#include "core/Logger.h"

using namespace core;

namespace document {

namespace {

// Also the answer for an unknown name, so no real entry may hold -1.
constexpr int32_t kEndOfTable = -1;

constexpr EnumEntry kTextureFormatTable[] = {
    {"RGBA8", 0}, {"RGBA16", 1}, {"RGBA16F", 2}, {"RGBA32F", 3}, {nullptr, kEndOfTable}};

// Codes are matched by value, not position, so 3 may stand before 2.
constexpr EnumEntry kSplineComponentTable[] = {
    {"base", 0},           {"noise", 1},          {"beat_spike_intensity", 3}, {"beat_spike_frequency", 2},
    {"beat_quantizer", 4}, {nullptr, kEndOfTable}};

}  // namespace

const EnumMapper kTextureFormatNames(kTextureFormatTable);
const EnumMapper kSplineComponentNames(kSplineComponentTable);

int32_t EnumMapper::GetEnumFromString(const std::string& name) const {
  // The end marker's name is null, so its value must be tested before strlen runs.
  for (const EnumEntry* entry = table_; entry->value != kEndOfTable; ++entry) {
    if (name.size() == std::strlen(entry->name) && name == entry->name) return entry->value;
  }
  return kEndOfTable;
}

const char* EnumMapper::GetStringFromEnum(int32_t value) const {
  const EnumEntry* entry = table_;
  for (; entry->value != kEndOfTable; ++entry) {
    if (entry->value == value) return entry->name;
  }
  Logger::PrintW(LogLevel::Error, L"[EnumMapper<char>::GetStringFromEnum():108]: ",
                 L"GetStringFromEnum: Unknown enum: %d.", value);
  return nullptr;
}

}  // namespace document
