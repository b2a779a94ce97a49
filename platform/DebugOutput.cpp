#include "platform/DebugOutput.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <string>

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
#else
void WriteDebugOutput(const wchar_t* text) { WriteStandardError(text); }
#endif

}  // namespace platform
