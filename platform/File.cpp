/*
 * Opens files and lists folders through the POSIX calls, converting wide paths to UTF-8 on the way
 * in and names back on the way out.
 */
#include "platform/File.h"

#include <dirent.h>
#include <fnmatch.h>

#include "platform/Text.h"

namespace platform {

FILE* OpenFileForRead(const std::wstring& path) { return std::fopen(ToUtf8(path).c_str(), "rb"); }

bool ListFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>* names) {
  DIR* directory = opendir(ToUtf8(folder).c_str());
  if (!directory) return false;
  std::string narrowPattern = ToUtf8(pattern);
  while (dirent* entry = readdir(directory)) {
    // With no flags set, "*" also matches names that start with a dot.
    if (fnmatch(narrowPattern.c_str(), entry->d_name, 0) == 0) names->push_back(FromUtf8(entry->d_name));
  }
  closedir(directory);
  return true;
}

}  // namespace platform
