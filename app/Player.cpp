#include "app/Player.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BeatClock.h"
#include "app/Engine.h"
#include "app/MusicFile.h"
#include "app/capture/FrameAccumulator.h"
#include "app/capture/FrameSink.h"
#include "app/check/DocumentLint.h"
#include "app/dev/DevSession.h"
#include "app/dev/StatusOverlay.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/File.h"
#include "platform/StopRequest.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace timeline;

namespace app {

namespace {

constexpr const wchar_t* kLoadingDocument = L"loading.qmx";
constexpr const wchar_t* kMainDocument = L"demo.qmx";
constexpr const wchar_t* kShaderFolder = L"engine/main/";
constexpr const char* kShaderFolderUtf8 = "engine/main/";
constexpr const char* kMainDocumentUtf8 = "demo.qmx";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr double kProgressInterval = 2.0;  // seconds between capture progress lines
constexpr int kFailure = 1;
// As for bad options: the same command can never work here.
constexpr int kRefused = 2;
// Bounds each sleep in development mode, so that edited files and stop requests are noticed even
// when no event comes.
constexpr int kIdleWaitMs = 100;

void DebugOutputSink(void*, LogRecord record) { platform::WriteDebugOutput(WithSubject(record).c_str()); }

// The music file for a video, or empty (with a warning) when it cannot be
// decoded: better a silent video than one that fails after every frame.
std::string MusicForVideo() {
  std::string reason;
  const std::string file = MusicFileName();
  if (platform::CanDecodeMusic(platform::PathFromUtf8(file).wstring(), &reason)) return file;
  Logger::Print(LogLevel::Warning, LOG_PREFIX(L"MusicForVideo"), "%s: %s; the video has no music.", file.c_str(),
                reason.c_str());
  return {};
}

platform::WindowOptions WindowFor(const PlayerOptions& options) {
  platform::WindowOptions window;
  // A size asks for a window of that size.
  if (options.Capturing() || options.windowed || options.dev || options.width) {
    window.fullscreen = false;
    window.width = options.width ? options.width : kDefaultWidth;
    window.height = options.height ? options.height : kDefaultHeight;
  }
  window.visible = !options.Capturing();
  window.withoutDisplay = options.Capturing();
  window.resizable = options.dev;
  window.display = options.display;
  return window;
}

// Whether this OpenGL takes frames of this size at all, said with its
// limit before anything is drawn: a frame it cannot make would be black.
bool CanDrawAt(int width, int height, int supersample) {
  const int side = openGLAPI->GetMaxRenderSide();
  if (width <= side && height <= side) return true;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"CanDrawAt"),
                "Frames of %dx%d are larger than this OpenGL draws: at most %d pixels a side%s.", width, height, side,
                supersample > 1 ? " (--supersample multiplies the --size)" : "");
  return false;
}

// The samples asked for, or the most this OpenGL takes, said once.
int SamplesHere(int asked) {
  const int most = openGLAPI->GetMaxSamples();
  if (asked <= most) return asked;
  Logger::Print(LogLevel::Warning, LOG_PREFIX(L"SamplesHere"),
                "This OpenGL takes at most %d samples a pixel, not the %d of --msaa; it draws with %d.", most, asked,
                most);
  return most;
}

// The part of the edit to play: from a beat to a later one.
struct Span {
  float from;
  float to;
};

// The asked part of the movie, kept within it; false, with the reason
// logged, when it starts at or past the end.
bool SpanOf(const PlayerOptions& options, float movieLength, Span* span) {
  *span = {options.fromBeat.value_or(0.0f), options.toBeat.value_or(movieLength)};
  // The first test lets a movie of length 0 through when it starts at 0: the span is then 0 to 0,
  // and a capture of it still has one frame.
  if (span->from > 0 && span->from >= movieLength) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"SpanOf"),
                  "--from %g is at or past the end of the movie, which is %g beats long.", span->from, movieLength);
    return false;
  }
  // The end is cut, not refused: --from 8 --to 500 in a movie of 400 beats plays 8 to 400. The
  // start is already known to lie before the end of the movie, so the span stays in order.
  if (span->to > movieLength) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"SpanOf"),
                  "--to %g is past the end of the movie, which is %g beats long; it ends there.", span->to,
                  movieLength);
    span->to = movieLength;
  }
  return true;
}

// What the audience should know (no sound, say), in the corner for the
// first seconds of the show.
class StartNotices {
 public:
  static constexpr uint32_t kShownMs = 6000;

  explicit StartNotices(const std::vector<std::string>& notices) {
    if (notices.empty()) return;
    overlay_ = std::make_unique<StatusOverlay>();
    overlay_->SetLines(notices, std::vector<bool>(notices.size(), false));
  }

  void Draw(RenderTarget& screen, uint32_t playedMs) {
    if (!overlay_) return;
    if (playedMs >= kShownMs) {
      overlay_.reset();
      return;
    }
    overlay_->Draw(screen);
  }

 private:
  std::unique_ptr<StatusOverlay> overlay_;
};

void Play(platform::Window& window, RenderTarget& screen, MovieNode* movie, float tempoFactor, Span span, bool loop,
          double aspect, platform::AudioOutput& audio, platform::AudioOutput::Stream music,
          const std::vector<std::string>& notices) {
  const double musicStart = tempoFactor > 0 ? span.from / tempoFactor : 0.0;
  StartNotices shown(notices);
  Letterbox letterbox(screen, aspect);
  const uint32_t firstStart = platform::Milliseconds();
  bool running = true;
  while (running) {
    audio.SetPosition(music, audio.SecondsToBytes(music, musicStart));
    audio.Play(music);
    uint32_t start = platform::Milliseconds();
    while (true) {
      if (!window.PumpOneEvent() || window.IsEscapeDown() || platform::StopRequested()) {
        running = false;
        break;
      }
      float t = span.from + BeatClock::BeatTime(start, platform::Milliseconds(), tempoFactor);
      if (BeatClock::HasEnded(t, span.to)) break;
      CallFrameCallbacks(t);
      // Alt+Enter changes the window's size.
      letterbox.Fit(window.Width(), window.Height());
      DrawMovie(movie, screen, t);
      shown.Draw(screen, platform::Milliseconds() - firstStart);
      letterbox.Present();
      window.SwapBuffers();
    }
    running = running && loop;
  }
}

// What a capture folder's record says of the capture: the options that
// change its frames and the production's document, so that only a run of
// the same capture takes up frames an earlier one left.
std::string CaptureRecord(const PlayerOptions& options, int width, int height, Span span) {
  uint64_t digest = 14695981039346656037ull;  // FNV-1a
  if (FILE* file = platform::OpenFileForRead(kMainDocument)) {
    int byte;
    while ((byte = std::fgetc(file)) != EOF) digest = (digest ^ static_cast<uint8_t>(byte)) * 1099511628211ull;
    std::fclose(file);
  }
  char record[512];
  std::snprintf(record, sizeof record,
                "a capture by player %s\nsize %dx%d\nfps %s\nfrom %.9g\nto %.9g\nmsaa %d\nsupersample %d\n"
                "motion-blur %d\n%s %016llx\n",
                PLAYER_VERSION, width, height, options.fps.c_str(), span.from, span.to, options.msaaSamples,
                options.supersample, options.motionBlurFrames, kMainDocumentUtf8,
                static_cast<unsigned long long>(digest));
  return record;
}

// The frames a run has yet to write, and how to have them written.
void SayWhatIsLeft(int64_t next, int64_t last) {
  if (next > last) return;
  platform::SayLine(
      "capture: frames %lld to %lld are still to write: the same command writes them, keeping the frames "
      "already written (or --frames %lld:%lld)",
      static_cast<long long>(next), static_cast<long long>(last), static_cast<long long>(next),
      static_cast<long long>(last));
}

void SayTheVideoIsUnfinished(const std::string& file) {
  std::error_code code;
  if (std::filesystem::exists(platform::PathFromUtf8(file), code)) {
    platform::SayLine("capture: the video was not finished, and %s is as it was; the same command writes it",
                      file.c_str());
  } else {
    platform::SayLine("capture: the video was not finished, so there is no %s; the same command writes it",
                      file.c_str());
  }
}

// The first frame of this run not yet in place: the frames go in order,
// and `submitted` lists those handed to the writer, of which `written` are
// written; `next` is the frame the loop would have drawn next.
int64_t FirstFrameLeft(const std::vector<int64_t>& submitted, int64_t written, int64_t next) {
  return written < static_cast<int64_t>(submitted.size()) ? submitted[written] : next;
}

// Whole frames only: those queued are written, a video is left unfinished
// (its partial file goes, an earlier file of its name stays). Says where a
// later run takes up the rest.
int StopCapture(const PlayerOptions& options, FrameWriter& writer, const std::vector<int64_t>& submitted, int64_t next,
                int64_t first, int64_t last, int signal) {
  const int64_t written = writer.Stop();
  const char* name = platform::StopSignalName(signal);
  platform::SayLine("capture: stopped by %s", name);
  if (!options.videoFile.empty()) SayTheVideoIsUnfinished(options.videoFile);
  if (!options.captureFolder.empty()) {
    const int64_t left = FirstFrameLeft(submitted, written, next);
    if (left > first) {
      platform::SayLine("capture: frames %lld to %lld are in %s", static_cast<long long>(first),
                        static_cast<long long>(left - 1), options.captureFolder.c_str());
    }
    SayWhatIsLeft(left, last);
  }
  return platform::StopExitCode(signal);
}

// Said once, with the reason and the frames left to write.
int FailCapture(const PlayerOptions& options, FrameWriter& writer, const std::vector<int64_t>& submitted, int64_t next,
                int64_t last) {
  const int64_t written = writer.FramesWritten();
  const bool finishing = written == static_cast<int64_t>(submitted.size());
  std::string where, reason;
  for (const auto& sink : writer.Sinks()) {
    if (sink->Failure().empty()) continue;
    where = sink->Where();
    reason = sink->Failure();
    break;
  }
  if (finishing) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Capture"), "Finishing %s failed: %s.", where.c_str(), reason.c_str());
  } else {
    const int64_t failed = FirstFrameLeft(submitted, written, next);
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Capture"), "Writing frame %lld to %s failed: %s.",
                  static_cast<long long>(failed), where.c_str(), reason.c_str());
    if (!options.videoFile.empty()) SayTheVideoIsUnfinished(options.videoFile);
    if (!options.captureFolder.empty()) SayWhatIsLeft(failed, last);
  }
  return kFailure;
}

// The frame at `frame` of the capture: drawn once, or, supersampled or
// motion-blurred, the mean of several pictures.
std::vector<uint8_t> DrawFrame(const PlayerOptions& options, RenderTarget& screen, OffscreenOutput& output,
                               MovieNode* movie, float beatsPerMinute, Span span, int64_t frame,
                               FrameAccumulator* accumulator) {
  const int pictures = options.motionBlurFrames;
  for (int picture = 0; picture < pictures; ++picture) {
    // The shutter is open for the first half of the frame's time.
    const double seconds = (static_cast<double>(frame) + 0.5 * picture / pictures) / options.framesPerSecond;
    const float t = static_cast<float>(span.from + seconds * beatsPerMinute / BeatClock::kSecondsPerMinute);
    CallFrameCallbacks(t);
    DrawMovie(movie, screen, t);
    if (!accumulator) return output.Read();
    accumulator->Add(output.Read());
  }
  return accumulator->TakeMean();
}

int Capture(const PlayerOptions& options, platform::Window& window, RenderTarget& screen, OffscreenOutput& output,
            MovieNode* movie, float beatsPerMinute, Span span) {
  if (!(beatsPerMinute > 0)) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Capture"), "A tempo of %g BPM never moves; nothing to capture.",
                  beatsPerMinute);
    return kFailure;
  }
  // The frames are the drawn pictures filtered down by the supersampling.
  const int width = screen.Width() / options.supersample, height = screen.Height() / options.supersample;
  // In double precision: 0.6 s in single precision is 0.60000002, one frame too many.
  const double beats = static_cast<double>(span.to) - span.from;
  const int64_t wholeFrames = BeatClock::CaptureFrameCount(beats, beatsPerMinute, options.framesPerSecond);
  if (wholeFrames < 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Capture"),
                  "Beats %g to %g at %g BPM and %g fps are more than %lld frames; nothing to capture.", span.from,
                  span.to, beatsPerMinute, options.framesPerSecond,
                  static_cast<long long>(BeatClock::kMaxCaptureFrames));
    return kFailure;
  }
  if (options.frameCount) {
    platform::WriteStandardOutput(std::to_string(wholeFrames) + "\n");
    return 0;
  }
  int64_t first = 0, last = wholeFrames - 1;
  if (options.frames) {
    // A batch of shards is sized before anyone knows the exact count.
    if (options.frames->first >= wholeFrames) {
      platform::SayLine("capture: --frames starts at frame %lld, past the capture's last, frame %lld: nothing to write",
                        static_cast<long long>(options.frames->first), static_cast<long long>(wholeFrames - 1));
      return 0;
    }
    first = options.frames->first;
    last = std::min(options.frames->second, wholeFrames - 1);
  }
  const int64_t frames = last - first + 1;
  const double duration = frames / options.framesPerSecond;
  std::vector<std::unique_ptr<FrameSink>> sinks;
  std::string error;
  if (!options.captureFolder.empty()) {
    sinks.push_back(MakePngFolderSink(options.captureFolder, width, height, first, last, !options.frames,
                                      CaptureRecord(options, width, height, span), &error));
  }
  if (!options.videoFile.empty() && (sinks.empty() || sinks.back())) {
    double musicStart = span.from * BeatClock::kSecondsPerMinute / beatsPerMinute + first / options.framesPerSecond;
    sinks.push_back(MakeVideoSink(options.videoFile, width, height, options.fps, options.video, MusicForVideo(),
                                  musicStart, duration, &error));
  }
  for (const auto& sink : sinks) {
    if (!sink) {
      Logger::Print(LogLevel::Error, LOG_PREFIX(L"Capture"), "Cannot capture: %s.", error.c_str());
      return kFailure;
    }
  }
  std::unique_ptr<FrameAccumulator> accumulator;
  if (options.supersample > 1 || options.motionBlurFrames > 1) {
    accumulator = std::make_unique<FrameAccumulator>(width, height, options.supersample);
  }
  FrameWriter writer(std::move(sinks));
  auto held = [&](int64_t k) {
    for (const auto& sink : writer.Sinks()) {
      if (!sink->Holds(k)) return false;
    }
    return true;
  };
  std::vector<int64_t> submitted;
  auto began = std::chrono::steady_clock::now();
  double lastReport = 0;
  int stoppedBy = 0;
  int64_t k = first;
  bool failed = false;
  for (; k <= last; ++k) {
    window.PumpOneEvent();
    if ((stoppedBy = platform::StopRequested()) != 0) break;
    if (held(k)) continue;
    std::vector<uint8_t> pixels = DrawFrame(options, screen, output, movie, beatsPerMinute, span, k, accumulator.get());
    // A stop that came while drawing leaves the drawables after it undrawn:
    // the picture is not the frame.
    if ((stoppedBy = platform::StopRequested()) != 0) break;
    submitted.push_back(k);
    if (!writer.Submit(k, std::move(pixels))) {
      failed = true;
      break;
    }
    const int64_t done = k - first + 1;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (elapsed - lastReport >= kProgressInterval || done == frames) {
      lastReport = elapsed;
      double rate = static_cast<double>(submitted.size()) / std::max(elapsed, 1e-6);
      platform::SayLine("capture: frame %lld of %lld, %.1f frames per second, %.0f s left",
                        static_cast<long long>(done), static_cast<long long>(frames), rate, (frames - done) / rate);
    }
  }
  if (stoppedBy) return StopCapture(options, writer, submitted, k, first, last, stoppedBy);
  if (failed || !writer.Finish()) return FailCapture(options, writer, submitted, k, last);
  std::string places;
  for (const auto& sink : writer.Sinks()) places += " to " + sink->Where();
  const int64_t kept = frames - static_cast<int64_t>(submitted.size());
  const std::string keptNote = kept > 0 ? ", " + std::to_string(kept) + " of them kept from before," : "";
  platform::SayLine("capture: %lld frames of %dx%d at %s frames per second (%.3f s)%s written%s",
                    static_cast<long long>(frames), width, height, options.fps.c_str(), duration, keptNote.c_str(),
                    places.c_str());
  return 0;
}

// The documents and the screen they draw into are never released; the
// process ends with them. Held here so they stay reachable until it does.
void KeepForTheProcess(const void* object) {
  // The list itself is allocated and never deleted, so it is not destroyed at exit while its
  // entries are still wanted. A null from a failed load is ignored.
  static auto* kept = new std::vector<const void*>();
  if (object) kept->push_back(object);
}

void Develop(platform::Window& window, RenderTarget& screen, platform::AudioOutput& audio,
             platform::AudioOutput::Stream music, float fromBeat, float toBeat) {
  DevSession session({kShaderFolderUtf8, kMainDocumentUtf8}, audio, music, &platform::Milliseconds);
  session.SetRange(fromBeat, toBeat);
  if (fromBeat > 0) session.SeekTo(fromBeat, platform::Milliseconds());
  std::string title;
  while (window.PumpOneEvent() && !window.IsEscapeDown() && !platform::StopRequested()) {
    // Minimised, nothing is seen: no frame is worth drawing until it is back.
    if (window.IsMinimized()) {
      window.WaitForEvent(kIdleWaitMs);
      continue;
    }
    screen.Resize({static_cast<float>(window.Width()), static_cast<float>(window.Height())});
    if (!session.Frame(screen, window.TakeKeyPresses(), window.TakeMouseEvents())) {
      // Paused and unchanged: sleep until a key, or a while to look for
      // edited files, rather than redraw the same picture at full speed.
      window.WaitForEvent(kIdleWaitMs);
      continue;
    }
    const std::string now = ProductionTitle(session.GetDocument()) + " - " + session.Title();
    if (now != title) {
      title = now;
      window.SetTitle(title);
    }
    window.SwapBuffers();
  }
}

}  // namespace

// A capture that wrote its frames fails all the same when an error was
// logged on the way: what it wrote may not be what the production means.
int WithLoggedErrors(int exitCode, const PlayerOptions& options, uint64_t errors) {
  if (exitCode != 0 || errors == 0 || options.frameCount) return exitCode;
  platform::SayLine(
      "capture: %llu error%s logged while loading and drawing (above); the frames show what could be "
      "drawn",
      static_cast<unsigned long long>(errors), errors == 1 ? " was" : "s were");
  return kFailure;
}

// Said once, wherever the request to stop found the player.
int Stopped(int signal, const char* where) {
  Logger::Print(LogLevel::Info, LOG_PREFIX(L"RunPlayer"), "Stopped by %s %s.", platform::StopSignalName(signal), where);
  return platform::StopExitCode(signal);
}

int RunPlayer(const PlayerOptions& options) {
  platform::CatchStopRequests();
  Logger::AddSink(LogSink(nullptr, &DebugOutputSink));
  // A batch job reads only the exit code: frames of a broken production
  // must not pass for the production.
  const uint64_t errorsBeforeStart = Logger::ErrorCount();
  // Said before the production takes its time to load.
  if (!options.videoFile.empty() && !VideoToolsAtHand()) return kFailure;
  // The window first: without a display nothing plays, and that is the
  // one line to read, not what the audio device says after it.
  std::string error;
  std::unique_ptr<platform::Window> window = platform::Window::Create(WindowFor(options), &error);
  if (!window) {
    const bool noDisplay = error.rfind("there is no display to show it on", 0) == 0;
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunPlayer"), "Cannot open the window: %s%s", error.c_str(),
                  noDisplay && !options.Capturing() ? "; --capture and --video work without a display." : ".");
    return kFailure;
  }
  // Closed as it goes, on every way out, before the window and after the
  // engine.
  platform::AudioOutput audio;
  std::vector<std::string> notices;
  platform::AudioOutput::Stream music = options.Capturing() ? 0 : OpenMusic(audio, &notices);
  if (options.vsync) window->SetSwapInterval(*options.vsync ? 1 : 0);
  int exitCode = 0;
  {
    Engine engine;
    if (!engine.Start(kShaderFolder)) {
      return kFailure;
    }
    // A supersampled capture draws at a multiple of the size it writes.
    const int scale = options.Capturing() ? options.supersample : 1;
    const int drawnWidth = window->Width() * scale, drawnHeight = window->Height() * scale;
    if (options.Capturing() && !CanDrawAt(drawnWidth, drawnHeight, scale)) {
      return kRefused;
    }
    auto* screen = new RenderTarget({static_cast<float>(drawnWidth), static_cast<float>(drawnHeight)},
                                    SamplesHere(options.msaaSamples));
    KeepForTheProcess(screen);
    std::unique_ptr<OffscreenOutput> output;
    if (options.Capturing()) {
      output = std::make_unique<OffscreenOutput>(screen->Width(), screen->Height());
      screen->outputFramebuffer = output->Framebuffer();
      if (!screen->IsComplete() || !output->IsComplete()) {
        Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunPlayer"),
                      "This OpenGL cannot make the render targets for frames of %dx%d (for want of memory, most "
                      "likely): choose a smaller --size%s.",
                      drawnWidth, drawnHeight, scale > 1 ? " or --supersample" : "");
        return kRefused;
      }
    }

    // A capture never shows the loading screen: what is wrong with it is
    // said, and does not fail the capture.
    const uint64_t errorsBeforeLoadingScreen = Logger::ErrorCount();
    Document* loading = LoadDocumentFile(kLoadingDocument);
    KeepForTheProcess(loading);
    DrawMovie(MovieOf(loading), *screen, 0.0f);
    window->SwapBuffers();
    const uint64_t loadingScreenErrors = Logger::ErrorCount() - errorsBeforeLoadingScreen;

    if (options.dev) {
      // Development mode always starts again at the end, --loop or not.
      Develop(*window, *screen, audio, music, options.fromBeat.value_or(0.0f), options.toBeat.value_or(0.0f));
      if (int signal = platform::StopRequested()) exitCode = Stopped(signal, "in development mode");
    } else if (Document* document = LoadDocumentFile(kMainDocument)) {
      KeepForTheProcess(document);
      window->SetTitle(ProductionTitle(document));
      BringUpToDate(document);
      if (int signal = platform::StopRequested()) {
        return Stopped(signal, "while loading");
      }
      LintDocument(document);
      MovieNode* movie = MovieOf(document);
      Span span;
      if (!SpanOf(options, movie ? movie->GetLength() : 0.0f, &span)) {
        return kFailure;
      }
      float beatsPerMinute = ReadTempo(document);
      // The warm-up only keeps compiles out of timed frames; a capture has no clock.
      if (!options.Capturing()) {
        // A frame of each clip to be played, cleared before it is shown:
        // on a software renderer each takes a while, and Escape or a close
        // ends the warm-up as they end playback.
        bool quit = false;
        for (float t : WarmUpBeatsOf(movie, span.from, span.to)) {
          quit = quit || !window->PumpOneEvent() || window->IsEscapeDown();
          if (quit || platform::StopRequested()) break;
          DrawMovie(movie, *screen, t);
          openGLAPI->ClearBuffers(true, true);
          window->SwapBuffers();
        }
        if (int signal = platform::StopRequested()) {
          return Stopped(signal, "while warming up");
        }
        if (quit) {
          return 0;
        }
      }
      if (options.Capturing()) {
        exitCode = Capture(options, *window, *screen, *output, movie, beatsPerMinute, span);
        exitCode = WithLoggedErrors(exitCode, options, Logger::ErrorCount() - errorsBeforeStart - loadingScreenErrors);
      } else {
        Play(*window, *screen, movie, BeatClock::TempoFactor(beatsPerMinute), span, options.loop, options.aspect, audio,
             music, notices);
        if (int signal = platform::StopRequested()) exitCode = Stopped(signal, "while playing");
      }
    } else {
      exitCode = kFailure;  // the reason is logged already
    }
    screen->outputFramebuffer = 0;
  }
  return exitCode;
}

}  // namespace app
