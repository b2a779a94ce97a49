#include "platform/ErrorBox.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <system_error>
#include <vector>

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

std::filesystem::path ExecutableFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
    name.resize(name.size() * 2);
  }
}
#else
bool HasStandardError() { return true; }

void ShowErrorBox(const std::string&, const std::string&) {}

std::filesystem::path ExecutableFolder() {
  std::error_code code;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path() : program.parent_path();
}
#endif

}  // namespace platform
