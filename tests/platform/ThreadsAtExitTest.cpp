#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Window.h"

// A thread still running when the process exits runs beside the exit
// handlers, and beside a leak checker that stops every thread to scan it.
// What the player starts and ends again must leave none behind.
#if defined(__linux__)

namespace {

namespace fs = std::filesystem;

std::set<std::string> Threads() {
  std::set<std::string> ids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename().string());
  return ids;
}

std::unique_ptr<platform::Window> OpenHiddenWindow() {
  std::string error;
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.withoutDisplay = true;
  options.width = options.height = 32;
  auto window = platform::Window::Create(options, &error);
  EXPECT_TRUE(window) << error;
  return window;
}

void OpenAndCloseAWindow() {
  auto window = OpenHiddenWindow();
  ASSERT_TRUE(window);
  window->SwapBuffers();
}

void OpenAndCloseTwoWindows() {
  auto first = OpenHiddenWindow();
  auto second = OpenHiddenWindow();
  ASSERT_TRUE(first && second);
  first.reset();
  // The first to go must leave the other's display and driver working.
  second->SwapBuffers();
  EXPECT_TRUE(second->PumpOneEvent());
}

void ListAudioDevices() { platform::AudioOutput::ListDevices(); }

// SDL's disk driver stands for a sound card: it has a device thread of its
// own, fed by the callback, as a real one does.
void PlayOnADeviceAndClose() {
  const fs::path file = fs::temp_directory_path() / ("threads_" + std::to_string(getpid()) + ".raw");
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", file.string().c_str(), 1);
  {
    platform::AudioOutput audio;
    EXPECT_TRUE(audio.Open(1, 44100));
  }
  SDL_setenv("SDL_AUDIODRIVER", "", 1);
  fs::remove(file);
}

void ReadTheClock() { platform::Milliseconds(); }

struct ThreadCase {
  const char* name;
  std::function<void()> use;
};

void PrintTo(const ThreadCase& threadCase, std::ostream* out) { *out << threadCase.name; }

class ThreadsAtExit : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadsAtExit, NoThreadOutlivesWhatStartedIt) {
  const std::set<std::string> before = Threads();
  GetParam().use();
  EXPECT_EQ(Threads(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadsAtExit,
                         ::testing::Values(ThreadCase{"AWindowAndItsContext", &OpenAndCloseAWindow},
                                           ThreadCase{"TwoWindowsClosedInTurn", &OpenAndCloseTwoWindows},
                                           ThreadCase{"TheAudioDeviceList", &ListAudioDevices},
                                           ThreadCase{"AnAudioDeviceOpenedAndClosed", &PlayOnADeviceAndClose},
                                           ThreadCase{"TheClock", &ReadTheClock}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
