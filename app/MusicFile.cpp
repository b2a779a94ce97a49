/*
 * Picks the production's music file from a fixed list of names and opens it for playback.
 * OpenMusic logs the enabled devices, opens the output, then asks MusicFileName for the file and
 * makes a stream of it. A failure at either step is logged and added to the notices, and playing
 * goes on without music.
 */
#include "app/MusicFile.h"

#include <filesystem>
#include <system_error>

#include "core/Logger.h"
#include "platform/Text.h"

using namespace core;

namespace app {

namespace {

// MP3 first, as the player has always read; then the others in the order
// a musician most likely hands them over.
constexpr const char* kMusicFiles[] = {"demo.mp3", "demo.ogg", "demo.opus", "demo.flac", "demo.wav"};

constexpr int kAudioDevice = 1;
constexpr int kSampleRate = 44100;

}  // namespace

std::string MusicFileName() {
  for (const char* name : kMusicFiles) {
    // With an error code, exists returns false on a failed lookup instead of throwing, and the
    // next name is tried.
    std::error_code code;
    if (std::filesystem::exists(name, code)) return name;
  }
  return kMusicFiles[0];
}

platform::AudioOutput::Stream OpenMusic(platform::AudioOutput& audio, std::vector<std::string>* notices) {
  std::vector<platform::AudioDevice> devices = platform::AudioOutput::ListDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].enabled) {
      // Numbered from 1; the list is only logged and does not choose the device.
      Logger::Print(LogLevel::Info, L"[WinMain():100]: ", "dev %d: %s\n", static_cast<int>(i + 1),
                    devices[i].name.c_str());
    }
  }
  // A party machine without sound still shows the production.
  if (!audio.Open(kAudioDevice, kSampleRate)) {
    Logger::Print(LogLevel::Warning, L"[WinMain():103]: ", "Can't initialize audio output; playing without music.");
    notices->push_back("No sound: this computer has no audio output the player can open.");
    return 0;
  }
  std::string reason;
  const std::string file = MusicFileName();
  platform::AudioOutput::Stream music = audio.CreateStreamFromFile(platform::PathFromUtf8(file).wstring(), &reason);
  if (!music) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"OpenMusic"), "%s: %s; playing without music.", file.c_str(),
                  reason.c_str());
    notices->push_back("No music: " + file + ": " + reason + ".");
  }
  return music;
}

}  // namespace app
