/*
 * Opens, classifies, resolves and lists files through POSIX calls and std::filesystem. Wide paths
 * become UTF-8 on the way into the system, and listed names are widened again. The functions share
 * no state, and a failure the system reports comes back as null, false, kMissing or an empty path.
 */
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/File.h"
#include "platform/Text.h"

namespace platform {

// Opened without waiting, so that a pipe is refused rather than waited on,
// and a folder refused here as on Windows (fopen opens one on Linux and
// only the first read fails).
FILE* OpenFileForRead(const std::wstring& path) {
  const int descriptor = open(ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status;
  // The checks look at the opened descriptor, not the path, so they concern the very file that
  // will be read. O_NONBLOCK served only the open and is taken off again.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "rb");
  // On success the stream owns the descriptor and fclose ends it; on failure it is still ours to
  // close.
  if (!file) close(descriptor);
  return file;
}

EntryKind KindOf(const std::wstring& path) {
  struct stat status;
  if (stat(ToUtf8(path).c_str(), &status) != 0) return EntryKind::kMissing;
  if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
  return S_ISREG(status.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

std::wstring CanonicalFolder(const std::wstring& path) {
  char* resolved = realpath(ToUtf8(path).c_str(), nullptr);
  if (!resolved) return {};
  std::wstring canonical = FromUtf8(resolved);
  std::free(resolved);
  return canonical;
}

FILE* OpenFileForWrite(const std::wstring& path) { return std::fopen(ToUtf8(path).c_str(), "wb"); }

std::filesystem::path ExecutableFolder() {
  std::error_code code;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path() : program.parent_path();
}

std::filesystem::path ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  // The XDG base directories are absolute; a relative one is ignored.
  if (config && config[0] == '/') {
    base = config;
  } else if (home && home[0] == '/') {
    // An unset, empty or relative XDG_CONFIG_HOME leads here: HOME=/home/u gives /home/u/.config.
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  std::error_code code;
  std::filesystem::create_directories(base / "demo-player", code);
  // create_directories returns false for a folder that already exists, so the error code decides.
  return code ? std::filesystem::path() : base / "demo-player";
}

bool ListFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>* names) {
  DIR* directory = opendir(ToUtf8(folder).c_str());
  if (!directory) return false;
  std::string narrowPattern = ToUtf8(pattern);
  while (dirent* entry = readdir(directory)) {
    // Without FNM_PERIOD a leading dot is nothing special, so "*" also matches "." and "..".
    if (fnmatch(narrowPattern.c_str(), entry->d_name, 0) == 0) names->push_back(FromUtf8(entry->d_name));
  }
  closedir(directory);
  return true;
}

}  // namespace platform
