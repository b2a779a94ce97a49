#include "app/MusicFile.h"

#include <filesystem>
#include <system_error>

namespace {

// MP3 first, as the player has always read; then the others in the order
// a musician most likely hands them over.
constexpr const char* kMusicFiles[] = {"demo.mp3", "demo.ogg", "demo.opus", "demo.flac", "demo.wav"};

}  // namespace

std::string MusicFileName() {
  for (const char* name : kMusicFiles) {
    std::error_code code;
    if (std::filesystem::exists(name, code)) return name;
  }
  return kMusicFiles[0];
}
