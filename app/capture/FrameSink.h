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
#include "app/capture/VideoSettings.h"

namespace platform {
class ChildProcess;
}

namespace app {

// Where captured frames go. Pixels arrive as RGBA rows, bottom row first;
// frames are opaque, so the sinks leave alpha out.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Frames come in order; `frame` is numbered as in the whole capture.
  virtual bool Write(int64_t frame, const std::vector<uint8_t>& pixels) = 0;
  // Completes the output; false when it failed.
  virtual bool Finish() = 0;
  // Whether an earlier run left this frame whole, so it need not be drawn.
  virtual bool Holds(int64_t /*frame*/) const { return false; }
  // Where the frames are: a folder, or the video's file as it is named now.
  virtual std::string Where() const = 0;
  // Gives up the output at once, from another thread than the writer's:
  // a video that will not be finished need not take the frames it holds.
  virtual void Abandon() {}
  // Why the last write or finish failed, such as "No space left on device".
  const std::string& Failure() const { return failure_; }

 protected:
  std::string failure_;
};

// One opaque PNG of RGBA rows, bottom row first, written under a temporary
// name and renamed: a process killed while writing never leaves a cut-off
// file under a frame's name. False, with the reason, when it failed.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
                  std::string* failure = nullptr);
// The same with an encoder kept from frame to frame.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
                  PngEncoder& encoder, std::string* failure = nullptr);
// Whether the bytes are a whole PNG of this size: every chunk's checksum
// right, the picture data complete, and nothing cut off.
bool IsWholePng(const std::vector<uint8_t>& file, int width, int height);

// Writes the file whole under a name of this process's own, then renames it
// into place, so that no reader (or a run stopped halfway) sees part of
// it; false, with the reason in `failure` when given, and nothing left.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* failure);

// The file beside the frames that says which capture they belong to.
constexpr const char* kCaptureRecordName = "capture.txt";

// Numbered PNG files from `firstFrame` on: folder/frame-000000.png, ...
// `record` says what capture they are (its options and production); it is
// kept beside them. A folder whose record is the same is taken up where an
// earlier run left it: its whole frames are kept and cut-off ones written
// again. A folder of frames with another record, or none, is refused when
// it holds one of the frames to write or, when `wholeCapture`, any frame.
std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder, int width, int height, int64_t firstFrame,
                                             int64_t lastFrame, bool wholeCapture, const std::string& record,
                                             std::string* error);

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
// from `musicStart` seconds on. Its colour is BT.709 at limited range, and
// tagged so; the music is AAC in .mp4, FLAC in .mkv and PCM in .mov, so
// only an .mp4 encodes it lossily again.
std::unique_ptr<FrameSink> MakeVideoSink(const std::string& file, int width, int height, const std::string& fps,
                                         const VideoSettings& settings, const std::string& music, double musicStart,
                                         double duration, std::string* error);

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
  bool Submit(int64_t frame, std::vector<uint8_t> pixels);
  // Writes what is queued and finishes every sink; false when a write or a
  // finish failed.
  bool Finish();
  // How many frames were written before the first failure.
  int64_t FramesWritten() const;
  // Writes what is queued without finishing the sinks, and says how many
  // frames were written. An unfinished video goes with its sink, its
  // encoder ended at once: what it still holds is of no use.
  int64_t Stop();
  // The sinks, for what they say of themselves.
  const std::vector<std::unique_ptr<FrameSink>>& Sinks() const { return sinks_; }

 private:
  void Run();
  // Lets the thread write what is queued, then waits for it to end.
  void Close();

  std::vector<std::unique_ptr<FrameSink>> sinks_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<int64_t, std::vector<uint8_t>>> queue_;
  bool closing_ = false;
  bool failed_ = false;
  int64_t written_ = 0;
  std::thread thread_;
};

}  // namespace app
