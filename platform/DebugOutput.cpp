#include "platform/DebugOutput.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace platform {

namespace {

void WriteStandardError(const wchar_t* text) {
  std::string line = ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

#ifdef _WIN32
// The debugger's output, as a debugger or DebugView shows it; a console or
// a redirected standard error gets the line too. A console is written in
// UTF-16, since it does not read UTF-8 unless told to.
void WriteDebugOutput(const wchar_t* text) {
  OutputDebugStringW(text);
  OutputDebugStringW(L"\n");
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(error, &mode)) {
    const std::wstring line = std::wstring(text) + L"\n";
    std::fflush(stderr);
    WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  WriteStandardError(text);
}

bool WriteStandardOutput(const std::string& text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0, written = 0;
  std::fflush(stdout);
  if (GetConsoleMode(output, &mode)) {
    // The console reads bytes in its code page (437 and the like), not UTF-8.
    const std::wstring wide = FromUtf8(text);
    return WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  }
  return WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}
#else
void WriteDebugOutput(const wchar_t* text) { WriteStandardError(text); }

bool WriteStandardOutput(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written;
}
#endif

void SayLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> line(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(line.data(), line.size(), format, again);
  va_end(again);
  WriteDebugOutput(FromUtf8(line.data()).c_str());
}

}  // namespace platform
