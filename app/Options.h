#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/capture/VideoSettings.h"

namespace app {

// What the command line asks for. With no arguments the player plays full
// screen in real time, as it always has; every option only adds.
struct PlayerOptions {
  bool help = false;
  bool version = false;
  // The production's folder, empty for the working directory.
  std::string folder;
  bool windowed = false;
  int width = 0;  // 0: the desktop size, or 1280 x 720 when capturing
  int height = 0;
  bool loop = false;
  // The monitor to play on, numbered from 0.
  int display = 0;
  // The shape the picture keeps, width over height, or 0 for the window's:
  // black bars fill the rest.
  double aspect = 0;
  bool dev = false;
  // Show the setup first; its choices replace these.
  bool setup = false;
  std::optional<bool> vsync;
  std::string captureFolder;
  std::string videoFile;
  std::string fps = "60";  // as given, for ffmpeg; also "60000/1001"
  double framesPerSecond = 60;
  std::optional<float> fromBeat;
  std::optional<float> toBeat;
  VideoSettings video;
  bool videoCodecGiven = false;
  bool crfGiven = false;
  // Samples a pixel in the picture before post-processing: anti-aliased
  // edges. 4 is what players on a GPU ship with.
  static constexpr int kDefaultMsaa = 4;
  int msaaSamples = kDefaultMsaa;
  // Each frame drawn at this many times the size and filtered down.
  int supersample = 1;
  // Each frame the mean of this many pictures over half a frame's time.
  int motionBlurFrames = 1;
  // A shard of a capture: its first and last frame, numbered as in the whole.
  std::optional<std::pair<int64_t, int64_t>> frames;

  // Only say how many frames a capture with these options has.
  bool frameCount = false;

  // Only read the production and list what is wrong with it.
  bool check = false;
  bool checkJson = false;
  bool checkStrict = false;

  // Only write a copy of the production, every named file embedded, here.
  std::string packFolder;

  bool Capturing() const { return !captureFolder.empty() || !videoFile.empty() || frameCount; }
};

// False with a one-line reason when the arguments make no sense. Arguments
// are UTF-8.
bool ParseOptions(int argc, const char* const* argv, PlayerOptions* options, std::string* error);
const char* Usage();

}  // namespace app
