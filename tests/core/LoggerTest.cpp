/*
 * Checks the path of a message from Print and PrintW to the sinks: the wide prefix and the
 * formatted text are joined and arrive as one UTF-8 string. Most tests read the result from a
 * LogCapture, which collects messages while it lives; one registers a sink of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Logger.h"
#include "tests/support/LogCapture.h"

using namespace core;

namespace {

TEST(Logger, PrintHandsTheSinkThePrefixFollowedByTheMessage) {
  LogCapture log;
  Logger::Print(LogLevel::Error, L"[WinMain():103]: ", "Can't initialize BASS");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].level, LogLevel::Error);
  EXPECT_EQ(log.Messages()[0].text, "[WinMain():103]: Can't initialize BASS");
}

// Names in messages are UTF-8; the sinks get them as the same characters,
// not byte by byte.
TEST(Logger, PrintReadsTheMessageAsUtf8) {
  // The accented letter is two bytes in UTF-8 and stands both in the format and in the %s
  // argument, so each way in is checked. Widening byte by byte would turn it into two characters.
  LogCapture log;
  Logger::Print(LogLevel::Info, L"[Capture():1]: ", "caps rel \xC3\xA9 holds %d frame files; not '%s'", 2,
                "12\xC3\xA9");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].text, "[Capture():1]: caps rel \xC3\xA9 holds 2 frame files; not '12\xC3\xA9'");
}

// In a standard wide format %s means a narrow string and %ls a wide one. PrintW takes %s as wide,
// so passing it a char string would be a mistake.
TEST(Logger, PrintWReadsPercentSAsAWideString) {
  LogCapture log;
  Logger::PrintW(LogLevel::Error, L"[System::ReadFilesInFolder():41]: ", L"Cannot read folder: %s",
                 L"engine/m\u00e4in/");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].text, "[System::ReadFilesInFolder():41]: Cannot read folder: engine/m\u00e4in/");
}

struct WideFormatCase {
  const char* name;
  const wchar_t* format;
  const char* expected;
};

class LoggerWideFormat : public ::testing::TestWithParam<WideFormatCase> {};

TEST_P(LoggerWideFormat, MatchesThePortableMeaning) {
  LogCapture log;
  const WideFormatCase& c = GetParam();
  // Every format gets the same three arguments. Formats that use fewer leave the rest unread,
  // which printf-style calls allow, but a new case must take them in this order and with these
  // types.
  Logger::PrintW(LogLevel::Info, L"", c.format, L"ab", 7, L'z');
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, LoggerWideFormat,
                         ::testing::Values(WideFormatCase{"Plain", L"%s %d %c", "ab 7 z"},
                                           WideFormatCase{"WidthAndPrecision", L"[%4s][%-3d][%2c]", "[  ab][7  ][ z]"},
                                           WideFormatCase{"PercentSign", L"100%% %s", "100% ab"},
                                           WideFormatCase{"ExplicitWide", L"%ls", "ab"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Logger, AddingTheSameSinkTwiceDeliversOnce) {
  // The counter is static so that the pointer held by the sink stays valid after the test returns.
  static int calls = 0;
  LogSink sink(&calls, [](void* target, LogRecord) { ++*static_cast<int*>(target); });
  Logger::AddSink(sink);
  Logger::AddSink(sink);
  Logger::Print(LogLevel::Info, L"", "once");
  EXPECT_EQ(calls, 1);
}

// Both texts are longer than the buffer. The result must stay below kBufferLength, keep its
// prefix, and hold nothing but the repeated letter from index 5, the length of the prefix, to the
// end.
TEST(Logger, LongTextsAreCutToTheBuffers) {
  LogCapture log;
  std::string narrow(40000, 'n');
  std::wstring wide(40000, L'w');
  Logger::Print(LogLevel::Info, L"[P]: ", "%s", narrow.c_str());
  Logger::PrintW(LogLevel::Info, L"[W]: ", L"%s", wide.c_str());
  ASSERT_EQ(log.Messages().size(), 2u);
  const std::string& cutNarrow = log.Messages()[0].text;
  EXPECT_LT(cutNarrow.size(), static_cast<size_t>(Logger::kBufferLength));
  EXPECT_EQ(cutNarrow.rfind("[P]: nnn", 0), 0u);
  EXPECT_EQ(cutNarrow.find_first_not_of('n', 5), std::string::npos);
  const std::string& cutWide = log.Messages()[1].text;
  EXPECT_LT(cutWide.size(), static_cast<size_t>(Logger::kBufferLength));
  EXPECT_EQ(cutWide.rfind("[W]: www", 0), 0u);
  EXPECT_EQ(cutWide.find_first_not_of('w', 5), std::string::npos);
}

TEST(Logger, PrefixMacroNamesTheFunctionAndLine) {
  // The check below subtracts one from its own line number, so these two statements must stay on
  // neighbouring lines.
  std::wstring prefix = LOG_PREFIX(L"Slot::Connect");
  EXPECT_EQ(prefix, L"[Slot::Connect():" + std::to_wstring(__LINE__ - 1) + L"]: ");
}

}  // namespace
