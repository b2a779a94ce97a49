#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioDevice {
  std::string name;
  bool enabled = false;
};

class MusicDecoder;

// Music output: one output device and one decoded music stream (MP3, Ogg
// Vorbis, Ogg Opus, FLAC or WAV, told apart by their contents), driven the way
// the player drives a closed audio library (list, open, create, seek, play,
// release). Decoding and mixing run on the audio thread of SDL.
class AudioOutput {
 public:
  using Stream = uint32_t;                                  // 0 is an invalid stream; calls on it do nothing
  static constexpr int kSampleBytes = 2 * sizeof(int16_t);  // interleaved stereo, 16 bits
  // The device is handed the music in buffers of this many frames.
  static constexpr int kBufferFrames = 2048;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Output devices numbered from 1: entry i describes device i + 1.
  static std::vector<AudioDevice> ListDevices();
  bool Open(int device, int frequency);
  // 0, with the reason in `reason` when given, when the file cannot be
  // decoded or no device is open.
  Stream CreateStreamFromFile(const std::wstring& path, std::string* reason = nullptr);
  uint64_t SecondsToBytes(Stream stream, double seconds) const;
  bool SetPosition(Stream stream, uint64_t bytes);
  bool Play(Stream stream);
  // Stops handing out music until the next Play; the position stays.
  bool Pause(Stream stream);
  // The byte offset of the next sample the stream hands to the device.
  uint64_t Position(Stream stream) const;
  // Bytes of decoded audio handed to the device so far; for tests.
  uint64_t BytesPlayed(Stream stream) const;
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether `path` holds music the player can decode; the reason when not.
bool CanDecodeMusic(const std::wstring& path, std::string* reason);

// Decodes up to `bytes` of 16-bit stereo at `frequency` from frame
// `fromFrame` on, as the stream would play them; the bytes written, 0 with
// the reason on failure. For checks of what is heard, and for tests.
size_t DecodeMusic(const std::wstring& path, int frequency, uint64_t fromFrame, uint8_t* out, size_t bytes,
                   std::string* reason);

}  // namespace platform
