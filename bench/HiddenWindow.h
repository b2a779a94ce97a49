#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Window.h"

// The hidden window and OpenGL context the benchmark programs draw with;
// null, with the reason printed, where there is no display.
inline std::unique_ptr<platform::Window> OpenHiddenWindow(int width, int height) {
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.withoutDisplay = true;
  options.width = width;
  options.height = height;
  std::string error;
  std::unique_ptr<platform::Window> window = platform::Window::Create(options, &error);
  if (!window) std::fprintf(stderr, "no OpenGL window (run under xvfb-run): %s\n", error.c_str());
  return window;
}
