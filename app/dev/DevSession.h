#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dev/FileReloader.h"
#include "app/dev/HeldErrors.h"
#include "app/dev/StatusText.h"
#include "app/dev/StripMouse.h"
#include "app/dev/TimelineStrip.h"
#include "app/dev/Transport.h"
#include "platform/Audio.h"
#include "platform/Window.h"

namespace core {
class Document;
}
namespace render {
class RenderTarget;
}

namespace app {

class StatusOverlay;

// Development mode: plays the document while its files are edited, with
// the transport on the keys and on the timeline strip along the bottom,
// and the status and the errors that hold over the picture. Needs the
// engine started.
class DevSession {
 public:
  using Files = FileReloader::Files;
  // Milliseconds on the frame clock.
  using Clock = std::function<uint32_t()>;

  // Loads the document and starts it, and its music, once it has loaded.
  // `clock` is read after each load, so a load's time never puts the
  // picture ahead of the music.
  DevSession(const Files& files, platform::AudioOutput& audio, platform::AudioOutput::Stream music, Clock clock);
  ~DevSession();
  DevSession(const DevSession&) = delete;
  DevSession& operator=(const DevSession&) = delete;

  // One frame at the clock's time, as large as `screen`: reloads what
  // changed on disk, applies the keys and the mouse, draws the movie at the
  // current beat and the status and the strip over it. While paused with
  // nothing changed it draws nothing and returns false: the last picture
  // still stands.
  bool Frame(render::RenderTarget& screen, const std::vector<platform::Key>& keys,
             const std::vector<platform::MouseEvent>& mouse = {});

  // Playing past `end` (0: the end of the movie) starts again at `start`.
  void SetRange(float start, float end) { transport_.SetRange(start, end); }
  void TogglePause(uint32_t nowMs) { transport_.TogglePause(nowMs); }
  void SeekTo(float beat, uint32_t nowMs) { transport_.SeekTo(beat, nowMs); }
  float BeatAt(uint32_t nowMs) const { return transport_.BeatAt(nowMs); }
  bool IsPaused() const { return transport_.IsPaused(); }
  float Speed() const { return transport_.Speed(); }
  const LoopRange& Loop() const { return transport_.Loop(); }
  const TimelineStrip& Strip() const { return strip_; }
  // Where F12 saves the frame at `beat`: beside the document, named after
  // the beat.
  std::string SavedFramePath(float beat) const;
  core::Document* GetDocument() const { return reloader_.GetDocument(); }
  // The newest error that still holds; empty when none.
  std::string LastError() const { return errors_.Newest(); }
  // The text over the picture as last drawn.
  const StatusOverlay& Overlay() const { return *overlay_; }
  // The status and the first line of the errors, for the window title.
  std::string Title() const;
  // The text over the picture, in lines that fit `charactersPerLine`: the
  // status, the keys when F1 shows them, then the errors.
  std::vector<std::string> StatusLines(size_t charactersPerLine) const;
  std::vector<std::string> ErrorLines(size_t charactersPerLine) const { return status_.ErrorLines(charactersPerLine); }

 private:
  // Both return the clock's time once they are done.
  uint32_t ReadChangedFiles(uint32_t nowMs);
  uint32_t StartDocument(float beat);
  void ApplyKey(platform::Key key, uint32_t nowMs);
  void SaveFrame(render::RenderTarget& screen, float beat);
  void DrawText(render::RenderTarget& screen, float beat);

  Clock clock_;
  HeldErrors errors_;
  FileReloader reloader_;
  Transport transport_;
  TimelineStrip strip_;
  StripMouse mouse_;
  StatusText status_;
  std::unique_ptr<StatusOverlay> overlay_;
  bool stripShown_ = true;
  bool keysShown_ = false;
  bool saveFrame_ = false;
  // Set by anything that changes the picture while paused.
  bool pictureStale_ = true;
  int drawnWidth_ = 0;
  int drawnHeight_ = 0;
  float lastBeat_ = 0;
};

}  // namespace app
