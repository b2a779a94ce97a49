/*
 * Plays one MP3 stream, decoded by mpg123, on an SDL output device. The device pulls the music:
 * SDL calls Fill on its audio thread, which decodes directly into the output buffer and fills the
 * rest with silence. The decoder and the playing flag are shared with that thread, so they are
 * changed under the device lock while a device is open. Open has to come before
 * CreateStreamFromFile, because the decoder is set to the device's frequency; seeking and playing
 * then need the stream.
 */
#include "platform/Audio.h"

#include <SDL.h>
#include <mpg123.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/File.h"
#include "platform/Text.h"

namespace platform {

namespace {

// Sample frames per callback: at 44100 Hz about 46 ms, or 8192 bytes of 16-bit stereo.
constexpr Uint16 kBufferFrames = 2048;
constexpr int kChannels = 2;
// The one valid handle. A new file gets the same number, so a handle kept from an earlier file
// then addresses the new one.
constexpr AudioOutput::Stream kTheStream = 1;

// Whoever starts the audio subsystem shuts it down again (SDL counts the
// starts): its device-watching thread must not outlive what needed it and
// still run while the process exits.
bool InitAudio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
void QuitAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

void SetReason(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

// A decoder for `path` producing 16-bit stereo at `frequency`, or null with
// the reason. Quiet from the start: the library's own messages would reach
// standard error beside the player's.
mpg123_handle* OpenDecoder(const std::wstring& path, long frequency, std::string* reason) {
  std::string file = ToUtf8(path.c_str());
  // Opened once beforehand only to tell a missing or unreadable file, with the system's reason,
  // and an empty one from a file that is not MP3.
  std::FILE* probe = OpenFileForRead(path);
  if (!probe) {
    SetReason(reason, std::string("cannot open it: ") + std::strerror(errno));
    return nullptr;
  }
  bool empty = std::fgetc(probe) == EOF;
  std::fclose(probe);
  if (empty) {
    SetReason(reason, "it is empty");
    return nullptr;
  }
  mpg123_pars* parameters = mpg123_new_pars(nullptr);
  if (parameters) mpg123_par(parameters, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);
  mpg123_handle* decoder = parameters ? mpg123_parnew(parameters, nullptr, nullptr) : nullptr;
  if (parameters) mpg123_delete_pars(parameters);
  if (!decoder) {
    SetReason(reason, "the MP3 decoder could not be made");
    return nullptr;
  }
  // Clears the accepted formats so that the single one added next is the only possible output;
  // Fill passes the bytes on unconverted.
  mpg123_format_none(decoder);
  mpg123_format(decoder, frequency, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  long rate = 0;
  int channels = 0, encoding = 0;
  // Asking for the format makes the library parse the start of the stream, so a file without
  // usable audio fails here and not later in the callback.
  if (mpg123_open(decoder, file.c_str()) != MPG123_OK ||
      mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) {
    SetReason(reason, "it is not MP3 audio the player can decode");
    mpg123_delete(decoder);
    return nullptr;
  }
  return decoder;
}

}  // namespace

struct AudioOutput::Impl {
  SDL_AudioDeviceID device = 0;
  int frequency = 0;
  mpg123_handle* decoder = nullptr;
  bool playing = false;
  uint64_t bytesPlayed = 0;

  static void Callback(void* user, Uint8* out, int length) {
    static_cast<Impl*>(user)->Fill(out, static_cast<size_t>(length));
  }

  void Fill(Uint8* out, size_t length) {
    size_t done = 0;
    if (playing && decoder) {
      int result = mpg123_read(decoder, out, length, &done);
      // A format notice is not an end. Any other result, the end of the track included, stops the
      // music, though bytes decoded by that call still count.
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) playing = false;
      bytesPlayed += done;
    }
    // Zero is silence for signed samples. If 3000 of 8192 bytes were decoded, the other 5192 are
    // cleared; when paused, the whole buffer is.
    std::memset(out + done, 0, length - done);
  }

  void CloseDecoder() {
    if (!decoder) return;
    mpg123_close(decoder);
    mpg123_delete(decoder);
    decoder = nullptr;
  }
};

AudioOutput::AudioOutput() : impl_(std::make_unique<Impl>()) {}

AudioOutput::~AudioOutput() { Close(); }

std::vector<AudioDevice> AudioOutput::ListDevices() {
  std::vector<AudioDevice> devices;
  if (!InitAudio()) return devices;
  int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    // A device without a name still gets an entry, as the position in the list gives the number
    // for Open.
    devices.push_back({name ? name : "", true});
  }
  QuitAudio();
  return devices;
}

bool AudioOutput::Open(int device, int frequency) {
  // An open device is kept and the arguments are ignored; changing device or frequency takes a
  // Close first.
  if (impl_->device) return true;
  if (!InitAudio()) return false;
  int count = SDL_GetNumAudioDevices(0);
  if (device < 1 || device > count) {
    QuitAudio();
    return false;
  }
  const char* name = SDL_GetAudioDeviceName(device - 1, 0);
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &Impl::Callback;
  want.userdata = impl_.get();
  SDL_AudioSpec have{};
  // Allowing no changes makes SDL convert to the hardware's format itself, so the callback always
  // deals in the format asked for. The device starts paused until Play.
  impl_->device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (impl_->device == 0) {
    QuitAudio();
    return false;
  }
  impl_->frequency = frequency;
  return true;
}

AudioOutput::Stream AudioOutput::CreateStreamFromFile(const std::wstring& path, std::string* reason) {
  if (!impl_->device) {
    SetReason(reason, "there is no audio device to play it on");
    return 0;
  }
  // The file is opened before taking the lock, so slow reading does not hold up the callback, and
  // a failure leaves the current stream untouched.
  mpg123_handle* decoder = OpenDecoder(path, impl_->frequency, reason);
  if (!decoder) return 0;
  SDL_LockAudioDevice(impl_->device);
  impl_->CloseDecoder();
  impl_->decoder = decoder;
  impl_->playing = false;
  impl_->bytesPlayed = 0;
  SDL_UnlockAudioDevice(impl_->device);
  return kTheStream;
}

uint64_t AudioOutput::SecondsToBytes(Stream stream, double seconds) const {
  if (stream != kTheStream || !impl_->decoder || seconds <= 0) return 0;
  // The cast comes before the multiplication to land on a whole stereo sample: 2.5 s at 44100 Hz
  // is 110250 samples, or 441000 bytes.
  return static_cast<uint64_t>(seconds * impl_->frequency) * kSampleBytes;
}

bool AudioOutput::SetPosition(Stream stream, uint64_t bytes) {
  if (stream != kTheStream || !impl_->decoder) return false;
  SDL_LockAudioDevice(impl_->device);
  // The decoder seeks in stereo samples, so an offset inside one rounds down: byte 441002 gives
  // sample 110250.
  off_t result = mpg123_seek(impl_->decoder, static_cast<off_t>(bytes / kSampleBytes), SEEK_SET);
  SDL_UnlockAudioDevice(impl_->device);
  return result >= 0;
}

bool AudioOutput::Play(Stream stream) {
  if (stream != kTheStream || !impl_->decoder) return false;
  SDL_LockAudioDevice(impl_->device);
  impl_->playing = true;
  SDL_UnlockAudioDevice(impl_->device);
  // Needed for the first Play after Open. Pause only clears the flag, and the device keeps running
  // on silence.
  SDL_PauseAudioDevice(impl_->device, 0);
  return true;
}

bool AudioOutput::Pause(Stream stream) {
  if (stream != kTheStream || !impl_->decoder) return false;
  SDL_LockAudioDevice(impl_->device);
  impl_->playing = false;
  SDL_UnlockAudioDevice(impl_->device);
  return true;
}

uint64_t AudioOutput::Position(Stream stream) const {
  if (stream != kTheStream || !impl_->decoder) return 0;
  SDL_LockAudioDevice(impl_->device);
  off_t sample = mpg123_tell(impl_->decoder);
  SDL_UnlockAudioDevice(impl_->device);
  return sample > 0 ? static_cast<uint64_t>(sample) * kSampleBytes : 0;
}

uint64_t AudioOutput::BytesPlayed(Stream stream) const {
  // Tests the device, which the lock needs, so the count reads 0 after Close. Seeking does not
  // reset it; a new stream does.
  if (stream != kTheStream || !impl_->device) return 0;
  SDL_LockAudioDevice(impl_->device);
  uint64_t played = impl_->bytesPlayed;
  SDL_UnlockAudioDevice(impl_->device);
  return played;
}

void AudioOutput::Close() {
  if (impl_->device) {
    // The device goes first: once it is closed the callback no longer runs, and the decoder can be
    // freed without the lock.
    SDL_CloseAudioDevice(impl_->device);
    impl_->device = 0;
    QuitAudio();
  }
  impl_->CloseDecoder();
  impl_->playing = false;
}

bool CanDecodeMusic(const std::wstring& path, std::string* reason) {
  constexpr long kAnyRate = 44100;
  mpg123_handle* decoder = OpenDecoder(path, kAnyRate, reason);
  if (!decoder) return false;
  mpg123_close(decoder);
  mpg123_delete(decoder);
  return true;
}

}  // namespace platform
