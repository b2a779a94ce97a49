#include "platform/Window.h"

#include <SDL.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace platform {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool closed = false;
  // Set when Escape went down since the last poll, so a press and release
  // that both fall between two frames still count, as with GetAsyncKeyState.
  bool escapePressed = false;
  bool fullscreenToggleAsked = false;
  std::vector<Key> keyPresses;
  // The size and place a full screen window takes when Alt+Enter makes it
  // a window.
  int windowedWidth = 0;
  int windowedHeight = 0;
  int display = 0;

  void ToggleFullscreen() {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
      SDL_SetWindowFullscreen(window, 0);
      SDL_SetWindowBordered(window, SDL_TRUE);
      SDL_SetWindowSize(window, windowedWidth, windowedHeight);
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
      SDL_ShowCursor(SDL_ENABLE);
    } else {
      // Placed over the display first: without a window manager (a bare X
      // server, a kiosk) nobody else moves it there.
      SDL_Rect bounds{};
      SDL_GetDisplayBounds(display, &bounds);
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      SDL_ShowCursor(SDL_DISABLE);
    }
  }

  std::vector<MouseEvent> mouseEvents;

  static int WatchEvents(void* user, SDL_Event* event) {
    auto* impl = static_cast<Impl*>(user);
    impl->WatchMouse(*event);
    if (event->type != SDL_KEYDOWN) return 1;
    if (event->key.keysym.scancode == SDL_SCANCODE_ESCAPE) impl->escapePressed = true;
    const bool enter =
        event->key.keysym.scancode == SDL_SCANCODE_RETURN || event->key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (event->key.keysym.mod & KMOD_ALT)) {
      if (!event->key.repeat) impl->fullscreenToggleAsked = true;
      return 1;
    }
    std::optional<Key> key = TransportKey(event->key.keysym.scancode);
    // Nobody may be taking presses; a stalled reader must not grow the list.
    if (key && impl->keyPresses.size() < kMaxPendingKeys) impl->keyPresses.push_back(*key);
    return 1;
  }

  static constexpr size_t kMaxPendingKeys = 64;
  static constexpr size_t kMaxPendingMouseEvents = 256;

  void WatchMouse(const SDL_Event& event) {
    const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
    MouseEvent mouse{MouseEvent::Kind::Press};
    mouse.shift = shift;
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        mouse.kind = event.type == SDL_MOUSEBUTTONDOWN ? MouseEvent::Kind::Press : MouseEvent::Kind::Release;
        mouse.button = event.button.button == SDL_BUTTON_LEFT    ? MouseEvent::Button::Left
                       : event.button.button == SDL_BUTTON_RIGHT ? MouseEvent::Button::Right
                                                                 : MouseEvent::Button::None;
        mouse.x = event.button.x;
        mouse.y = event.button.y;
        break;
      case SDL_MOUSEMOTION:
        if (!(event.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK))) return;
        mouse.kind = MouseEvent::Kind::Drag;
        mouse.button = event.motion.state & SDL_BUTTON_LMASK ? MouseEvent::Button::Left : MouseEvent::Button::Right;
        mouse.x = event.motion.x;
        mouse.y = event.motion.y;
        // Only where the pointer is now matters.
        if (!mouseEvents.empty() && mouseEvents.back().kind == MouseEvent::Kind::Drag) mouseEvents.pop_back();
        break;
      case SDL_MOUSEWHEEL:
        mouse.kind = MouseEvent::Kind::Wheel;
        mouse.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        SDL_GetMouseState(&mouse.x, &mouse.y);
        break;
      default: return;
    }
    if (mouseEvents.size() < kMaxPendingMouseEvents) mouseEvents.push_back(mouse);
  }

  static std::optional<Key> TransportKey(SDL_Scancode code) {
    switch (code) {
      case SDL_SCANCODE_SPACE: return Key::Space;
      case SDL_SCANCODE_LEFT: return Key::Left;
      case SDL_SCANCODE_RIGHT: return Key::Right;
      case SDL_SCANCODE_PAGEUP: return Key::PageUp;
      case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
      case SDL_SCANCODE_HOME: return Key::Home;
      case SDL_SCANCODE_L: return Key::Loop;
      case SDL_SCANCODE_LEFTBRACKET: return Key::Slower;
      case SDL_SCANCODE_RIGHTBRACKET: return Key::Faster;
      case SDL_SCANCODE_F12: return Key::SaveFrame;
      case SDL_SCANCODE_F1: return Key::Help;
      case SDL_SCANCODE_TAB: return Key::Timeline;
      case SDL_SCANCODE_UP: return Key::Up;
      case SDL_SCANCODE_DOWN: return Key::Down;
      case SDL_SCANCODE_RETURN:
      case SDL_SCANCODE_KP_ENTER: return Key::Enter;
      default: return std::nullopt;
    }
  }
};

namespace {

// Every shared object loaded now stays loaded when closed. SDL's offscreen
// driver unloads EGL, and the driver with it, as its last window goes; the
// process ends with them anyway, and a leak checker at exit can then still
// name (and be told to pass over) what they keep.
void KeepLoadedLibraries() {
#if defined(__linux__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

constexpr const char* kOffscreenDriver = "offscreen";
constexpr const char* kNoDisplay = "there is no display to show it on";

// No display is named for this process (a batch job, a container): probing
// for one would only print the probes' complaints.
bool NoDisplayNamed() {
#if defined(__unix__)
  return !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER");
#else
  return false;
#endif
}

// Each window holds the video subsystem until it goes, so that the last one
// to go shuts it down: the display connection and the driver's threads
// (rasterizers, shader cache) then end before the process does, instead of
// running while exit handlers and a leak checker's thread stop run.
bool InitVideo(bool withoutDisplay, std::string* error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    *error = SDL_GetError();
    return false;
  }
#if defined(__unix__)
  // What SDL brings up writes to pipes and sockets whose other end may be
  // gone (a session bus it starts, a display that closed); each write says
  // so by its result, where the signal would end the process mid-start.
  signal(SIGPIPE, SIG_IGN);
#endif
  const bool offscreenOnly = withoutDisplay && NoDisplayNamed();
  if (!offscreenOnly && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  if (!withoutDisplay) {
    *error = SDL_GetError();
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, kOffscreenDriver);
  const bool offscreen = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  if (offscreen) return true;
  *error = std::string("without a display: ") + SDL_GetError();
  return false;
}

void RequestCompatibilityContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  if (options.visible && NoDisplayNamed()) {
    *error = std::string(kNoDisplay) + " (DISPLAY is not set)";
    return nullptr;
  }
  if (!InitVideo(options.withoutDisplay && !options.visible, error)) return nullptr;
  std::unique_ptr<Window> result(new Window());
  result->impl_ = std::make_unique<Impl>();
  Impl& impl = *result->impl_;
  // With no display SDL falls back on its offscreen driver, where a window
  // to look at would show nothing to anyone.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (options.visible && driver && std::strcmp(driver, kOffscreenDriver) == 0) {
    *error = kNoDisplay;
    return nullptr;
  }
  const int displays = SDL_GetNumVideoDisplays();
  if (options.display < 0 || options.display >= displays) {
    *error = "there is no display " + std::to_string(options.display) + " (the displays are 0 to " +
             std::to_string(displays - 1) + ")";
    return nullptr;
  }
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(options.display, &desktop) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  int width = options.width > 0 ? options.width : desktop.w;
  int height = options.height > 0 ? options.height : desktop.h;
  impl.display = options.display;
  // A window that starts full screen becomes three quarters of the screen.
  impl.windowedWidth = options.fullscreen ? desktop.w * 3 / 4 : width;
  impl.windowedHeight = options.fullscreen ? desktop.h * 3 / 4 : height;
  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.resizable && !options.fullscreen) flags |= SDL_WINDOW_RESIZABLE;

  RequestCompatibilityContext();
  // Placed on its display: at the corner full screen, centred otherwise.
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(options.display, &bounds);
  const int x = options.fullscreen || options.display == 0 ? bounds.x : SDL_WINDOWPOS_CENTERED_DISPLAY(options.display);
  const int y = options.fullscreen || options.display == 0 ? bounds.y : SDL_WINDOWPOS_CENTERED_DISPLAY(options.display);
  impl.window = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  if (!impl.window) {
    *error = SDL_GetError();
    return nullptr;
  }
  impl.context = SDL_GL_CreateContext(impl.window);
  if (!impl.context) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl.window, impl.context);
  SDL_AddEventWatch(&Impl::WatchEvents, &impl);
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_GL_GetDrawableSize(impl.window, &result->width_, &result->height_);
  return result;
}

Window::~Window() {
  if (!impl_) return;
  SDL_DelEventWatch(&Impl::WatchEvents, impl_.get());
  KeepLoadedLibraries();
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(impl_->window); }

void Window::SetSwapInterval(int interval) { SDL_GL_SetSwapInterval(interval); }

bool Window::PumpOneEvent() {
  // Pumping also refreshes the keyboard state that IsEscapeDown reads.
  SDL_PumpEvents();
  // The player does not follow the pointer, and motion comes by the hundred:
  // queued behind it, a close or a key would wait a frame for every move.
  SDL_FlushEvent(SDL_MOUSEMOTION);
  SDL_Event event;
  if (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) impl_->closed = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) impl_->closed = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
    }
  }
  if (impl_->fullscreenToggleAsked) {
    impl_->fullscreenToggleAsked = false;
    if (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) impl_->ToggleFullscreen();
    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
  }
  return !impl_->closed;
}

bool Window::IsFullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0; }

std::vector<std::string> Window::DisplayNames() {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return names;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    const char* name = SDL_GetDisplayName(i);
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(i, &bounds);
    names.push_back(std::string(name ? name : "display") + " (" + std::to_string(bounds.w) + "x" +
                    std::to_string(bounds.h) + ")");
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return names;
}

bool Window::IsMinimized() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) != 0; }

void Window::WaitForEvent(int milliseconds) { SDL_WaitEventTimeout(nullptr, milliseconds); }

bool Window::IsEscapeDown() {
  bool pressed = impl_->escapePressed;
  impl_->escapePressed = false;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  return pressed || keys[SDL_SCANCODE_ESCAPE] != 0;
}

std::vector<Key> Window::TakeKeyPresses() {
  std::vector<Key> presses;
  presses.swap(impl_->keyPresses);
  return presses;
}

std::vector<MouseEvent> Window::TakeMouseEvents() {
  std::vector<MouseEvent> events;
  events.swap(impl_->mouseEvents);
  return events;
}

void Window::SetTitle(const std::string& utf8) { SDL_SetWindowTitle(impl_->window, utf8.c_str()); }

}  // namespace platform
