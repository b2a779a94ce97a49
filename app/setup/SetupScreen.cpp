/*
 * Opens a window of its own, shows the setup form there and loops until the user plays or quits.
 * Each turn passes the waiting keys and clicks to the SetupForm and, when something changed,
 * paints the form into a Canvas, hands that to an OverlayQuad and swaps buffers. Paint and RowAt
 * both take positions from Layout, so a click lands on what is drawn. Remembered choices are
 * loaded before the loop, and they are saved only after Play.
 */
#include "app/setup/SetupScreen.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/Options.h"
#include "app/capture/FrameSink.h"
#include "app/dev/Canvas.h"
#include "app/dev/OverlayQuad.h"
#include "app/dev/TypeFace.h"
#include "app/setup/SetupForm.h"
#include "core/Logger.h"
#include "core/System.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"

using namespace core;
using namespace render;

namespace app {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 420;
// How long a turn with nothing to draw waits for an event, so that the loop does not spin.
constexpr int kIdleWaitMs = 50;
// Larger than the overlay's: this is read from a sofa's distance.
constexpr int kLineHeight = 18;
// The window's height over this is the line height once it exceeds kLineHeight: 420 / 24 = 17
// stays at 18, while 1080 / 24 = 45 is used.
constexpr int kLinesAHeight = 24;
constexpr const wchar_t* kShaderFolder = L"engine/main/";
constexpr Canvas::Color kBackground = {40, 30, 28, 255};
constexpr Canvas::Color kSelectedBand = {90, 70, 60, 255};
constexpr Canvas::Color kText = {235, 235, 235, 255};
constexpr Canvas::Color kDimmed = {120, 120, 120, 255};
constexpr Canvas::Color kValue = {120, 210, 255, 255};
constexpr Canvas::Color kButton = {70, 130, 60, 255};

// Where each part of the form is, in lines of the face from the top.
struct Layout {
  // Both are pixel sizes of the current face, so a Layout is good only for the face it was made
  // from.
  int line = 0;
  int cell = 0;
  // Rows are a line and a half apart, below three lines for the title: with 18 pixel lines row 0
  // is at 54 and row 1 at 81.
  int Top(size_t row) const { return line * 3 + static_cast<int>(row) * (line * 3 / 2); }
  int ValueLeft() const { return cell * 26; }
  // The buttons: Play on the left half, Quit on the right.
  int ButtonsTop(size_t rows) const { return Top(rows) + line / 2; }
};

Canvas Paint(const SetupForm& form, TypeFace& face, int width, int height) {
  Canvas canvas(width, height);
  canvas.Fill(0, 0, width, height, kBackground);
  const Layout layout{face.LineHeight(), face.CellWidth()};
  canvas.Text(layout.cell, layout.line, "Before the show", kText, width, face);
  const std::vector<SetupForm::Row>& rows = form.Rows();
  for (size_t r = 0; r < rows.size(); ++r) {
    const int top = layout.Top(r);
    // The band reaches 2 pixels above and below the line, the same margin RowAt accepts clicks in.
    if (form.Selected() == r) canvas.Fill(0, top - 2, width, top + layout.line + 2, kSelectedBand);
    const bool applies = form.Applies(r);
    canvas.Text(layout.cell * 2, top, rows[r].label, applies ? kText : kDimmed, layout.ValueLeft(), face);
    const std::string value = "\u25C2 " + rows[r].values[rows[r].chosen] + " \u25B8";
    canvas.Text(layout.ValueLeft(), top, value, applies ? kValue : kDimmed, width, face);
  }
  const int buttons = layout.ButtonsTop(rows.size());
  // Only Play lights up when the buttons are selected, because Space and Enter both play there and
  // no key of the form moves to Quit.
  const bool onButtons = form.Selected() == rows.size();
  canvas.Fill(layout.cell * 2, buttons - 2, width / 2 - layout.cell, buttons + layout.line + 2,
              onButtons ? kButton : kSelectedBand);
  canvas.Text(layout.cell * 3, buttons, "Play (Enter)", kText, width / 2, face);
  canvas.Fill(width / 2 + layout.cell, buttons - 2, width - layout.cell * 2, buttons + layout.line + 2, kSelectedBand);
  canvas.Text(width / 2 + layout.cell * 2, buttons, "Quit (Escape)", kText, width, face);
  canvas.Text(layout.cell, height - layout.line * 2,
              "\u2191\u2193 choose   \u2190\u2192 change   Alt+Enter: full screen", kDimmed, width, face);
  return canvas;
}

// The row a click at window row `y` lands on, the buttons' index for the
// buttons, or none.
bool RowAt(const SetupForm& form, const Layout& layout, int y, size_t* row) {
  const size_t rows = form.Rows().size();
  // Goes one past the last row so that the buttons get the same test. With 18 pixel lines row 0
  // takes y from 52 to 73 and row 1 starts at 79; a click between them hits nothing. The column is
  // not looked at here.
  for (size_t r = 0; r <= rows; ++r) {
    const int top = r < rows ? layout.Top(r) : layout.ButtonsTop(rows);
    if (y >= top - 2 && y < top + layout.line + 2) {
      *row = r;
      return true;
    }
  }
  return false;
}

void Remember(const SetupForm& form) {
  const std::string file = SetupFile();
  if (file.empty()) return;
  const std::string text = form.Remembered();
  // A failed write is only a warning: the choices are already in the options, so the show can go
  // on without them being kept.
  if (WriteFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), nullptr)) return;
  Logger::Print(LogLevel::Warning, LOG_PREFIX(L"RunSetup"), "Cannot remember the setup's choices in %s.", file.c_str());
}

void Recall(SetupForm& form) {
  const std::string file = SetupFile();
  std::error_code code;
  // On a first run there is no file yet, which is nothing to report; the form keeps its first
  // values.
  if (file.empty() || !std::filesystem::exists(platform::PathFromUtf8(file), code)) return;
  std::string text;
  if (System::ReadTextFile(platform::FromUtf8(file), &text)) form.Recall(text);
}

}  // namespace

std::string SetupFile() {
  const std::filesystem::path folder = platform::ConfigFolder();
  return folder.empty() ? std::string() : platform::Utf8FromPath(folder / "setup.txt");
}

bool RunSetup(PlayerOptions* options) {
  platform::WindowOptions windowOptions;
  windowOptions.fullscreen = false;
  windowOptions.width = kWidth;
  windowOptions.height = kHeight;
  windowOptions.title = "Setup - Demo player";
  std::string error;
  std::unique_ptr<platform::Window> window = platform::Window::Create(windowOptions, &error);
  if (!window) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunSetup"), "Cannot open the setup's window: %s.", error.c_str());
    return false;
  }
  SetupForm form(platform::Window::DisplayNames());
  // Comes after the monitors are known, since a remembered monitor is taken only if its index is
  // among them.
  Recall(form);
  SetupForm::Outcome outcome = SetupForm::Outcome::kChoosing;
  {
    // The block ends the engine, target, quad and face while the window, declared outside it,
    // still holds the context they were made in.
    Engine engine;
    if (!engine.Start(kShaderFolder)) return false;
    auto screen =
        std::make_unique<RenderTarget>(Vec2{static_cast<float>(window->Width()), static_cast<float>(window->Height())});
    OverlayQuad quad;
    std::unique_ptr<TypeFace> face;
    // Starts true so that the first turn draws without waiting for input.
    bool stale = true;
    while (outcome == SetupForm::Outcome::kChoosing) {
      // Escape is looked for here because the form's ApplyKey gives it no meaning. Quitting this
      // way skips the rest of the turn.
      if (!window->PumpOneEvent() || window->IsEscapeDown()) {
        outcome = SetupForm::Outcome::kQuit;
        break;
      }
      // Done before input and painting, so that the picture, the layout and the clicks of this
      // turn all go by one window size.
      if (window->Width() != screen->Width() || window->Height() != screen->Height()) {
        screen->Resize({static_cast<float>(window->Width()), static_cast<float>(window->Height())});
        stale = true;
      }
      const int lineHeight = std::max(kLineHeight, window->Height() / kLinesAHeight);
      // The face is made again only when its line height no longer fits. That height follows from
      // the window's, so the resize above has already asked for a new picture.
      if (!face || face->LineHeight() != lineHeight) face = std::make_unique<TypeFace>(lineHeight);
      const Layout layout{face->LineHeight(), face->CellWidth()};
      for (platform::Key key : window->TakeKeyPresses()) {
        // Once a key has decided the outcome, later presses of the same batch are dropped: Enter
        // followed by Right plays with the value that was showing at Enter.
        if (outcome == SetupForm::Outcome::kChoosing) outcome = form.ApplyKey(key);
        stale = true;
      }
      for (const platform::MouseEvent& event : window->TakeMouseEvents()) {
        size_t row = 0;
        if (event.kind != platform::MouseEvent::Kind::Press || !RowAt(form, layout, event.y, &row)) continue;
        // The window's right half means Quit, from x = 320 at 640 wide; Click heeds this only for
        // the buttons and ignores it on a row.
        if (outcome == SetupForm::Outcome::kChoosing) outcome = form.Click(row, event.x >= window->Width() / 2);
        stale = true;
      }
      if (!stale) {
        window->WaitForEvent(kIdleWaitMs);
        continue;
      }
      stale = false;
      const Canvas canvas = Paint(form, *face, screen->Width(), screen->Height());
      quad.SetPicture(canvas.Texels(), canvas.Width(), canvas.Height());
      // Framebuffer 0 is the window's own, the one SwapBuffers shows.
      openGLAPI->BindFrameBuffer(0);
      openGLAPI->ClearBuffers(true, true);
      quad.Draw(*screen, 0, 0);
      window->SwapBuffers();
    }
  }
  // On quitting, neither `options` nor the remembered file is touched.
  if (outcome != SetupForm::Outcome::kPlay) return false;
  form.ApplyTo(options);
  Remember(form);
  return true;
}

}  // namespace app
