/*
 * Turns a file name from a document into a path inside the production's folder and reads that file
 * whole. A name passes two gates: its text is checked first without touching the disk, then the
 * path is made canonical and compared with the folder, which catches links that the text cannot
 * show. Reading goes through both gates, so its failures carry the same reasons. The folder is the
 * one piece of shared state and is guarded by a mutex.
 */
#include "core/ProductionFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "platform/File.h"

namespace core {

namespace ProductionFile {

namespace {

std::mutex folderMutex;
std::filesystem::path folder;  // empty: the working folder

// Tells whether one part of a name is a device. "nul .txt" is cut at the dot to "nul ", trimmed to
// "nul", raised to "NUL" and matched.
bool IsDeviceName(std::string part) {
  // Windows opens a device for such a name whatever follows its first dot,
  // and ignores trailing spaces and dots before it.
  part = part.substr(0, part.find('.'));
  while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
  // Raises ASCII letters alone, so the result does not depend on the locale.
  for (char& c : part) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (part == device) return true;
  }
  // COM and LPT count only with exactly one digit after them: "lpt1" matches, "COM10" and "COMB"
  // do not.
  return part.size() == 4 && (part.compare(0, 3, "COM") == 0 || part.compare(0, 3, "LPT") == 0) && part[3] >= '0' &&
         part[3] <= '9';
}

// Whether `inner` is `outer` or lies below it; both canonical.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Compares whole path elements, not characters, so /prod2 is not taken to lie within /prod.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    // A path ending in a separator yields an empty last element, which would never equal the
    // element `inner` has there.
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

void SetFolder(const std::filesystem::path& newFolder) {
  std::lock_guard<std::mutex> lock(folderMutex);
  folder = newFolder;
}

// Returns a copy, so the caller can go on using it after the lock is released.
std::filesystem::path Folder() {
  std::lock_guard<std::mutex> lock(folderMutex);
  return folder;
}

// The first rule broken gives the reason.
std::string RefusalOf(const std::string& name) {
  if (name.empty()) return "the file name is empty";
  if (name.front() == '/') return "the file name is absolute; name a file inside the production's folder";
  // Read as unsigned, since bytes of UTF-8 text above 0x7F could otherwise be negative and pass
  // for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "the file name holds a control character";
    if (c == '\\') return "the file name holds a backslash; use '/' between folders";
    if (c == ':') return "the file name holds a ':' (a drive or a stream); name a file inside the production's folder";
  }
  size_t start = 0;
  // Each part between slashes is checked by itself: "a/../b" is refused for its second part, while
  // "a..b" passes because the dots are not a whole part.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") return "the file name has a '..' step; name a file inside the production's folder";
    if (IsDeviceName(part)) return "the file name '" + part + "' is a device name on Windows";
    start = end + 1;
  }
  if (name.back() == '/') return "the file name ends with '/', which names a folder";
  return "";
}

// An empty path means failure, and `reason` is written only then. The error_code overloads report
// a missing or unreadable path here instead of throwing.
std::filesystem::path Resolve(const std::string& name, std::string* reason) {
  std::string refusal = RefusalOf(name);
  if (!refusal.empty()) {
    *reason = refusal;
    return {};
  }
  std::error_code code;
  const std::filesystem::path given = Folder();
  // The root is made canonical too, as the comparison below holds only between two canonical
  // paths.
  const std::filesystem::path root = std::filesystem::canonical(given.empty() ? "." : given, code);
  if (code) {
    *reason = "the production's folder cannot be read: " + code.message();
    return {};
  }
  // Follows every link and fails when the file does not exist; the name is taken as UTF-8.
  const std::filesystem::path path = std::filesystem::canonical(root / std::filesystem::u8path(name), code);
  if (code) {
    *reason = code == std::errc::no_such_file_or_directory ? "the file is missing"
                                                           : "the file cannot be opened: " + code.message();
    return {};
  }
  // Must come after links are followed: a link inside the folder has a harmless name but resolves
  // to its target's path.
  if (!IsWithin(path, root)) {
    *reason = "the file leads outside the production's folder through a link";
    return {};
  }
  return path;
}

bool Read(const std::string& name, std::vector<uint8_t>* bytes, std::string* reason) {
  const std::filesystem::path path = Resolve(name, reason);
  if (path.empty()) return false;
  FILE* file = platform::OpenFileForRead(path.wstring());
  if (!file) {
    *reason = std::string("the file cannot be opened: ") + std::strerror(errno);
    return false;
  }
  std::error_code code;
  // The size is checked before any memory is taken for the contents.
  const uintmax_t size = std::filesystem::file_size(path, code);
  bool read = false;
  if (code) {
    *reason = "the file's size cannot be read: " + code.message();
  } else if (size > kMaxBytes) {
    *reason = "the file holds " + std::to_string(size) + " bytes, more than the player reads of one file (" +
              std::to_string(kMaxBytes) + ")";
  } else {
    try {
      bytes->resize(static_cast<size_t>(size));
      // The size was measured apart from the read, so both directions are checked: a file that
      // shrank gives too few bytes, one that grew still has a byte where the end should be. An
      // empty file succeeds with no bytes.
      read = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size() && std::fgetc(file) == EOF;
      if (!read) *reason = "the file cannot be read whole";
    } catch (const std::bad_alloc&) {
      *reason = "there is not enough memory to read the file";
    }
  }
  std::fclose(file);
  // A partial read never reaches the caller.
  if (!read) bytes->clear();
  return read;
}

// Keeps the slash so a file name can be appended directly: "a/b/c.png" gives "a/b/".
std::string FolderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

}  // namespace ProductionFile

}  // namespace core
