#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace System {

// The whole file followed by one zero byte, or null on failure (logged).
// `length`, when given, receives the number of bytes before the zero byte.
std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length = nullptr);

}  // namespace System
