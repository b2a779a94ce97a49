#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/Delegate.h"

namespace LogLevel {
enum : int32_t { Info = 0, Warning = 1, Error = 2 };
}

// What a sink receives. The text lives only for the duration of the call.
struct LogRecord {
  int32_t level;
  const wchar_t* text;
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

// The one process-wide logger. Messages are formatted once into fixed
// buffers and handed to every sink; single-threaded use only.
class Logger {
 public:
  static constexpr int kBufferLength = 30000;

  static void AddSink(const LogSink& sink);
  static void RemoveSink(const LogSink& sink);
  // `format` is a narrow printf format.
  static void Print(int32_t level, const wchar_t* prefix, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // `format` is wide; "%s" and "%c" take wide arguments on every platform.
  static void PrintW(int32_t level, const wchar_t* prefix, const wchar_t* format, ...);
  // How many messages were printed so far: tells whether a call logged.
  static uint64_t MessageCount() { return Instance().messageCount_; }

 private:
  static Logger& Instance();
  void Deliver(int32_t level);

  std::set<LogSink> sinks_;
  uint64_t messageCount_ = 0;
};
