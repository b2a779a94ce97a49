/*
 * Plays development mode a frame at a time: changed files, keys and mouse alter the state, then
 * the movie is drawn with the text and the strip over it. The transport owns the beat, errors_
 * gathers what goes wrong in loads and saves, and the status text reads both. pictureStale_ links
 * the two halves: while paused, a frame is drawn only if something set it. Files are read first,
 * because a reload moves the time at which the input is applied.
 */
#include "app/dev/DevSession.h"

#include <cstdio>

#include "app/BeatClock.h"
#include "app/Engine.h"
#include "app/capture/FrameSink.h"
#include "app/dev/StatusOverlay.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "shaders/Pass.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace timeline;

namespace app {

// reloader_, mouse_ and status_ are handed other members, so the class must go on declaring those
// before them: members are built in the order of declaration.
DevSession::DevSession(const Files& files, platform::AudioOutput& audio, platform::AudioOutput::Stream music,
                       Clock clock)
    : clock_(std::move(clock)),
      reloader_(files, errors_),
      transport_(audio, music),
      mouse_(strip_, transport_),
      status_(transport_, errors_),
      overlay_(std::make_unique<StatusOverlay>()) {
  // This is set on the Pass class as a whole, not for this session, so the destructor has to take
  // it back.
  Pass::KeepLastProgramOnFailure(true);
  const float beat = transport_.BeatAt(clock_());
  if (reloader_.LoadDocument()) StartDocument(beat);
}

DevSession::~DevSession() {
  overlay_.reset();
  Pass::KeepLastProgramOnFailure(false);
}

bool DevSession::Frame(RenderTarget& screen, const std::vector<platform::Key>& keys,
                       const std::vector<platform::MouseEvent>& mouse) {
  // After a reload this is a later time than the one passed in, and the keys and the mouse must
  // act at that one.
  const uint32_t nowMs = ReadChangedFiles(clock_());
  for (platform::Key key : keys) ApplyKey(key, nowMs);
  for (const platform::MouseEvent& event : mouse) {
    if (mouse_.Apply(event, screen.Width(), screen.Height(), stripShown_, nowMs)) {
      pictureStale_ = true;
    } else if (event.kind == platform::MouseEvent::Kind::Wheel) {
      // Off the strip, the wheel scrolls the text: a wheel turned away
      // from the user goes up, back to earlier lines.
      overlay_->Scroll(-event.wheel);
      pictureStale_ = true;
    }
  }
  // A window of a new size needs a new picture, paused or not.
  if (screen.Width() != drawnWidth_ || screen.Height() != drawnHeight_) pictureStale_ = true;
  if (transport_.TakeMoved()) pictureStale_ = true;
  if (transport_.IsPaused() && !pictureStale_) return false;
  pictureStale_ = false;
  drawnWidth_ = screen.Width();
  drawnHeight_ = screen.Height();
  const float beat = transport_.BeatToDraw(nowMs);
  // The answer is dropped on purpose: a move up to here is already in this picture and must not
  // make the next one stale.
  transport_.TakeMoved();
  // Title and StatusLines use this beat, so they describe the picture on the screen and not the
  // clock's time since.
  lastBeat_ = beat;
  CallFrameCallbacks(beat);
  DrawMovie(MovieOf(GetDocument()), screen, beat);
  // The saved frame is the production's picture, without our text.
  if (saveFrame_) SaveFrame(screen, beat);
  status_.CountFrame(nowMs);
  DrawText(screen, beat);
  if (stripShown_) {
    // During a drag the strip stays put, so that it does not slide away under the mouse.
    if (!mouse_.Dragging()) strip_.Follow(beat);
    strip_.Draw(screen, beat, transport_.Loop());
  }
  return true;
}

void DevSession::DrawText(RenderTarget& screen, float beat) {
  const size_t characters = overlay_->CharactersThatFit(screen.Width(), screen.Height());
  std::vector<std::string> lines = status_.StatusLines(beat, keysShown_, characters);
  // One flag a line: false for the status lines here, then the resize below adds true for the
  // errors. Three status lines and two errors give three false and two true.
  std::vector<bool> isError(lines.size(), false);
  const std::vector<std::string> errors = status_.ErrorLines(characters);
  lines.insert(lines.end(), errors.begin(), errors.end());
  isError.resize(lines.size(), true);
  overlay_->SetLines(lines, isError);
  // Above the strip, so that nothing of either is hidden.
  overlay_->Draw(screen, stripShown_ ? screen.Height() - TimelineStrip::kHeight : screen.Height());
}

std::vector<std::string> DevSession::StatusLines(size_t charactersPerLine) const {
  std::vector<std::string> lines = status_.StatusLines(lastBeat_, keysShown_, charactersPerLine);
  const std::vector<std::string> errors = status_.ErrorLines(charactersPerLine);
  lines.insert(lines.end(), errors.begin(), errors.end());
  return lines;
}

void DevSession::ApplyKey(platform::Key key, uint32_t nowMs) {
  // The transport has first choice; only keys it does not take get to the switch.
  if (transport_.ApplyKey(key, nowMs)) return;
  switch (key) {
    // Only noted here, as the picture to save is not drawn yet. The stale flag below makes Frame
    // draw and save it even while paused.
    case platform::Key::SaveFrame: saveFrame_ = true; break;
    case platform::Key::Help: keysShown_ = !keysShown_; break;
    case platform::Key::Timeline: stripShown_ = !stripShown_; break;
    // Returns before the stale flag, so a key without a meaning causes no redraw while paused.
    default: return;
  }
  pictureStale_ = true;
}

uint32_t DevSession::ReadChangedFiles(uint32_t nowMs) {
  // Read before the files are, because the beat would run on during a load.
  const float beat = transport_.BeatAt(nowMs);
  const FileReloader::Changes changes = reloader_.ReadChangedFiles();
  if (changes.any) pictureStale_ = true;
  return changes.documentLoaded ? StartDocument(beat) : nowMs;
}

// Picture and music resume together from the beat the load began at; the
// load's own time is not played.
uint32_t DevSession::StartDocument(float beat) {
  MovieNode* movie = MovieOf(GetDocument());
  // A document without a movie counts as length 0.
  const float length = movie ? movie->GetLength() : 0.0f;
  strip_.SetClips(ClipBoxesOf(movie), length);
  transport_.SetMovie(length, BeatClock::TempoFactor(ReadTempo(GetDocument())));
  // Read as late as possible: if a load begins at 10000 ms and takes 400, the beat from its start
  // is set at 10400, and playing goes on from there.
  const uint32_t loadedMs = clock_();
  transport_.SeekTo(beat, loadedMs);
  pictureStale_ = true;
  return loadedMs;
}

namespace {

constexpr const char* kSavingFrames = "saving a frame (F12)";

}  // namespace

// For "demo.qmx" at beat 12.5 the name is "demo-beat-12.50.png". Without a dot rfind gives npos,
// and substr then keeps the whole name.
std::string DevSession::SavedFramePath(float beat) const {
  const std::string name = FileNameOf(reloader_.GetFiles().document);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "-beat-%.2f.png", beat);
  return reloader_.DocumentFolder() + name.substr(0, name.rfind('.')) + suffix;
}

void DevSession::SaveFrame(RenderTarget& screen, float beat) {
  // Cleared before the attempt, so a write that fails is not tried again on every frame.
  saveFrame_ = false;
  // A save that works again clears the one that failed.
  HeldErrors::About about(errors_, kSavingFrames);
  const std::string path = SavedFramePath(beat);
  // ReadPixels has no framebuffer argument, so the screen's own must be bound first.
  openGLAPI->BindFrameBuffer(screen.outputFramebuffer);
  const std::vector<uint8_t> pixels = openGLAPI->ReadPixels(0, 0, screen.Width(), screen.Height());
  if (!WritePngFile(path, pixels, screen.Width(), screen.Height())) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"DevSession::SaveFrame"), "Cannot write the frame to %s.", path.c_str());
    return;
  }
  Logger::Print(LogLevel::Info, LOG_PREFIX(L"DevSession::SaveFrame"), "Saved the frame at beat %.2f to %s.", beat,
                path.c_str());
}

std::string DevSession::Title() const { return status_.Title(FileNameOf(reloader_.GetFiles().document), lastBeat_); }

}  // namespace app
