#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Window.h"

namespace {

std::unique_ptr<platform::Window> HiddenWindow() {
  std::string error;
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.width = options.height = 32;
  auto window = platform::Window::Create(options, &error);
  EXPECT_TRUE(window) << error;
  return window;
}

TEST(Window, ClosingTheWindowEndsTheEventPump) {
  auto window = HiddenWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Width(), 32);
  EXPECT_TRUE(window->PumpOneEvent());
  EXPECT_FALSE(window->IsEscapeDown());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  bool open = true;
  for (int i = 0; i < 100 && open; ++i) open = window->PumpOneEvent();
  EXPECT_FALSE(open);
}

// The frame loop handles one event per frame; mouse motion arrives by the
// hundred and must not hold a close back for seconds.
TEST(Window, ACloseIsNotStuckBehindMouseMotion) {
  auto window = HiddenWindow();
  ASSERT_TRUE(window);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  for (int i = 0; i < 1500; ++i) {
    motion.motion.x = i % 32;
    SDL_PushEvent(&motion);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  int frames = 0;
  while (window->PumpOneEvent() && frames < 2000) ++frames;
  EXPECT_LE(frames, 5);
}

}  // namespace
