#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/Delegate.h"

namespace core {

namespace LogLevel {
enum : int32_t { Info = 0, Warning = 1, Error = 2 };
}

class Node;

// What a message is about, where the code that logs it works on a file or
// on a document's node: the message says what went wrong, the subject where.
// A subject names a node's file through the node itself.
struct LogSubject {
  const std::string* file = nullptr;  // as the production names it: "demo.qmx", "engine/main/uber.shader"
  const Node* node = nullptr;
  // Inside the document: the entry of "nodes" by index, and one of its
  // members ("slots") and the slot in it by name; kept as they are and put
  // into words only when a message is logged, since a load sets them for
  // every entry and slot.
  int64_t entry = -1;
  const char* member = nullptr;
  std::string_view slot;
  // Any other place, such as "line 3, column 5".
  std::string where;

  // A JSON pointer ("/nodes/4/slots/Track") or the other place; empty for none.
  std::string Where() const;
};

// What a sink receives. The text and the subject live only for the
// duration of the call; the subject is null when nothing was being worked on.
struct LogRecord {
  int32_t level;
  const wchar_t* text;
  const LogSubject* subject = nullptr;
};

using LogSink = Delegate<LogRecord>;

// The prefix of a message this program issues from `function` at this line:
// "[Class::Method():123]: ".
#define LOG_PREFIX_WIDEN2(x) L##x
#define LOG_PREFIX_WIDEN(x) LOG_PREFIX_WIDEN2(x)
#define LOG_PREFIX_STRING2(x) #x
#define LOG_PREFIX_STRING(x) LOG_PREFIX_STRING2(x)
#define LOG_PREFIX(function) L"[" function L"():" LOG_PREFIX_WIDEN(LOG_PREFIX_STRING(__LINE__)) L"]: "

// A message as a person reads it: the prefix names our function, not what
// went wrong.
std::string WithoutLogPrefix(const std::string& message);

// One string per file name for the whole run, for subjects and node
// origins to point at.
const std::string* InternFileName(const std::string& name);

// A message with what it is about: "text [demo.qmx: Clip 5 at /nodes/4]".
std::wstring WithSubject(const LogRecord& record);

// "demo.qmx: Clip 5 'intro' at /nodes/4/slots/Track", or empty for no subject.
std::string DescribeSubject(const LogSubject* subject);

// Makes a subject the current one while it lives; each part it leaves
// empty is the enclosing subject's. Scopes nest and end in reverse order.
class LogSubjectScope {
 public:
  LogSubjectScope(const std::string* file, const Node* node, std::string where = {});
  ~LogSubjectScope();
  LogSubjectScope(const LogSubjectScope&) = delete;
  LogSubjectScope& operator=(const LogSubjectScope&) = delete;
  // A place inside the subject, for the messages that follow.
  void SetEntry(int64_t index, const char* member = nullptr) {
    subject_.entry = index;
    subject_.member = member;
    subject_.slot = {};
  }
  void SetSlot(std::string_view slot) { subject_.slot = slot; }

 private:
  LogSubject subject_;
  const LogSubject* enclosing_;
};

// MinGW's C++ runtime formats as C99 does (%zu, %td, %lld), which the
// compiler checks only under the GNU archetype there.
#if defined(__MINGW32__)
#define LOGGER_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define LOGGER_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

// The one process-wide logger. Messages are formatted once into fixed
// buffers and handed to every sink; single-threaded use only.
class Logger {
 public:
  static constexpr int kBufferLength = 30000;

  static void AddSink(const LogSink& sink);
  static void RemoveSink(const LogSink& sink);
  // `format` is a narrow printf format.
  static void Print(int32_t level, const wchar_t* prefix, const char* format, ...) LOGGER_PRINTF_FORMAT(3, 4);
  // `format` is wide; "%s" and "%c" take wide arguments on every platform.
  static void PrintW(int32_t level, const wchar_t* prefix, const wchar_t* format, ...);
  // How many messages were printed so far: tells whether a call logged.
  static uint64_t MessageCount() { return Instance().messageCount_; }
  // How many of them were errors: tells whether an attempt failed.
  static uint64_t ErrorCount() { return Instance().errorCount_; }

 private:
  friend class LogSubjectScope;
  static Logger& Instance();
  void Deliver(int32_t level);

  std::set<LogSink> sinks_;
  uint64_t messageCount_ = 0;
  uint64_t errorCount_ = 0;
  const LogSubject* subject_ = nullptr;
};

}  // namespace core
