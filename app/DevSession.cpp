#include "app/DevSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/BeatClock.h"
#include "app/Engine.h"
#include "app/FrameSink.h"
#include "app/StatusOverlay.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "core/System.h"
#include "platform/Text.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "shaders/Pass.h"
#include "shaders/StubLibrary.h"
#include "timeline/MovieNode.h"

namespace {

constexpr const char* kStubExtension = ".shader";
constexpr float kMinSpeed = 1.0f / 8;
constexpr float kMaxSpeed = 1;
// A click on the strip lands on the nearest quarter beat, unless Shift.
constexpr float kSnapsPerBeat = 4;
constexpr const char* kHelpLines[] = {
    "SPACE PAUSE   LEFT/RIGHT A BEAT   PAGE UP/DOWN A BAR   HOME START",
    "L LOOP THE RANGE   [ ] HALF / DOUBLE SPEED   F12 SAVE THE FRAME",
    "TAB TIMELINE   F1 THESE KEYS   ESCAPE QUIT",
    "TIMELINE: CLICK OR DRAG SEEKS (SHIFT: NO SNAP), WHEEL ZOOMS,",
    "RIGHT DRAG SELECTS THE LOOP RANGE",
};
constexpr uint32_t kFpsWindowMs = 500;
// Enough for a compiler's first few messages; more would hide the picture.
constexpr size_t kMaxErrorLines = 6;

// The folder as the watcher names it: as given, with "/" after it. A path
// may separate its folders with a backslash too, where the system does.
std::string FolderOf(const std::string& path) {
  const std::string folder = platform::Utf8FromPath(platform::PathFromUtf8(path).parent_path());
  return folder.empty() ? "./" : folder + "/";
}

std::string FileNameOf(const std::string& path) {
  return platform::Utf8FromPath(platform::PathFromUtf8(path).filename());
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

DevSession::DevSession(const Files& files, platform::AudioOutput& audio, platform::AudioOutput::Stream music,
                       Clock clock)
    : files_(files), clock_(std::move(clock)), documentFolder_(FolderOf(files.document)), audio_(audio), music_(music) {
  Logger::AddSink(LogSink::Bind<DevSession, &DevSession::OnLog>(this));
  Pass::KeepLastProgramOnFailure(true);
  if (!watcher_.Watch(files_.shaderFolder, true) || !watcher_.Watch(documentFolder_, false)) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"DevSession::DevSession"),
                  "Cannot watch %s and %s; files are not reloaded.", files_.shaderFolder.c_str(),
                  documentFolder_.c_str());
  }
  overlay_ = std::make_unique<StatusOverlay>();
  strip_ = std::make_unique<TimelineStrip>();
  const uint32_t nowMs = clock_();
  fpsWindowStartMs_ = nowMs;
  anchorMs_ = nowMs;
  ReloadDocument(nowMs);
}

DevSession::~DevSession() {
  document_.reset();
  overlay_.reset();
  strip_.reset();
  Pass::KeepLastProgramOnFailure(false);
  Logger::RemoveSink(LogSink::Bind<DevSession, &DevSession::OnLog>(this));
}

// The first error after an edit of a file is the one that says what went
// wrong with it; what follows only repeats it. It holds until that file is
// read again, whatever other files are read meanwhile.
void DevSession::OnLog(DevSession* self, LogRecord record) {
  if (record.level != LogLevel::Error) return;
  for (const HeldError& held : self->errors_) {
    if (held.file == self->errorFile_) return;
  }
  self->errors_.push_back({self->errorFile_, platform::ToUtf8(record.text)});
}

void DevSession::ReadingAgain(const std::string& file) {
  errors_.erase(
      std::remove_if(errors_.begin(), errors_.end(), [&](const HeldError& held) { return held.file == file; }),
      errors_.end());
  errorFile_ = file;
}

std::string DevSession::LastError() const { return errors_.empty() ? std::string() : errors_.back().text; }

bool DevSession::Frame(RenderTarget& screen, const std::vector<platform::Key>& keys,
                       const std::vector<platform::MouseEvent>& mouse) {
  const uint32_t nowMs = ReloadChangedFiles(clock_());
  for (platform::Key key : keys) ApplyKey(key, nowMs);
  for (const platform::MouseEvent& event : mouse) ApplyMouse(event, screen.Width(), screen.Height(), nowMs);
  if (paused_ && !pictureStale_) return false;
  pictureStale_ = false;
  float beat = BeatAt(nowMs);
  const float end = rangeEnd_ > 0 ? std::min(rangeEnd_, MovieLength()) : MovieLength();
  if (!paused_ && loop_.on && loop_.IsSet() && beat >= loop_.end) {
    SeekTo(loop_.start, nowMs);
    beat = BeatAt(nowMs);
  } else if (!paused_ && end > 0 && beat >= end) {
    SeekTo(rangeStart_, nowMs);
    beat = BeatAt(nowMs);
  }
  lastBeat_ = beat;
  CallFrameCallbacks(beat);
  DrawMovie(MovieOf(document_.get()), screen, beat);
  // The saved frame is the production's picture, without our text.
  if (saveFrame_) SaveFrame(screen, beat);
  CountFrame(nowMs);
  const size_t characters = StatusOverlay::CharactersThatFit(screen.Width());
  std::vector<std::string> lines = StatusLines(beat, characters);
  std::vector<std::string> errors = ErrorLines(characters);
  std::vector<bool> isError(lines.size(), false);
  lines.insert(lines.end(), errors.begin(), errors.end());
  isError.resize(lines.size(), true);
  overlay_->SetLines(lines, isError);
  overlay_->Draw(screen);
  if (stripShown_) {
    // Not while a drag holds the view still under the pointer.
    if (drag_ == Drag::None) strip_->Follow(beat);
    strip_->Draw(screen, beat, loop_);
  }
  return true;
}

void DevSession::SetRange(float start, float end) {
  rangeStart_ = start;
  rangeEnd_ = end;
}

float DevSession::BeatAt(uint32_t nowMs) const {
  if (paused_) return anchorBeat_;
  return anchorBeat_ + BeatClock::BeatTime(anchorMs_, nowMs, tempoFactor_) * speed_;
}

void DevSession::TogglePause(uint32_t nowMs) {
  pictureStale_ = true;
  float beat = BeatAt(nowMs);
  paused_ = !paused_;
  anchorBeat_ = beat;
  anchorMs_ = nowMs;
  if (paused_) {
    audio_.Pause(music_);
  } else {
    PlayMusicFrom(beat);
  }
}

void DevSession::SeekTo(float beat, uint32_t nowMs) {
  pictureStale_ = true;
  const float length = MovieLength();
  anchorBeat_ = std::clamp(beat, 0.0f, length > 0 ? std::nextafter(length, 0.0f) : 0.0f);
  anchorMs_ = nowMs;
  if (!paused_) {
    PlayMusicFrom(anchorBeat_);
  } else if (tempoFactor_ > 0) {
    // Paused music still moves, so resuming and the meters agree.
    audio_.SetPosition(music_, audio_.SecondsToBytes(music_, anchorBeat_ / tempoFactor_));
  }
}

// Away from full speed the music waits, muted, at the picture's place.
void DevSession::PlayMusicFrom(float beat) {
  if (!(tempoFactor_ > 0)) return;
  audio_.SetPosition(music_, audio_.SecondsToBytes(music_, beat / tempoFactor_));
  if (speed_ == kMaxSpeed) {
    audio_.Play(music_);
  } else {
    audio_.Pause(music_);
  }
}

void DevSession::SetSpeed(float speed, uint32_t nowMs) {
  const float beat = BeatAt(nowMs);
  speed_ = speed;
  anchorBeat_ = beat;
  anchorMs_ = nowMs;
  pictureStale_ = true;
  if (!paused_) PlayMusicFrom(beat);
}

// A maker who moves the playhead out of the loop wants to be there: looping
// stops (the range stays, and the status says L turns it on again), where
// it would otherwise take the playhead back without a word.
void DevSession::SeekByHand(float beat, uint32_t nowMs) {
  if (loop_.on && (beat < loop_.start || beat >= loop_.end)) {
    loop_.on = false;
    Logger::Print(LogLevel::Info, LOG_PREFIX(L"DevSession::SeekByHand"),
                  "Beat %.2f is outside the loop %.2f-%.2f: looping stops (L loops again).", beat, loop_.start,
                  loop_.end);
  }
  SeekTo(beat, nowMs);
}

void DevSession::ApplyKey(platform::Key key, uint32_t nowMs) {
  const float beat = BeatAt(nowMs);
  switch (key) {
    case platform::Key::Space: TogglePause(nowMs); break;
    case platform::Key::Left: SeekByHand(std::floor(beat) - 1, nowMs); break;
    case platform::Key::Right: SeekByHand(std::floor(beat) + 1, nowMs); break;
    case platform::Key::PageUp:
      SeekByHand((std::floor(beat / BeatClock::kBeatsPerBar) - 1) * BeatClock::kBeatsPerBar, nowMs);
      break;
    case platform::Key::PageDown:
      SeekByHand((std::floor(beat / BeatClock::kBeatsPerBar) + 1) * BeatClock::kBeatsPerBar, nowMs);
      break;
    case platform::Key::Home: SeekByHand(0, nowMs); break;
    case platform::Key::Slower: SetSpeed(std::max(speed_ / 2, kMinSpeed), nowMs); break;
    case platform::Key::Faster: SetSpeed(std::min(speed_ * 2, kMaxSpeed), nowMs); break;
    case platform::Key::Loop:
      if (!loop_.IsSet()) break;
      loop_.on = !loop_.on;
      pictureStale_ = true;
      if (loop_.on && (beat < loop_.start || beat >= loop_.end)) SeekTo(loop_.start, nowMs);
      break;
    case platform::Key::SaveFrame:
      saveFrame_ = true;
      pictureStale_ = true;
      break;
    case platform::Key::Help:
      helpShown_ = !helpShown_;
      pictureStale_ = true;
      break;
    case platform::Key::Timeline:
      stripShown_ = !stripShown_;
      pictureStale_ = true;
      break;
  }
}

void DevSession::ApplyMouse(const platform::MouseEvent& event, int width, int height, uint32_t nowMs) {
  using Kind = platform::MouseEvent::Kind;
  using Button = platform::MouseEvent::Button;
  const bool onStrip = stripShown_ && TimelineStrip::Contains(event.y, height);
  if (event.kind == Kind::Wheel) {
    if (onStrip) strip_->Zoom(event.wheel, event.x, width);
    pictureStale_ = pictureStale_ || onStrip;
    return;
  }
  // A drag may go on past the window's edges.
  const float exact = std::clamp(strip_->BeatAtX(event.x, width), 0.0f, MovieLength());
  const float beat = event.shift ? exact : std::round(exact * kSnapsPerBeat) / kSnapsPerBeat;
  if (event.kind == Kind::Press && onStrip) {
    drag_ = event.button == Button::Left ? Drag::Seek : event.button == Button::Right ? Drag::Loop : Drag::None;
    loopAnchor_ = beat;
  }
  if (drag_ == Drag::Seek) SeekByHand(beat, nowMs);
  // A right click that does not move selects nothing: the range stays as
  // it was, never empty.
  if (drag_ == Drag::Loop && beat != loopAnchor_) {
    loop_.start = std::min(loopAnchor_, beat);
    loop_.end = std::max(loopAnchor_, beat);
    pictureStale_ = true;
  }
  if (event.kind == Kind::Release) drag_ = Drag::None;
}

uint32_t DevSession::ReloadChangedFiles(uint32_t nowMs) {
  std::vector<std::string> changes = watcher_.TakeChanges();
  ReportMissingFolders();
  for (const std::string& path : changes) {
    if (path.rfind(files_.shaderFolder, 0) == 0 && EndsWith(path, kStubExtension)) {
      ReloadStub(path);
    } else if (FolderOf(path) == documentFolder_ && FileNameOf(path) == FileNameOf(files_.document)) {
      nowMs = ReloadDocument(nowMs);
    }
  }
  return nowMs;
}

// A watched folder that was deleted or moved away cannot tell of edits until
// it is back; said once each way.
void DevSession::ReportMissingFolders() {
  std::vector<std::string> missing = watcher_.MissingFolders();
  if (missing == missingFolders_) return;
  for (const std::string& folder : missing) {
    if (std::find(missingFolders_.begin(), missingFolders_.end(), folder) != missingFolders_.end()) continue;
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"DevSession::ReportMissingFolders"),
                  "%s is gone; its files are read again once it is back.", folder.c_str());
  }
  for (const std::string& folder : missingFolders_) {
    if (std::find(missing.begin(), missing.end(), folder) != missing.end()) continue;
    Logger::Print(LogLevel::Info, LOG_PREFIX(L"DevSession::ReportMissingFolders"), "%s is back and read again.",
                  folder.c_str());
  }
  missingFolders_ = std::move(missing);
}

void DevSession::ReloadStub(const std::string& path) {
  std::unique_ptr<char[]> text = System::ReadFile(platform::FromUtf8(path));
  if (!text || !stubLibrary) return;
  const size_t nameLength = path.size() - files_.shaderFolder.size() - std::string(kStubExtension).size();
  const std::string name = path.substr(files_.shaderFolder.size(), nameLength);
  Logger::Print(LogLevel::Info, LOG_PREFIX(L"DevSession::ReloadStub"), "Stub \"%s\" changed.", name.c_str());
  ReadingAgain(path);
  pictureStale_ = true;
  stubLibrary->AddStub(name, text.get());
  // Every pass built from the stub rebuilds now, not when it next draws: a
  // pass that had not drawn since a good edit would otherwise fall back on
  // its first program after a broken one.
  stubLibrary->RebuildPassesOf(name);
}

uint32_t DevSession::ReloadDocument(uint32_t nowMs) {
  const float beat = BeatAt(nowMs);
  ReadingAgain(files_.document);
  pictureStale_ = true;
  std::unique_ptr<Document> loaded(LoadDocumentFile(platform::FromUtf8(files_.document).c_str()));
  if (!loaded) {
    // The loader has logged why; that stays the error on screen.
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"DevSession::ReloadDocument"),
                  "%s did not load; the playing document stays.", files_.document.c_str());
    return nowMs;
  }
  BringUpToDate(loaded.get());
  document_ = std::move(loaded);
  strip_->SetClips(ClipBoxesOf(MovieOf(document_.get())), MovieLength());
  tempoFactor_ = BeatClock::TempoFactor(ReadTempo(document_.get()));
  // Picture and music resume together from the beat the load began at; the
  // load's own time is not played.
  const uint32_t loadedMs = clock_();
  SeekTo(beat, loadedMs);
  return loadedMs;
}

float DevSession::MovieLength() const {
  MovieNode* movie = MovieOf(document_.get());
  return movie ? movie->GetLength() : 0.0f;
}

void DevSession::CountFrame(uint32_t nowMs) {
  ++fpsFrames_;
  const uint32_t elapsed = nowMs - fpsWindowStartMs_;
  if (elapsed < kFpsWindowMs) return;
  framesPerSecond_ = fpsFrames_ * 1000.0f / static_cast<float>(elapsed);
  fpsFrames_ = 0;
  fpsWindowStartMs_ = nowMs;
}

std::string DevSession::StatusLine(float beat) const {
  char line[128];
  const int bar = static_cast<int>(std::floor(beat / BeatClock::kBeatsPerBar)) + 1;
  const int beatInBar = static_cast<int>(std::floor(beat)) % BeatClock::kBeatsPerBar + 1;
  // Paused, the frame rate counts only the odd redraw: it says nothing.
  if (paused_) {
    std::snprintf(line, sizeof line, "BAR %d BEAT %d (%.2f)  PAUSED", bar, beatInBar, beat);
  } else {
    std::snprintf(line, sizeof line, "BAR %d BEAT %d (%.2f)  %.0f FPS", bar, beatInBar, beat, framesPerSecond_);
  }
  return line;
}

std::vector<std::string> DevSession::StatusLines(float beat, size_t charactersPerLine) const {
  std::string status = StatusLine(beat);
  if (speed_ != kMaxSpeed) status += "  SPEED 1/" + std::to_string(static_cast<int>(std::lround(1 / speed_)));
  if (loop_.IsSet()) {
    char range[64];
    std::snprintf(range, sizeof range, "  LOOP %.2f-%.2f%s", loop_.start, loop_.end, loop_.on ? "" : " (L: OFF)");
    status += range;
  }
  std::vector<std::string> lines{status.substr(0, charactersPerLine)};
  if (helpShown_) {
    for (const char* line : kHelpLines) lines.push_back(std::string(line).substr(0, charactersPerLine));
  }
  return lines;
}

std::vector<std::string> DevSession::ErrorLines(size_t charactersPerLine) const {
  // The log prefix names our function, not the maker's mistake.
  std::string text;
  for (const HeldError& held : errors_) {
    std::string error = held.text;
    if (error.rfind('[', 0) == 0) {
      size_t end = error.find("]: ");
      if (end != std::string::npos) error.erase(0, end + 3);
    }
    text += (text.empty() ? "" : "\n") + error;
  }
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t width = std::max<size_t>(charactersPerLine, 1);
  while (start < text.size() && lines.size() < kMaxErrorLines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    for (size_t at = start; at < end && lines.size() < kMaxErrorLines;) {
      const size_t length = std::min(width, end - at);
      lines.push_back(text.substr(at, length));
      at += length;
    }
    start = end + 1;
  }
  return lines;
}

std::string DevSession::SavedFramePath(float beat) const {
  const std::string name = FileNameOf(files_.document);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "-beat-%.2f.png", beat);
  return documentFolder_ + name.substr(0, name.rfind('.')) + suffix;
}

void DevSession::SaveFrame(RenderTarget& screen, float beat) {
  saveFrame_ = false;
  const std::string path = SavedFramePath(beat);
  openGLAPI->BindFrameBuffer(screen.outputFramebuffer);
  const std::vector<uint8_t> pixels = openGLAPI->ReadPixels(0, 0, screen.Width(), screen.Height());
  if (!WritePngFile(path, pixels, screen.Width(), screen.Height())) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"DevSession::SaveFrame"), "Cannot write the frame to %s.", path.c_str());
    return;
  }
  Logger::Print(LogLevel::Info, LOG_PREFIX(L"DevSession::SaveFrame"), "Saved the frame at beat %.2f to %s.", beat,
                path.c_str());
}

std::string DevSession::Title() const {
  std::string title = FileNameOf(files_.document) + " - " + StatusLines(lastBeat_, std::string::npos)[0];
  std::vector<std::string> errors = ErrorLines(std::string::npos);
  if (!errors.empty()) title += " - " + errors[0];
  return title;
}
