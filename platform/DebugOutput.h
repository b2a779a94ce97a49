#pragma once

#include <string>

#ifdef __MINGW32__
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

namespace platform {

// The debugger output of this platform: the text, then a line break. On
// Linux that is standard error in UTF-8; on Windows the debugger's output
// and, when there is one, standard error.
void WriteDebugOutput(const wchar_t* text);

// One line of the player's own (UTF-8, printf's format) where its log lines
// go: the debugger's output and standard error, a console in its own
// encoding. A shortcut's user reads the debugger's output.
void SayLine(const char* format, ...) PLATFORM_PRINTF_FORMAT(1, 2);

// Text (UTF-8) on standard output as it is, or, on a Windows console, in
// the console's own encoding. False when there is no standard output to
// write to (a shortcut's start on Windows).
bool WriteStandardOutput(const std::string& text);

}  // namespace platform
