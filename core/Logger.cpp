#include "core/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

#include "core/Node.h"
#include "platform/Text.h"

namespace core {

namespace {

char narrowBuffer[Logger::kBufferLength];
wchar_t wideBuffer[Logger::kBufferLength];

bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'\''; }
bool IsLengthModifier(wchar_t c) {
  return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'j' || c == L'z' || c == L't';
}

// glibc reads "%s" in a wide format as a narrow string; our callers pass wide
// strings, as the Windows runtime expects. Give "%s" and "%c" the wide meaning.
std::wstring ToPortableWideFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      out += *p++;
      continue;
    }
    out += *p++;
    if (*p == L'%') {
      out += *p++;
      continue;
    }
    while (IsFlag(*p)) out += *p++;
    while (*p == L'*' || (*p >= L'0' && *p <= L'9')) out += *p++;
    if (*p == L'.') {
      out += *p++;
      while (*p == L'*' || (*p >= L'0' && *p <= L'9')) out += *p++;
    }
    bool hasLength = IsLengthModifier(*p);
    while (IsLengthModifier(*p)) out += *p++;
    if (!hasLength && (*p == L's' || *p == L'c')) out += L'l';
    if (*p) out += *p++;
  }
  return out;
}

size_t CopyWide(wchar_t* destination, size_t capacity, const wchar_t* source) {
  size_t n = 0;
  while (n + 1 < capacity && source[n]) {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = 0;
  return n;
}

}  // namespace

std::string WithoutLogPrefix(const std::string& message) {
  if (message.rfind('[', 0) != 0) return message;
  const size_t end = message.find("]: ");
  return end == std::string::npos ? message : message.substr(end + 3);
}

namespace {

// A JSON pointer's step for a key: "~" and "/" are escaped.
std::string PointerStep(std::string_view key) {
  std::string step = "/";
  for (char c : key) {
    if (c == '~') {
      step += "~0";
    } else if (c == '/') {
      step += "~1";
    } else {
      step += c;
    }
  }
  return step;
}

}  // namespace

std::string LogSubject::Where() const {
  if (entry < 0) return where;
  std::string pointer = "/nodes/" + std::to_string(entry);
  if (member) pointer += PointerStep(member);
  if (member && !slot.empty()) pointer += PointerStep(slot);
  return pointer;
}

std::string DescribeSubject(const LogSubject* subject) {
  if (!subject) return {};
  std::string text;
  const std::string* file = subject->file;
  if (!file && subject->node) file = subject->node->GetFile();
  if (file) text = *file;
  // A node of a file of its own, such as a library stub, is that file.
  const bool nodeIsFile = subject->node && !subject->node->IsFromDocument() && subject->node->GetFile();
  if (subject->node && !nodeIsFile) {
    if (!text.empty()) text += ": ";
    text += subject->node->Describe();
    const std::string& name = subject->node->GetName();
    if (subject->node->IsFromDocument() && !name.empty()) text += " '" + name + "'";
  }
  const std::string where = subject->Where();
  if (!where.empty()) text += (text.empty() ? "" : " at ") + where;
  return text;
}

const std::string* InternFileName(const std::string& name) {
  static auto* names = new std::set<std::string>();
  return &*names->insert(name).first;
}

std::wstring WithSubject(const LogRecord& record) {
  const std::string subject = DescribeSubject(record.subject);
  if (subject.empty()) return record.text;
  return std::wstring(record.text) + L" [" + platform::FromUtf8(subject) + L"]";
}

LogSubjectScope::LogSubjectScope(const std::string* file, const Node* node, std::string where)
    : enclosing_(Logger::Instance().subject_) {
  if (enclosing_) subject_ = *enclosing_;
  auto clearPlace = [this] {
    subject_.entry = -1;
    subject_.member = nullptr;
    subject_.slot = {};
    subject_.where.clear();
  };
  if (file) {
    subject_.file = file;
    subject_.node = nullptr;
    clearPlace();
  }
  // A node with no origin to name (one still being made, or the engine's
  // own) leaves the enclosing subject as it is.
  if (node && (node->GetNodeClass() || node->GetFile() || !enclosing_) && node != subject_.node) {
    subject_.node = node;
    clearPlace();
    // A node of another file is named with its own.
    if (node->GetFile()) subject_.file = node->GetFile();
  }
  if (!where.empty()) {
    clearPlace();
    subject_.where = std::move(where);
  }
  Logger::Instance().subject_ = &subject_;
}

LogSubjectScope::~LogSubjectScope() { Logger::Instance().subject_ = enclosing_; }

// Made on first use, even from another file's static initialisation, and
// never destroyed, so messages from static destructors still find it.
Logger& Logger::Instance() {
  static Logger* const logger = new Logger();
  return *logger;
}

void Logger::AddSink(const LogSink& sink) { Instance().sinks_.insert(sink); }

void Logger::RemoveSink(const LogSink& sink) { Instance().sinks_.erase(sink); }

void Logger::Deliver(int32_t level) {
  ++messageCount_;
  if (level == LogLevel::Error) ++errorCount_;
  for (const LogSink& sink : sinks_) sink(LogRecord{level, wideBuffer, subject_});
}

void Logger::Print(int32_t level, const wchar_t* prefix, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(narrowBuffer, sizeof narrowBuffer, format, args);
  va_end(args);
  // Messages name files and stubs in UTF-8; byte by byte, an accented name
  // would reach the console and the debugger as two Latin-1 letters.
  const std::wstring widened = platform::FromUtf8(narrowBuffer);
  size_t n = CopyWide(wideBuffer, kBufferLength, prefix);
  CopyWide(wideBuffer + n, kBufferLength - n, widened.c_str());
  Instance().Deliver(level);
}

void Logger::PrintW(int32_t level, const wchar_t* prefix, const wchar_t* format, ...) {
  size_t n = CopyWide(wideBuffer, kBufferLength, prefix);
  std::wstring portable = ToPortableWideFormat(format);
  va_list args;
  va_start(args, format);
  int written = std::vswprintf(wideBuffer + n, kBufferLength - n, portable.c_str(), args);
  va_end(args);
  // On overflow vswprintf reports failure without promising a terminator.
  if (written < 0) wideBuffer[kBufferLength - 1] = 0;
  Instance().Deliver(level);
}

}  // namespace core
