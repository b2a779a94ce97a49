/*
 * Captures standard error to check that wide text arrives as UTF-8 with one line break added.
 */
#include <gtest/gtest.h>

#include "platform/DebugOutput.h"

namespace {

TEST(DebugOutput, WritesTheTextAndALineBreakInUtf8) {
  ::testing::internal::CaptureStderr();
  platform::WriteDebugOutput(L"dev 1: caf\u00e9 \U0001F3B5");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "dev 1: caf\xC3\xA9 \xF0\x9F\x8E\xB5\n");
}

}  // namespace
