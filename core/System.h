#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace System {

// The whole file followed by one zero byte, or null on failure (logged).
// `length`, when given, receives the number of bytes before the zero byte.
std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length = nullptr);

// Appends folder + name for every entry matching the pattern, "." and ".."
// included. `folder` ends with "/". An unreadable folder is logged and
// adds nothing.
void ReadFilesInFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>& list);

}  // namespace System
