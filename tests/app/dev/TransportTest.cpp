#include <gtest/gtest.h>

#include "app/dev/Transport.h"

using namespace app;

namespace {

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
