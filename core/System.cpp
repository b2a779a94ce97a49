/*
 * Loads whole files into memory and lists folder entries, using the platform layer to open and
 * enumerate wide paths. ReadTextFile builds on ReadFile and hands the bytes to TextFromBytes,
 * which settles the encoding. Failures are logged where they occur, except that TextFromBytes only
 * returns false and leaves the message to its caller.
 */
#include "core/System.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string_view>

#include "core/Logger.h"
#include "platform/File.h"

namespace core {

namespace System {

namespace {

// Buffer sizes are kept in 32 bits; larger files are refused.
constexpr uint64_t kMaxFileLength = std::numeric_limits<uint32_t>::max() - 1;

// Seeks to the end to measure, then rewinds so the caller reads from the first byte; -1 when a
// step fails.
int64_t FileLength(FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  int64_t length = ftello(file);
  if (fseeko(file, 0, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace

std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length) {
  FILE* file = platform::OpenFileForRead(path);
  if (!file) {
    Logger::PrintW(LogLevel::Error, L"[System::ReadFile():9]: ", L"Cannot open file for read: %s", path.c_str());
    return nullptr;
  }
  int64_t size = FileLength(file);
  std::unique_ptr<char[]> buffer;
  // A length of -1, an oversized file and a failed allocation all leave the buffer null, so the
  // one branch below handles them. The largest length, 4294967294, plus the zero byte still fits
  // 32 bits.
  if (size >= 0 && static_cast<uint64_t>(size) <= kMaxFileLength) {
    buffer.reset(new (std::nothrow) char[size + 1]);
  }
  // The null test comes first, so fread never sees a missing buffer. An empty file passes, as 0
  // equals 0.
  if (!buffer || std::fread(buffer.get(), 1, size, file) != static_cast<size_t>(size)) {
    std::fclose(file);
    Logger::PrintW(LogLevel::Error, L"[System::ReadFile():22]: ", L"Cannot read file: %s", path.c_str());
    return nullptr;
  }
  buffer[size] = 0;
  std::fclose(file);
  if (length) *length = static_cast<size_t>(size);
  Logger::PrintW(LogLevel::Info, L"[System::ReadFile():27]: ", L"Reading file done: %s", path.c_str());
  return buffer;
}

bool TextFromBytes(std::string_view bytes, std::string* text) {
  // On refusal the output string keeps its old content.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return false;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  text->assign(bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes);
  return true;
}

bool ReadTextFile(const std::wstring& path, std::string* text) {
  size_t length = 0;
  std::unique_ptr<char[]> buffer = ReadFile(path, &length);
  if (!buffer) return false;
  if (TextFromBytes(std::string_view(buffer.get(), length), text)) return true;
  Logger::PrintW(LogLevel::Error, LOG_PREFIX(L"System::ReadTextFile"),
                 L"%s is UTF-16 text; save it as UTF-8 to use it.", path.c_str());
  return false;
}

void ReadFilesInFolder(const std::wstring& folder, const std::wstring& pattern, std::vector<std::wstring>& list) {
  std::vector<std::wstring> names;
  // An empty listing counts as a failure too.
  if (!platform::ListFolder(folder, pattern, &names) || names.empty()) {
    Logger::PrintW(LogLevel::Error, L"[System::ReadFilesInFolder():41]: ", L"Cannot read folder: %s", folder.c_str());
    return;
  }
  for (const std::wstring& name : names) list.push_back(folder + name);
}

}  // namespace System

}  // namespace core
