#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ChildProcess;
}

// Where captured frames go. Pixels arrive as RGBA rows, bottom row first.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Write(const std::vector<uint8_t>& pixels) = 0;
  // Completes the output; false when it failed.
  virtual bool Finish() = 0;
};

// Numbered PNG files: folder/frame-000000.png, ...
std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder, int width, int height, std::string* error);

// A video through ffmpeg, with `duration` seconds of `music` (if it exists)
// from `musicStart` seconds on.
std::unique_ptr<FrameSink> MakeVideoSink(const std::string& file, int width, int height, const std::string& fps,
                                         const std::string& music, double musicStart, double duration,
                                         std::string* error);
