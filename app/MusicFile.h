#pragma once

#include <string>
#include <vector>

#include "platform/Audio.h"

namespace app {

// The production's music: the first of "demo.mp3", "demo.ogg", "demo.opus",
// "demo.flac" and "demo.wav" in the working folder, or "demo.mp3" (whose
// absence is then reported) when there is none.
std::string MusicFileName();

// Opens the audio device and the production's music on it; 0 when either
// cannot be had, which is logged as a warning: the production plays on
// without music. What the audience should know goes in `notices`.
platform::AudioOutput::Stream OpenMusic(platform::AudioOutput& audio, std::vector<std::string>* notices);

}  // namespace app
