#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FatalErrors.h"
#include "app/MusicFile.h"
#include "platform/Audio.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

using namespace app;

namespace {

// A party machine without sound plays the production silently: that is no
// error, so no failure box leads with it, but the audience is told.
TEST(OpenMusic, NoAudioDeviceIsAWarningAndANotice) {
#ifdef _WIN32
  _putenv_s("SDL_AUDIODRIVER", "no-such-driver");
#else
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
#endif
  FatalErrors errors;
  LogCapture log;
  platform::AudioOutput audio;
  std::vector<std::string> notices;
  EXPECT_EQ(OpenMusic(audio, &notices), 0u);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  ASSERT_EQ(log.Warnings().size(), 1u) << log.All();
  EXPECT_EQ(log.Warnings()[0], "[WinMain():103]: Can't initialize audio output; playing without music.");
  EXPECT_EQ(notices, std::vector<std::string>{"No sound: this computer has no audio output the player can open."});
  EXPECT_EQ(errors.Text(""), "The player could not go on:\n\n(no error was logged)\n");
}

// Music that cannot be played is told to the audience as well, named.
TEST(OpenMusic, MusicThatCannotBeOpenedIsANotice) {
#ifdef _WIN32
  _putenv_s("SDL_AUDIODRIVER", "disk");
#else
  setenv("SDL_AUDIODRIVER", "disk", 1);
#endif
  const std::filesystem::path folder = MakeScratchFolder("open-music");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  LogCapture log;
  std::vector<std::string> notices;
  {
    platform::AudioOutput audio;
    EXPECT_EQ(OpenMusic(audio, &notices), 0u);
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("No music: demo.mp3: ", 0), 0u) << notices[0];
}

}  // namespace
