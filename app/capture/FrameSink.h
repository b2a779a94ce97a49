#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/PngEncoder.h"

namespace platform {
class ChildProcess;
}

// Where captured frames go. Pixels arrive as RGBA rows, bottom row first;
// frames are opaque, so the sinks leave alpha out.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Write(const std::vector<uint8_t>& pixels) = 0;
  // Completes the output; false when it failed.
  virtual bool Finish() = 0;
};

// One opaque PNG of RGBA rows, bottom row first; a file that could not be
// written completely is removed. False when it failed.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height);
// The same with an encoder kept from frame to frame.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
                  PngEncoder& encoder);

// Numbered PNG files from `firstFrame` on: folder/frame-000000.png, ...
// Refuses a folder that already holds one of the frames to write or, when
// `wholeCapture`, any frame at all.
std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder, int width, int height, int64_t firstFrame,
                                             int64_t lastFrame, bool wholeCapture, std::string* error);

// What reading a finished video back says of it.
enum class VideoCheck { kReadable, kBroken, kNotRun };

// Puts the encoded `partial` file in place of `file` and returns the name
// it has now: `file`; or, when the old file cannot be replaced (a player
// holding it open), a numbered name beside it; or `partial` itself. A video
// that does not read back is removed and the name is empty; one that could
// not be checked is kept. Each ending is logged.
std::string PlaceFinishedVideo(const std::string& partial, const std::string& file, VideoCheck check);

// Whether ffmpeg can be started, said before anything is drawn, with advice
// for the system; a missing ffprobe is a warning.
bool VideoToolsAtHand();

// A video through ffmpeg, with `duration` seconds of `music` (if it exists)
// from `musicStart` seconds on.
std::unique_ptr<FrameSink> MakeVideoSink(const std::string& file, int width, int height, const std::string& fps,
                                         const std::string& music, double musicStart, double duration,
                                         std::string* error);

// Hands frames to the sinks on a thread of its own, so encoding and writing
// overlap the drawing of the next frames. Frames reach the sinks in the
// order they were submitted; at most kQueuedFrames wait at a time.
class FrameWriter {
 public:
  static constexpr size_t kQueuedFrames = 3;

  explicit FrameWriter(std::vector<std::unique_ptr<FrameSink>> sinks);
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Waits while the queue is full. False once a write has failed.
  bool Submit(std::vector<uint8_t> pixels);
  // Writes what is queued and finishes every sink; false when a write or a
  // finish failed.
  bool Finish();
  // How many frames were written before the first failure.
  int64_t FramesWritten() const;
  // Writes what is queued without finishing the sinks, and says how many
  // frames were written: an unfinished video goes with its sink.
  int64_t Stop();

 private:
  void Run();
  // Lets the thread write what is queued, then waits for it to end.
  void Close();

  std::vector<std::unique_ptr<FrameSink>> sinks_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  bool closing_ = false;
  bool failed_ = false;
  int64_t written_ = 0;
  std::thread thread_;
};
