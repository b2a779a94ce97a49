/*
 * Drives SetupForm with key presses and clicks, then reads the result through ApplyTo, which
 * writes the choices into a PlayerOptions. A table of key sequences covers the rows one by one,
 * and further tests cover the buttons and the text that Remembered gives and Recall reads. A form
 * starts on its first row, so each key sequence depends on the order of the rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/setup/SetupForm.h"

using namespace app;

namespace {

using platform::Key;

struct ChoiceCase {
  const char* name;
  std::vector<Key> keys;
  // What the options become.
  int display;
  bool windowed;
  int width;
  bool vsync;
  double aspect;
  int msaa;
  bool loop;
};

void PrintTo(const ChoiceCase& choice, std::ostream* out) { *out << choice.name; }

class SetupChoices : public ::testing::TestWithParam<ChoiceCase> {};

// The keys a user presses reach the options the show plays with.
TEST_P(SetupChoices, ReachTheOptions) {
  const ChoiceCase& choice = GetParam();
  SetupForm form({"left (1920x1080)", "right (1280x1024)"});
  // Moving and changing values must never end the form. The sequences stop on different rows, so
  // the Enter below also shows that it plays from whichever row is selected.
  for (Key key : choice.keys) EXPECT_EQ(form.ApplyKey(key), SetupForm::Outcome::kChoosing);
  EXPECT_EQ(form.ApplyKey(Key::Enter), SetupForm::Outcome::kPlay);
  PlayerOptions options;
  form.ApplyTo(&options);
  EXPECT_EQ(options.display, choice.display);
  EXPECT_EQ(options.windowed, choice.windowed);
  EXPECT_EQ(options.width, choice.width);
  // The comparison is with a filled optional, so the form has to set vsync even when the user left
  // that row alone.
  EXPECT_EQ(options.vsync, std::optional<bool>(choice.vsync));
  EXPECT_NEAR(options.aspect, choice.aspect, 1e-9);
  EXPECT_EQ(options.msaaSamples, choice.msaa);
  EXPECT_EQ(options.loop, choice.loop);
}

// The rows, from the top, are monitor, mode, size, vsync, aspect, smoothing and loop, with the
// buttons last. In NoWaitAndSixteenByNine three Downs reach vsync, Space turns it off, and one
// more Down and a Right pick 16:9. Up from the monitor wraps to the buttons, so a second Up lands
// on loop. A new row or another default shifts these sequences.
INSTANTIATE_TEST_SUITE_P(
    Keys, SetupChoices,
    ::testing::Values(
        ChoiceCase{"NothingChanged", {}, 0, false, 0, true, 0, 4, false},
        ChoiceCase{"TheSecondMonitor", {Key::Right}, 1, false, 0, true, 0, 4, false},
        ChoiceCase{
            "AWindowOfTheLastSize", {Key::Down, Key::Right, Key::Down, Key::Left}, 0, true, 960, true, 0, 4, false},
        ChoiceCase{"NoWaitAndSixteenByNine",
                   {Key::Down, Key::Down, Key::Down, Key::Space, Key::Down, Key::Right},
                   0,
                   false,
                   0,
                   false,
                   16.0 / 9.0,
                   4,
                   false},
        ChoiceCase{
            "NoSmoothingAndALoop", {Key::Up, Key::Up, Key::Right, Key::Up, Key::Left}, 0, false, 0, true, 0, 1, true},
        ChoiceCase{"UpFromTheTopWrapsToTheButtons", {Key::Up, Key::Up, Key::Right}, 0, false, 0, true, 0, 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The buttons sit at the index just past the last row, which is why Rows().size() addresses them;
// the flag tells Quit (true) from Play (false). A click on an ordinary row only selects it.
TEST(SetupForm, SpaceOnTheButtonsPlaysAndAClickOnQuitQuits) {
  SetupForm form({"only"});
  EXPECT_EQ(form.ApplyKey(Key::Up), SetupForm::Outcome::kChoosing);
  EXPECT_EQ(form.ApplyKey(Key::Space), SetupForm::Outcome::kPlay);
  EXPECT_EQ(form.Click(form.Rows().size(), true), SetupForm::Outcome::kQuit);
  EXPECT_EQ(form.Click(form.Rows().size(), false), SetupForm::Outcome::kPlay);
  EXPECT_EQ(form.Click(1, false), SetupForm::Outcome::kChoosing);
  EXPECT_EQ(form.Selected(), 1u);
}

// What was chosen comes back the next time, and what the file cannot mean
// (a monitor that is gone, a value it never offered) leaves the default.
TEST(SetupForm, ChoicesAreRememberedAndRecalled) {
  SetupForm chosen({"a", "b"});
  // The second monitor, a window of 1920x1080, a 16:10 picture.
  for (Key key :
       {Key::Right, Key::Down, Key::Right, Key::Down, Key::Right, Key::Down, Key::Down, Key::Right, Key::Right}) {
    chosen.ApplyKey(key);
  }
  const std::string remembered = chosen.Remembered();
  SetupForm recalled({"a", "b"});
  recalled.Recall(remembered);
  PlayerOptions b;
  recalled.ApplyTo(&b);
  EXPECT_EQ(b.display, 1);
  EXPECT_TRUE(b.windowed);
  EXPECT_EQ(b.width, 1920);
  EXPECT_NEAR(b.aspect, 16.0 / 10.0, 1e-9);
  // Writing the recalled form out again must give the same text, so nothing is lost or changed by
  // a round trip.
  EXPECT_EQ(recalled.Remembered(), remembered);

  SetupForm fewer({"a"});
  // Line endings are mixed on purpose, and the one usable line, loop, follows the bad ones: a line
  // that is refused must not stop the reading. With one monitor the only valid index is 0, so
  // display 1 is dropped.
  fewer.Recall("display 1\r\nmode sideways\nsize 1x1\nloop yes\r\nnonsense\n\n");
  PlayerOptions c;
  fewer.ApplyTo(&c);
  EXPECT_EQ(c.display, 0);
  EXPECT_FALSE(c.windowed);
  EXPECT_TRUE(c.loop);
}

}  // namespace
