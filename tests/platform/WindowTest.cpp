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

// Development mode's window is resized by its maker; the picture, the strip
// and the mouse follow the size the window reports.
TEST(Window, AResizableWindowReportsItsNewSize) {
  std::string error;
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.resizable = true;
  options.width = 96;
  options.height = 54;
  auto window = platform::Window::Create(options, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_NE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_RESIZABLE, 0u);
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 128, 72);
  for (int i = 0; i < 200 && window->Width() != 128; ++i) {
    window->WaitForEvent(10);
    window->PumpOneEvent();
  }
  EXPECT_EQ(window->Width(), 128);
  EXPECT_EQ(window->Height(), 72);
  EXPECT_FALSE(window->IsMinimized());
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

// The timeline strip follows a drag to where the pointer is now, not through
// every step of the way; presses, releases and the wheel all count.
TEST(Window, MouseEventsArriveInOrderWithADragAsItsLatestPosition) {
  auto window = HiddenWindow();
  ASSERT_TRUE(window);
  window->TakeMouseEvents();
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 3;
  event.button.y = 30;
  SDL_PushEvent(&event);
  for (int x = 4; x < 20; ++x) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.x = x;
    motion.motion.y = 30;
    SDL_PushEvent(&motion);
  }
  SDL_Event hover{};
  hover.type = SDL_MOUSEMOTION;
  hover.motion.x = 25;
  event.type = SDL_MOUSEBUTTONUP;
  event.button.x = 19;
  SDL_PushEvent(&event);
  SDL_PushEvent(&hover);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  SDL_PushEvent(&wheel);
  window->PumpOneEvent();

  using Kind = platform::MouseEvent::Kind;
  std::vector<platform::MouseEvent> events = window->TakeMouseEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::Press);
  EXPECT_EQ(events[0].button, platform::MouseEvent::Button::Left);
  EXPECT_EQ(events[0].x, 3);
  EXPECT_EQ(events[1].kind, Kind::Drag);
  EXPECT_EQ(events[1].x, 19);
  EXPECT_EQ(events[2].kind, Kind::Release);
  EXPECT_EQ(events[3].kind, Kind::Wheel);
  EXPECT_EQ(events[3].wheel, 2);
  EXPECT_TRUE(window->TakeMouseEvents().empty());
}

}  // namespace
