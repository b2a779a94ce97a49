/*
 * Tells whether standard error has a usable handle and shows fatal errors in a modal box on
 * Windows; elsewhere the answer is fixed and the box does nothing.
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
  return error != nullptr && error != INVALID_HANDLE_VALUE;
}

void ShowErrorBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, FromUtf8(text).c_str(), FromUtf8(title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

#else
bool HasStandardError() { return true; }

void ShowErrorBox(const std::string&, const std::string&) {}

#endif

}  // namespace platform
