#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Wide text is UTF-32 here and UTF-16 on Windows; narrow text is UTF-8.
std::string ToUtf8(const wchar_t* text);
std::string ToUtf8(const std::wstring& text);
// Invalid sequences become U+FFFD on Windows; on Linux, where names are
// bytes, each of their bytes is kept (as U+DC80 to U+DCFF), and ToUtf8
// gives it back.
std::wstring FromUtf8(const std::string& text);

// A path given in UTF-8 (on the command line, in a document) as the system
// names it, and back: the standard library reads a narrow path in the
// system's code page on Windows.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// Whether two names (UTF-8) name the same file as the file system compares
// them: letter case aside on Windows, byte for byte elsewhere.
bool SameFileName(const std::string& a, const std::string& b);

}  // namespace platform
