#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(Window, ClosingTheWindowEndsTheEventPump) {
  std::string error;
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.width = options.height = 32;
  auto window = platform::Window::Create(options, &error);
  ASSERT_TRUE(window) << error;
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

}  // namespace
