/*
 * Finds out whether standard error leads anywhere and shows message boxes on Windows; elsewhere
 * the answer is fixed and showing does nothing.
 */
#include "platform/ErrorBox.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/Text.h"

namespace platform {

#ifdef _WIN32
bool HasStandardError() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A process without the handle gets null and a failed query INVALID_HANDLE_VALUE, so both count
  // as none.
  return error != nullptr && error != INVALID_HANDLE_VALUE;
}

void ShowMessageBox(const std::string& title, const std::string& text, BoxKind kind) {
  const UINT icon = kind == BoxKind::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, FromUtf8(text).c_str(), FromUtf8(title).c_str(), MB_OK | icon | MB_SETFOREGROUND);
}

#else
bool HasStandardError() { return true; }

void ShowMessageBox(const std::string&, const std::string&, BoxKind) {}

#endif

}  // namespace platform
