#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct WindowOptions {
  bool fullscreen = true;
  bool visible = true;
  int width = 0;  // 0 takes the desktop size
  int height = 0;
  // A hidden window may do without a display: where none can be opened,
  // the context is made without one (SDL's offscreen driver, through EGL).
  bool withoutDisplay = false;
  // A window that is not full screen may be resized by the user; Width()
  // and Height() follow.
  bool resizable = false;
  // The monitor, numbered from 0 as DisplayNames lists them; a full screen
  // window covers it, another is centred on it.
  int display = 0;
  std::string title = "Demo player";

  // A hidden window of that size, made without a display where none is
  // named: a context to build shaders and draw offscreen in.
  static WindowOptions Hidden(int width, int height) {
    WindowOptions options;
    options.fullscreen = false;
    options.visible = false;
    options.withoutDisplay = true;
    options.width = width;
    options.height = height;
    return options;
  }
};

// The keys the development mode and the setup listen to.
enum class Key {
  Space,
  Left,
  Right,
  PageUp,
  PageDown,
  Home,
  Loop,
  Slower,
  Faster,
  SaveFrame,
  Help,
  Timeline,
  Up,
  Down,
  Enter
};

// A mouse button pressed or released, the pointer moved while a button is
// held, or the wheel turned; in window pixels from the top-left corner.
struct MouseEvent {
  enum class Kind { Press, Release, Drag, Wheel };
  enum class Button { None, Left, Right };
  Kind kind;
  Button button = Button::None;
  int x = 0;
  int y = 0;
  int wheel = 0;  // notches, away from the user positive
  bool shift = false;
};

// A window with a double-buffered OpenGL compatibility-profile context made
// current on the calling thread.
class Window {
 public:
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  // The monitors' names, in the order --display numbers them; empty when
  // the video system cannot be started.
  static std::vector<std::string> DisplayNames();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The drawable size, as of the last event handled.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Nothing of a minimised window can be seen.
  bool IsMinimized() const;
  // Alt+Enter switches a visible window between full screen and a window,
  // as players do.
  bool IsFullscreen() const;
  void SwapBuffers();
  // 1 waits for the display between frames, 0 does not.
  void SetSwapInterval(int interval);
  // Handles at most one pending event. Returns false once the window was closed.
  bool PumpOneEvent();
  // Sleeps until an event is pending or `milliseconds` have passed; the
  // event stays for PumpOneEvent.
  void WaitForEvent(int milliseconds);
  // Down now, or pressed since the last call.
  bool IsEscapeDown();
  // Keys pressed since the last call, in order; key repeat counts.
  std::vector<Key> TakeKeyPresses();
  // Mouse events since the last call, in order; moves while a button is
  // held come as one Drag to where the pointer is now.
  std::vector<MouseEvent> TakeMouseEvents();
  void SetTitle(const std::string& utf8);

 private:
  Window() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform
