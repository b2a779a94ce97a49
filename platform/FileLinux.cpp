#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <system_error>

#include "platform/File.h"
#include "platform/Text.h"

namespace platform {

// fopen opens a folder for reading on Linux and only the first read fails;
// a folder is no file to read, so it is refused here, as on Windows.
FILE* OpenFileForRead(const std::wstring& path) {
  FILE* file = std::fopen(ToUtf8(path).c_str(), "rb");
  struct stat status;
  if (file && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

FILE* OpenFileForWrite(const std::wstring& path) { return std::fopen(ToUtf8(path).c_str(), "wb"); }

std::filesystem::path ExecutableFolder() {
  std::error_code code;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path() : program.parent_path();
}

bool ListFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>* names) {
  DIR* directory = opendir(ToUtf8(folder).c_str());
  if (!directory) return false;
  std::string narrowPattern = ToUtf8(pattern);
  while (dirent* entry = readdir(directory)) {
    if (fnmatch(narrowPattern.c_str(), entry->d_name, 0) == 0) names->push_back(FromUtf8(entry->d_name));
  }
  closedir(directory);
  return true;
}

}  // namespace platform
