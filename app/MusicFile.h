#pragma once

#include <string>

// The production's music: the first of "demo.mp3", "demo.ogg", "demo.opus",
// "demo.flac" and "demo.wav" in the working folder, or "demo.mp3" (whose
// absence is then reported) when there is none.
std::string MusicFileName();
