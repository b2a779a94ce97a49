#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TimelineStrip.h"
#include "platform/Audio.h"
#include "platform/FileWatcher.h"
#include "platform/Window.h"

class Document;
class RenderTarget;
class StatusOverlay;
struct LogRecord;

// The development mode: plays the document while watching its file and the
// stub folder. A changed stub goes through the stub library, so only the
// passes built from it rebuild, and a broken one leaves the last working
// program in place; a changed document is loaded beside the playing one and
// swapped in at the current beat when it loads. The transport pauses, steps,
// seeks, loops and slows picture and music together, from the keys and from
// the timeline strip along the bottom. Needs the engine started.
class DevSession {
 public:
  struct Files {
    std::string shaderFolder;  // ends with "/"
    std::string document;
  };

  // Milliseconds on the frame clock.
  using Clock = std::function<uint32_t()>;

  // Loads the document and starts it, and its music, once it has loaded.
  // `clock` is read after each load, so a load's time never puts the
  // picture ahead of the music.
  DevSession(const Files& files, platform::AudioOutput& audio, platform::AudioOutput::Stream music, Clock clock);
  ~DevSession();
  DevSession(const DevSession&) = delete;
  DevSession& operator=(const DevSession&) = delete;

  // One frame at the clock's time: reloads what changed on disk, applies
  // the keys and the mouse, draws the movie at the current beat and the
  // status and the strip over it. While paused with nothing changed it
  // draws nothing and returns false: the last picture still stands.
  bool Frame(RenderTarget& screen, const std::vector<platform::Key>& keys,
             const std::vector<platform::MouseEvent>& mouse = {});

  // Playing past `end` (0: the end of the movie) starts again at `start`.
  void SetRange(float start, float end);
  void TogglePause(uint32_t nowMs);
  // Moves picture and music to `beat`, kept within the movie.
  void SeekTo(float beat, uint32_t nowMs);
  float BeatAt(uint32_t nowMs) const;
  bool IsPaused() const { return paused_; }
  // Playback speed from 1/8 to 1; the music plays at 1 alone.
  float Speed() const { return speed_; }
  const LoopRange& Loop() const { return loop_; }
  const TimelineStrip& Strip() const { return *strip_; }
  // Where F12 saves the frame at `beat`: beside the document, named after
  // the beat.
  std::string SavedFramePath(float beat) const;
  Document* GetDocument() const { return document_.get(); }
  // The first error logged since the file read last was read; empty when
  // none. The screen shows it with every other error that still holds.
  std::string LastError() const;
  // Bar, beat, frame rate and the error's first line, for the window title.
  std::string Title() const;
  // The error as shown on screen: without the log prefix, a line of the
  // message in as many lines of at most `charactersPerLine` as it needs.
  std::vector<std::string> ErrorLines(size_t charactersPerLine) const;

 private:
  static void OnLog(DevSession* self, LogRecord record);
  // Errors from here on are the file's, and its earlier one no longer holds.
  void ReadingAgain(const std::string& file);
  // Both return the clock's time once they are done.
  uint32_t ReloadChangedFiles(uint32_t nowMs);
  void ReportMissingFolders();
  void ReloadStub(const std::string& path);
  uint32_t ReloadDocument(uint32_t nowMs);
  // A seek the maker asked for, with the keys or on the strip.
  void SeekByHand(float beat, uint32_t nowMs);
  void ApplyKey(platform::Key key, uint32_t nowMs);
  void ApplyMouse(const platform::MouseEvent& event, int width, int height, uint32_t nowMs);
  void SetSpeed(float speed, uint32_t nowMs);
  void SaveFrame(RenderTarget& screen, float beat);
  std::vector<std::string> StatusLines(float beat, size_t charactersPerLine) const;
  void PlayMusicFrom(float beat);
  float MovieLength() const;
  std::string StatusLine(float beat) const;
  void CountFrame(uint32_t nowMs);

  Files files_;
  Clock clock_;
  std::string documentFolder_;
  platform::AudioOutput& audio_;
  platform::AudioOutput::Stream music_;
  platform::FileWatcher watcher_;
  std::vector<std::string> missingFolders_;
  std::unique_ptr<Document> document_;
  std::unique_ptr<StatusOverlay> overlay_;
  std::unique_ptr<TimelineStrip> strip_;
  bool stripShown_ = true;
  bool helpShown_ = false;
  bool saveFrame_ = false;
  float speed_ = 1;
  LoopRange loop_;
  // What a held mouse button does on the strip, and where a loop began.
  enum class Drag { None, Seek, Loop } drag_ = Drag::None;
  float loopAnchor_ = 0;
  float tempoFactor_ = 0;
  // The beat at `anchorMs`; while playing the beat runs on from there.
  float anchorBeat_ = 0;
  uint32_t anchorMs_ = 0;
  float rangeStart_ = 0;
  float rangeEnd_ = 0;
  bool paused_ = false;
  // Set by anything that changes the picture while paused.
  bool pictureStale_ = true;
  float lastBeat_ = 0;
  // The first error since each file was read last, oldest first; the
  // document's from its load, a stub's from the rebuilds its text set off.
  struct HeldError {
    std::string file;
    std::string text;
  };
  std::vector<HeldError> errors_;
  std::string errorFile_;
  uint32_t fpsWindowStartMs_ = 0;
  int fpsFrames_ = 0;
  float framesPerSecond_ = 0;
};
