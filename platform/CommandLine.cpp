/*
 * Builds the argument list, program name first. On Windows, CommandLineArguments ignores its
 * parameters, may attach the parent's console, and hands the system's command line as UTF-8 to
 * SplitWindowsCommandLine; elsewhere it copies argv. The splitter moves one index through the
 * line, taking the name by simpler rules than the arguments after it.
 */
#include "platform/CommandLine.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

#include <cstdio>

#include "platform/Text.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  size_t at = 0;
  // The program's name: quoted or up to a blank, with no escapes.
  if (at < line.size() && line[at] == '"') {
    const size_t end = line.find('"', at + 1);
    // Without a closing quote the name runs to the end of the line.
    arguments.push_back(line.substr(at + 1, (end == std::string::npos ? line.size() : end) - at - 1));
    at = end == std::string::npos ? line.size() : end + 1;
  } else {
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    arguments.push_back(line.substr(at, end - at));
    at = end;
  }
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
      if (line[at] == '\\') {
        size_t backslashes = 0;
        while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
        if (at >= line.size() || line[at] != '"') {
          argument.append(backslashes, '\\');
          continue;
        }
        // Each pair of backslashes before a quote yields one; after an even count `at` still
        // points at the quote, which the next pass handles.
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 0) continue;  // the quote opens or closes
        // An odd count normally makes the quote literal: a\"b gives a"b. In "C:\x y\" the count is
        // 1, so 1 / 2 adds nothing above and the closing case adds the one backslash.
        const bool closing = quoted && (at + 1 >= line.size() || IsBlank(line[at + 1]));
        if (closing) {
          argument += '\\';
          quoted = false;
        } else {
          argument += '"';
        }
        ++at;
        continue;
      }
      if (line[at] == '"') {
        // Inside quotes a doubled quote is one literal quote: "a""b" gives a"b.
        if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
          argument += '"';
          at += 2;
          continue;
        }
        quoted = !quoted;
        ++at;
        continue;
      }
      argument += line[at++];
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

#ifdef _WIN32
std::vector<std::string> CommandLineArguments(int, char**) {
  // A windowed program started from a console has no standard streams of
  // its own; that console takes its messages and --help.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A redirected standard error has a valid handle, so it stays as it is.
  if ((error == nullptr || error == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
  return SplitWindowsCommandLine(ToUtf8(GetCommandLineW()));
}
#else
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
#endif

}  // namespace platform
