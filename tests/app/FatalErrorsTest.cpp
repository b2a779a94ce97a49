#include <gtest/gtest.h>

#include "app/FatalErrors.h"
#include "core/Logger.h"

using namespace core;

using namespace app;

namespace {

struct ShowCase {
  const char* name;
  bool hasStandardError;
  bool shown;
};

// GoogleTest finds this by its name and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const ShowCase& show, std::ostream* out) { *out << show.name; }

class FatalErrorsShown : public ::testing::TestWithParam<ShowCase> {};

// A double-click leaves no console: the box is all the person sees, a
// capture's included. A console or a redirected standard error (a batch
// job's log) has the messages already.
TEST_P(FatalErrorsShown, OnlyWhereNothingElseShowsThem) {
  FatalErrors errors;
  Logger::Print(LogLevel::Info, L"[Engine::Start():1]: ", "Reading the stubs.");
  Logger::Print(LogLevel::Error, L"[System::ReadFile():27]: ", "demo.mp3: cannot open it");
  Logger::Print(LogLevel::Error, L"[HasRequiredStubs():30]: ", "The stub \"uber\" is missing.");
  std::string title, text;
  int shown = 0;
  errors.ShowIfUnseen(GetParam().hasStandardError, "C:\\Users\\me\\D\xC3\xA9mo",
                      [&](const std::string& t, const std::string& s) {
                        ++shown;
                        title = t;
                        text = s;
                      });
  EXPECT_EQ(shown, GetParam().shown ? 1 : 0);
  if (!GetParam().shown) return;
  EXPECT_EQ(title, "Demo player");
  EXPECT_EQ(text,
            "The player could not go on:\n\ndemo.mp3: cannot open it\nThe stub \"uber\" is missing.\n\n"
            "The production's folder is C:\\Users\\me\\D\xC3\xA9mo.");
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalErrorsShown,
                         ::testing::Values(ShowCase{"DoubleClicked", false, true},
                                           ShowCase{"FromAConsole", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FatalErrors, ManyErrorsShowTheFirstFewAndCountTheRest) {
  FatalErrors errors;
  // Eleven errors, numbered 0 to 10: the first six are listed, up to number 5, and the other five
  // are counted.
  for (int i = 0; i < 11; ++i) errors.Add("The stub " + std::to_string(i) + " is missing.");
  const std::string text = errors.Text("/p");
  EXPECT_NE(text.find("The stub 5 is missing."), std::string::npos);
  EXPECT_EQ(text.find("The stub 6 is missing."), std::string::npos);
  EXPECT_NE(text.find("... and 5 more."), std::string::npos);
}

// Without a production there is no folder to name: the error names the
// places it was looked for in itself.
TEST(FatalErrors, WithoutAProductionNamesNoFolder) {
  FatalErrors errors;
  errors.Add("There is no production to play: no demo.qmx in 'C:\\users\\root'.");
  EXPECT_EQ(errors.Text(""),
            "The player could not go on:\n\nThere is no production to play: no demo.qmx in 'C:\\users\\root'.\n");
}

}  // namespace
