#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/RenderTarget.h"

// What a fuzzer that draws keeps for the whole run: a small hidden window
// (without a display where there is none), the engine on the source tree's
// stubs, and a screen to draw into. Ends the process when they cannot start.
struct FuzzEngine {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<app::Engine> engine;
  std::unique_ptr<render::RenderTarget> screen;

  explicit FuzzEngine(int size) {
    platform::WindowOptions options;
    options.fullscreen = false;
    options.visible = false;
    options.withoutDisplay = true;
    options.width = options.height = size;
    std::string error;
    window = platform::Window::Create(options, &error);
    if (!window) {
      std::fprintf(stderr, "No OpenGL window: %s\n", error.c_str());
      std::exit(1);
    }
    engine = std::make_unique<app::Engine>();
    if (!engine->Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) std::exit(1);
    screen = std::make_unique<render::RenderTarget>(core::Vec2{static_cast<float>(size), static_cast<float>(size)});
  }
};
