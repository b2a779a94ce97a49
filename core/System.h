#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

namespace System {

// The whole file followed by one zero byte, or null on failure (logged).
// `length`, when given, receives the number of bytes before the zero byte.
std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length = nullptr);

// A text file whole, NUL bytes and all, without the UTF-8 byte order mark
// editors on Windows write; false on failure (logged), and for UTF-16 text,
// which is named as such.
bool ReadTextFile(const std::wstring& path, std::string* text);
// The same for a file's bytes read already; false, unlogged, for UTF-16.
bool TextFromBytes(std::string_view bytes, std::string* text);

// Appends folder + name for every entry matching the pattern, "." and ".."
// included. `folder` ends with "/". An unreadable folder is logged and
// adds nothing.
void ReadFilesInFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>& list);

}  // namespace System

}  // namespace core
