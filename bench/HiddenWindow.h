#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Window.h"

// The hidden window and OpenGL context the benchmark programs draw with;
// null, with the reason printed, where there is no display.
inline std::unique_ptr<platform::Window> OpenHiddenWindow(int width, int height) {
  std::string error;
  std::unique_ptr<platform::Window> window =
      platform::Window::Create(platform::WindowOptions::Hidden(width, height), &error);
  if (!window) std::fprintf(stderr, "no OpenGL window (run under xvfb-run): %s\n", error.c_str());
  return window;
}
