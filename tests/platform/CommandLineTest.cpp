/*
 * Feeds whole command lines to platform::SplitWindowsCommandLine and compares the argument lists,
 * program name included. Each case is a row in the table below and runs as a test of its own,
 * named after the row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace {

struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> arguments;
};

// GoogleTest finds this by name and prints the case's name in failures.
void PrintTo(const SplitCase& split, std::ostream* out) { *out << split.name; }

class WindowsCommandLine : public ::testing::TestWithParam<SplitCase> {};

// A backslash before a quote normally makes the quote literal, so quote\"inside stays one word. In
// a quoted argument, when a blank or the line's end follows, the backslash is kept and the quote
// closes: "C:\x y\" gives C:\x y\.
TEST_P(WindowsCommandLine, SplitsAsWindowsProgramsDoButEndsAFolderAtBackslashQuote) {
  EXPECT_EQ(platform::SplitWindowsCommandLine(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLine,
    ::testing::Values(
        SplitCase{"Plain", "player.exe --dev  --size 320x180", {"player.exe", "--dev", "--size", "320x180"}},
        SplitCase{"QuotedProgramAndBlanks",
                  "\"C:\\Program Files\\p\\player.exe\" \"my prod\" --loop",
                  {"C:\\Program Files\\p\\player.exe", "my prod", "--loop"}},
        // As PowerShell 5.1 passes 'C:\x y\'.
        SplitCase{"FolderEndingInBackslashQuote",
                  "player.exe \"Z:\\x y\\player-windows\\\" --capture trail-frames --size 160x90",
                  {"player.exe", "Z:\\x y\\player-windows\\", "--capture", "trail-frames", "--size", "160x90"}},
        SplitCase{"FolderEndingTheLine", "player.exe \"C:\\x y\\\"", {"player.exe", "C:\\x y\\"}},
        SplitCase{"DoubledBackslashesBeforeAQuote", "p \"a\\\\\" b", {"p", "a\\", "b"}},
        SplitCase{"EscapedQuoteInsideAWord", "p quote\\\"inside", {"p", "quote\"inside"}},
        SplitCase{"BackslashesElsewhereStay", "p C:\\a\\b\\ c", {"p", "C:\\a\\b\\", "c"}},
        SplitCase{"EmptyQuoted", "p \"\" x", {"p", "", "x"}}, SplitCase{"Utf8", "p caf\xC3\xA9", {"p", "caf\xC3\xA9"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
