/*
 * Runs the GoogleTest binary with one shared OpenGL context, created before the first test and
 * released after the last, so tests can use the global openGLAPI and resourceManager directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/Window.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"

using namespace render;

namespace {

constexpr int kWindowSize = 64;

// One hidden window and OpenGL context for every test of the binary.
class GLEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    platform::WindowOptions options;
    options.fullscreen = false;
    options.visible = false;
    options.withoutDisplay = true;
    options.width = options.height = kWindowSize;
    window_ = platform::Window::Create(options, &error);
    // A fatal failure here keeps GoogleTest from running the tests, which could not work without a
    // context.
    ASSERT_TRUE(window_) << "No OpenGL window (run under xvfb-run): " << error;
    openGLAPI = new OpenGLAPI();
    resourceManager = new ResourceManager();
  }
  // Undoes SetUp() in reverse: the window goes last, so the context outlives both objects that use
  // it.
  void TearDown() override {
    delete resourceManager;
    resourceManager = nullptr;
    delete openGLAPI;
    openGLAPI = nullptr;
    window_.reset();
  }

 private:
  std::unique_ptr<platform::Window> window_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GLEnvironment());
  return RUN_ALL_TESTS();
}
