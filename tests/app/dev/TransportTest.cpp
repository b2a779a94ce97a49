/*
 * Checks two parts of the transport display and control: how status fields are wrapped into lines
 * of a given width, and how speed keys act at the ends of their range. The wrapping cases are
 * table rows run through one parameterized test. The key test reads TakeMoved as a flag that
 * clears when read, so it is drained before each press that matters.
 */
#include <gtest/gtest.h>

#include "app/dev/StatusText.h"
#include "app/dev/Transport.h"

namespace {

struct WrapCase {
  const char* name;
  std::vector<std::string> fields;
  size_t width;
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase& wrap, std::ostream* out) { *out << wrap.name; }

class WrapFieldsTable : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapFieldsTable, BreaksBetweenFieldsThenWordsThenLetters) {
  EXPECT_EQ(WrapFields(GetParam().fields, "  ", GetParam().width), GetParam().lines);
}

// The two-space separator counts towards the width. In FieldsMoveDownWhole, 21 + 2 + 6 = 29
// exceeds 24, so PAUSED moves down, where 6 + 2 + 9 = 17 fits. Width 0 still places one letter per
// line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapFieldsTable,
    ::testing::Values(
        WrapCase{"AllOnOneLine", {"BAR 1", "PAUSED"}, 40, {"BAR 1  PAUSED"}},
        WrapCase{"FieldsMoveDownWhole",
                 {"BAR 15 BEAT 2 (57.81)", "PAUSED", "SPEED 1/2"},
                 24,
                 {"BAR 15 BEAT 2 (57.81)", "PAUSED  SPEED 1/2"}},
        WrapCase{"ALongFieldBreaksBetweenWords", {"LOOP 16.00-20.00 (L: OFF)"}, 18, {"LOOP 16.00-20.00", "(L: OFF)"}},
        WrapCase{"AWordLongerThanALineBreaksBetweenLetters", {"UNEXPECTEDLY"}, 5, {"UNEXP", "ECTED", "LY"}},
        WrapCase{"NoWidthStillShowsEverything", {"AB"}, 0, {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The transport with no music open: what it does to the playhead.
class TransportTest : public ::testing::Test {
 protected:
  TransportTest() : transport_(audio_, 0) {
    transport_.SetMovie(200, 135.0f / 60);
    transport_.TakeMoved();
  }
  // Declared before transport_, which takes it in its constructor, so it is built first and
  // destroyed last.
  platform::AudioOutput audio_;
  Transport transport_;
};

// At full speed `]` changes nothing, so the music is not moved (a seek can
// be heard); at the slowest `[` likewise.
TEST_F(TransportTest, ASpeedKeyAtItsLimitMovesNothing) {
  transport_.SeekTo(40, 1000);
  transport_.TakeMoved();
  transport_.ApplyKey(platform::Key::Faster, 1500);
  EXPECT_FALSE(transport_.TakeMoved());
  EXPECT_EQ(transport_.Speed(), Transport::kMaxSpeed);
  // These presses do change the speed, so the moves they cause are taken before the one press at
  // the lower limit.
  for (int i = 0; i < 4; ++i) transport_.ApplyKey(platform::Key::Slower, 1500);
  transport_.TakeMoved();
  transport_.ApplyKey(platform::Key::Slower, 1600);
  EXPECT_FALSE(transport_.TakeMoved());
  EXPECT_EQ(transport_.Speed(), Transport::kMinSpeed);
}

}  // namespace
