/*
 * Opens, classifies, resolves and lists files through Windows calls and std::filesystem, with wide
 * paths passed on unconverted. OpenFileForRead asks KindOf before it opens anything, and
 * ListFolder takes every name from the system and lets Matches choose. A failure the system
 * reports comes back as null, false, kMissing or an empty path.
 */
#include <windows.h>

#include <system_error>
#include <vector>

#include "platform/File.h"

namespace platform {

namespace {

// "*" and "?" match as fnmatch does on Linux, so a production lists the same
// stubs on both systems; FindFirstFile's own patterns differ ("*.*" and
// short names).
bool Matches(const wchar_t* pattern, const wchar_t* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == L'*') {
      // The star tries every rest of the name, the empty one included, and the recursion settles
      // the remaining pattern: for "a*c" and "abc" it tries "bc", which fails, then "c", which
      // matches.
      for (const wchar_t* rest = name;; ++rest) {
        if (Matches(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name || (*pattern != L'?' && *pattern != *name)) return false;
  }
  return !*name;
}

}  // namespace

// A named pipe or a device opens like a file and would wait for a writer.
FILE* OpenFileForRead(const std::wstring& path) {
  if (KindOf(path) != EntryKind::kFile) return nullptr;
  return _wfopen(path.c_str(), L"rb");
}

EntryKind KindOf(const std::wstring& path) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), code);
  if (code || !std::filesystem::exists(status)) return EntryKind::kMissing;
  if (std::filesystem::is_directory(status)) return EntryKind::kFolder;
  return std::filesystem::is_regular_file(status) ? EntryKind::kFile : EntryKind::kOther;
}

std::wstring CanonicalFolder(const std::wstring& path) {
  std::error_code code;
  const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(path), code);
  return code ? std::wstring() : canonical.wstring();
}

FILE* OpenFileForWrite(const std::wstring& path) { return _wfopen(path.c_str(), L"wb"); }

std::filesystem::path ExecutableFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A name that does not fit is cut and the buffer's size returned, so only a smaller length
    // means a whole name; otherwise 260 characters become 520 and so on.
    if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
    name.resize(name.size() * 2);
  }
}

std::filesystem::path ConfigFolder() {
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length == 0) return {};
  std::wstring appData(length, L'\0');
  // The first call counts the terminator, the second does not: for C:\A they give 5 and 4, and the
  // resize drops the spare null.
  appData.resize(GetEnvironmentVariableW(L"APPDATA", appData.data(), length));
  const std::filesystem::path folder = std::filesystem::path(appData) / L"demo-player";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  return code ? std::filesystem::path() : folder;
}

bool ListFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>* names) {
  WIN32_FIND_DATAW entry;
  std::wstring all = folder;
  if (!all.empty() && all.back() != L'/' && all.back() != L'\\') all += L'/';
  HANDLE find = FindFirstFileW((all + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (Matches(pattern.c_str(), entry.cFileName)) names->push_back(entry.cFileName);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

}  // namespace platform
