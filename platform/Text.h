#pragma once

#include <string>

namespace platform {

// Wide text is UTF-32 here and UTF-16 on Windows; narrow text is UTF-8.
std::string ToUtf8(const wchar_t* text);
std::string ToUtf8(const std::wstring& text);
// Invalid sequences become U+FFFD.
std::wstring FromUtf8(const std::string& text);

}  // namespace platform
