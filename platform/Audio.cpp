/*
 * Decodes music files to 16-bit stereo at the device's rate and plays them through an SDL audio
 * callback. CreateStreamFromFile picks a decoder by the file's contents, trying libsndfile first
 * and mpg123 second; from then on the callback pulls bytes from it through Fill. The decoder, the
 * playing flag and the byte count are shared with the audio thread, so while the device is open
 * they are changed under its lock. A caller opens a device, creates the stream, may set a
 * position, and then plays. CanDecodeMusic and DecodeMusic use the same decoders without a device.
 */
#include "platform/Audio.h"

#include <SDL.h>
#include <mpg123.h>
#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/Text.h"

namespace platform {

namespace {

constexpr int kChannels = 2;
// There is one stream at a time, so its handle is a constant: after another file is loaded, the
// old handle means the new music.
constexpr AudioOutput::Stream kTheStream = 1;
// The sample rates music files are made at; SDL's converter fails on some
// rates far outside them.
constexpr int kLowestFileRate = 8000;
constexpr int kHighestFileRate = 384000;

// Whoever starts the audio subsystem shuts it down again (SDL counts the
// starts): its device-watching thread must not outlive what needed it and
// still run while the process exits.
bool InitAudio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
void QuitAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

// Callers may pass a null `reason`, so messages go through here instead of being assigned
// directly.
void SetReason(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

// A decoder for `path` producing 16-bit stereo at `frequency`, or null with
// the reason. Quiet from the start: the library's own messages would reach
// standard error beside the player's.
mpg123_handle* OpenDecoder(const std::wstring& path, long frequency, std::string* reason) {
  std::string file = ToUtf8(path.c_str());
  // Opened once just to tell a missing or empty file from one in the wrong format, and to have
  // errno for the message; mpg123 opens the file again itself.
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
  // Gapless: an encoder's delay and padding, where its LAME or Xing header
  // tells them, are not heard, so the first sample plays at beat 0.
  if (parameters) mpg123_par(parameters, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_handle* decoder = parameters ? mpg123_parnew(parameters, nullptr, nullptr) : nullptr;
  if (parameters) mpg123_delete_pars(parameters);
  if (!decoder) {
    SetReason(reason, "the MP3 decoder could not be made");
    return nullptr;
  }
  // Drops every output format mpg123 would accept and then allows a single one, so the decoder has
  // to convert to the device's rate instead of choosing the file's own.
  mpg123_format_none(decoder);
  mpg123_format(decoder, frequency, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  long rate = 0;
  int channels = 0, encoding = 0;
  // Opening does not yet prove the file is MP3; asking for the format makes mpg123 look for the
  // first frame, and that fails on other data.
  if (mpg123_open(decoder, file.c_str()) != MPG123_OK ||
      mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) {
    SetReason(reason, "it is not MP3 audio the player can decode");
    mpg123_delete(decoder);
    return nullptr;
  }
  return decoder;
}

}  // namespace

// 16-bit stereo at the device's rate, from any of the music formats.
class MusicDecoder {
 public:
  virtual ~MusicDecoder() = default;
  // Bytes written to `out`; fewer than asked for at the end of the music.
  virtual size_t Read(uint8_t* out, size_t bytes) = 0;
  // Frames count at the output rate, even when the file has another rate. Tell uses the same unit.
  virtual bool Seek(uint64_t frame) = 0;
  // The next frame Read hands out.
  virtual uint64_t Tell() const = 0;
};

namespace {

// Owns the handle that OpenDecoder made and releases it in the destructor.
class Mp3Decoder : public MusicDecoder {
 public:
  explicit Mp3Decoder(mpg123_handle* decoder) : decoder_(decoder) {}
  ~Mp3Decoder() override {
    mpg123_close(decoder_);
    mpg123_delete(decoder_);
  }
  size_t Read(uint8_t* out, size_t bytes) override {
    size_t total = 0;
    while (total < bytes) {
      size_t done = 0;
      int result = mpg123_read(decoder_, out + total, bytes - total, &done);
      // Counted before the result is looked at, because a call that reports the end or a new
      // format may still have delivered bytes.
      total += done;
      // The first read only tells the format; the music goes on.
      if (result == MPG123_NEW_FORMAT) continue;
      if (result != MPG123_OK || done == 0) break;
    }
    return total;
  }
  bool Seek(uint64_t frame) override { return mpg123_seek(decoder_, static_cast<off_t>(frame), SEEK_SET) >= 0; }
  uint64_t Tell() const override {
    off_t sample = mpg123_tell(decoder_);
    // mpg123_tell gives a negative number on error, which would turn into a huge position if cast
    // as it is.
    return sample > 0 ? static_cast<uint64_t>(sample) : 0;
  }

 private:
  mpg123_handle* decoder_;
};

// WAV, FLAC, Ogg Vorbis and Ogg Opus through libsndfile, from a file the
// platform layer opened (so names in any script open on Windows too), and
// resampled to the device's rate when the file has another.
class SoundFileDecoder : public MusicDecoder {
 public:
  static std::unique_ptr<SoundFileDecoder> Open(const std::wstring& path, int frequency, std::string* reason);
  // Also runs on a half-built decoder when Open gives up early, hence the null checks. The sound
  // is closed before the file, since libsndfile reaches the file through the callbacks below.
  ~SoundFileDecoder() override {
    if (stream_) SDL_FreeAudioStream(stream_);
    if (sound_) sf_close(sound_);
    if (file_) std::fclose(file_);
  }

  // Takes converted audio from the stream and feeds it more of the file whenever it runs dry. With
  // 5000 frames in the file, the feeds bring 4096, then 904, then none, which sets ended_.
  size_t Read(uint8_t* out, size_t bytes) override {
    size_t done = 0;
    while (done < bytes) {
      int got = SDL_AudioStreamGet(stream_, out + done, static_cast<int>(bytes - done));
      if (got < 0) break;
      done += static_cast<size_t>(got);
      if (done >= bytes) break;
      if (ended_) {
        if (!flushed_) {
          // The converter holds back some samples while it waits for more input. Flushing once at
          // the end releases them, and the loop then goes round again to collect them.
          SDL_AudioStreamFlush(stream_);
          flushed_ = true;
          continue;
        }
        break;
      }
      Feed();
    }
    // Only whole frames are reported, so position_ stays exact: 10 bytes become 8, which is 2
    // frames.
    done -= done % AudioOutput::kSampleBytes;
    position_ += done / AudioOutput::kSampleBytes;
    return done;
  }

  bool Seek(uint64_t frame) override {
    // Converts from output frames to file frames: with a 44100 Hz device and a 48000 Hz file,
    // frame 44100 is file frame 48000.
    const auto fileFrame = static_cast<sf_count_t>(static_cast<double>(frame) * info_.samplerate / frequency_);
    // Audio already converted belongs to the old place and would otherwise be heard after the
    // jump.
    SDL_AudioStreamClear(stream_);
    ended_ = flushed_ = false;
    if (fileFrame >= info_.frames) {
      // Seeking to or past the end succeeds; the next Read then finds nothing and returns 0.
      ended_ = true;
    } else if (sf_seek(sound_, fileFrame, SEEK_SET) < 0) {
      return false;
    }
    position_ = frame;
    return true;
  }

  uint64_t Tell() const override { return position_; }

 private:
  static constexpr sf_count_t kFeedFrames = 4096;

  // Takes the next frames of the file, as stereo floats, into the stream.
  void Feed() {
    frames_.resize(static_cast<size_t>(kFeedFrames) * static_cast<size_t>(info_.channels));
    const sf_count_t got = sf_readf_float(sound_, frames_.data(), kFeedFrames);
    // A read error is treated like the end of the file.
    if (got <= 0) {
      ended_ = true;
      return;
    }
    stereo_.resize(static_cast<size_t>(got) * 2);
    for (sf_count_t i = 0; i < got; ++i) {
      const float* frame = &frames_[static_cast<size_t>(i) * static_cast<size_t>(info_.channels)];
      stereo_[static_cast<size_t>(i) * 2] = frame[0];
      // Mono is doubled to both sides; of files with more than two channels, the first two are
      // kept.
      stereo_[static_cast<size_t>(i) * 2 + 1] = info_.channels > 1 ? frame[1] : frame[0];
    }
    if (SDL_AudioStreamPut(stream_, stereo_.data(), static_cast<int>(stereo_.size() * sizeof(float))) != 0) {
      ended_ = true;
    }
  }

  // libsndfile asks for the length through this. The file position is put back afterwards, because
  // the reads that follow go on from it.
  static sf_count_t Length(void* user) {
    auto* self = static_cast<SoundFileDecoder*>(user);
    const auto here = ftello(self->file_);
    if (fseeko(self->file_, 0, SEEK_END) != 0) return -1;
    const auto end = ftello(self->file_);
    fseeko(self->file_, here, SEEK_SET);
    return end;
  }
  static sf_count_t SeekFile(sf_count_t offset, int whence, void* user) {
    auto* self = static_cast<SoundFileDecoder*>(user);
    if (fseeko(self->file_, offset, whence) != 0) return -1;
    return ftello(self->file_);
  }
  // An element size of 1 makes fread return a count of bytes, which is what libsndfile expects.
  static sf_count_t ReadFile(void* out, sf_count_t count, void* user) {
    return static_cast<sf_count_t>(
        std::fread(out, 1, static_cast<size_t>(count), static_cast<SoundFileDecoder*>(user)->file_));
  }
  // Fills its place in the callback table; the file is opened for reading.
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t TellFile(void* user) { return ftello(static_cast<SoundFileDecoder*>(user)->file_); }

  FILE* file_ = nullptr;
  SNDFILE* sound_ = nullptr;
  SF_INFO info_{};
  SDL_AudioStream* stream_ = nullptr;
  // Kept between feeds: they run on the audio thread, which should not
  // allocate once the music plays.
  std::vector<float> frames_;
  std::vector<float> stereo_;
  int frequency_ = 0;
  // In frames at frequency_, not in frames of the file.
  uint64_t position_ = 0;
  // The file has nothing more to feed, though stream_ may still hold audio; flushed_ tells whether
  // its held-back rest was released too.
  bool ended_ = false;
  bool flushed_ = false;
};

// A null result has two meanings. With a reason set, the file is refused for good; with the reason
// left empty, it is not for this decoder and OpenMusicDecoder goes on to MP3.
std::unique_ptr<SoundFileDecoder> SoundFileDecoder::Open(const std::wstring& path, int frequency, std::string* reason) {
  auto decoder = std::make_unique<SoundFileDecoder>();
  decoder->frequency_ = frequency;
  decoder->file_ = OpenFileForRead(path);
  if (!decoder->file_) {
    SetReason(reason, std::string("cannot open it: ") + std::strerror(errno));
    return nullptr;
  }
  static SF_VIRTUAL_IO io = {&Length, &SeekFile, &ReadFile, &Write, &TellFile};
  // The callbacks get this object's address as their user pointer, so it must stay where it is on
  // the heap; the unique_ptr may move, the object may not.
  decoder->sound_ = sf_open_virtual(&io, SFM_READ, &decoder->info_, decoder.get());
  if (!decoder->sound_) return nullptr;
  // MP3 stays with mpg123, which the player has always decoded it with.
  if ((decoder->info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return nullptr;
  if (decoder->info_.channels < 1 || decoder->info_.frames <= 0) {
    SetReason(reason, "it holds no sound");
    return nullptr;
  }
  if (decoder->info_.samplerate < kLowestFileRate || decoder->info_.samplerate > kHighestFileRate) {
    SetReason(reason, "its sample rate of " + std::to_string(decoder->info_.samplerate) +
                          " Hz is not one the player converts (" + std::to_string(kLowestFileRate) + " to " +
                          std::to_string(kHighestFileRate) + ")");
    return nullptr;
  }
  // Stereo floats in, stereo 16-bit out: the converter changes rate and sample type, and Feed has
  // already settled the channels.
  decoder->stream_ = SDL_NewAudioStream(AUDIO_F32SYS, 2, decoder->info_.samplerate, AUDIO_S16SYS, 2, frequency);
  if (!decoder->stream_) {
    SetReason(reason, std::string("its sample rate cannot be converted: ") + SDL_GetError());
    return nullptr;
  }
  return decoder;
}

// The decoder for whichever format the file holds, whatever its name.
std::unique_ptr<MusicDecoder> OpenMusicDecoder(const std::wstring& path, int frequency, std::string* reason) {
  std::string soundFileReason;
  if (auto decoder = SoundFileDecoder::Open(path, frequency, &soundFileReason)) return decoder;
  // A reason means the file was recognised but cannot be used, or could not be opened, so trying
  // MP3 would just replace a precise message with a vaguer one.
  if (!soundFileReason.empty()) {
    SetReason(reason, soundFileReason);
    return nullptr;
  }
  mpg123_handle* mp3 = OpenDecoder(path, frequency, reason);
  if (!mp3) {
    // Compares against the exact text OpenDecoder sets, so the two strings must be changed
    // together.
    if (reason && *reason == "it is not MP3 audio the player can decode") {
      *reason = "it is not audio the player can decode (MP3, Ogg Vorbis, Opus, FLAC or WAV)";
    }
    return nullptr;
  }
  return std::make_unique<Mp3Decoder>(mp3);
}

}  // namespace

// SDL holds a pointer to this as the callback's user data, so it must outlive the open device;
// Close ends the device first.
struct AudioOutput::Impl {
  SDL_AudioDeviceID device = 0;
  int frequency = 0;
  std::unique_ptr<MusicDecoder> decoder;
  bool playing = false;
  uint64_t bytesPlayed = 0;

  static void Callback(void* user, Uint8* out, int length) {
    static_cast<Impl*>(user)->Fill(out, static_cast<size_t>(length));
  }

  // Runs on the audio thread, where SDL holds the device lock during the callback. A short read
  // means the music ended, so playing is cleared. The rest of the buffer is zeroed because SDL
  // expects all of it to be written: if 6000 of 8192 bytes are music, 2192 are silence.
  void Fill(Uint8* out, size_t length) {
    size_t done = 0;
    if (playing && decoder) {
      done = decoder->Read(out, length);
      if (done < length) playing = false;
      bytesPlayed += done;
    }
    std::memset(out + done, 0, length - done);
  }

  void CloseDecoder() { decoder.reset(); }
};

AudioOutput::AudioOutput() : impl_(std::make_unique<Impl>()) {}

AudioOutput::~AudioOutput() { Close(); }

std::vector<AudioDevice> AudioOutput::ListDevices() {
  std::vector<AudioDevice> devices;
  // Starts and stops the subsystem for itself, so it works with or without an open device; SDL's
  // count keeps an open one running.
  if (!InitAudio()) return devices;
  int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    devices.push_back({name ? name : "", true});
  }
  QuitAudio();
  return devices;
}

bool AudioOutput::Open(int device, int frequency) {
  // With a device already open, both arguments are ignored; changing device or rate takes a Close
  // first.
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
  want.samples = static_cast<Uint16>(AudioOutput::kBufferFrames);
  want.callback = &Impl::Callback;
  want.userdata = impl_.get();
  SDL_AudioSpec have{};
  // The final 0 allows no deviation from `want`, so SDL converts if the hardware differs and the
  // requested frequency is the one the decoders must produce. The device starts paused; Play sets
  // it going.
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
  // Opened before the lock is taken, so slow file access does not hold up the callback. On failure
  // the current music stays in place.
  std::unique_ptr<MusicDecoder> decoder = OpenMusicDecoder(path, impl_->frequency, reason);
  if (!decoder) return 0;
  SDL_LockAudioDevice(impl_->device);
  impl_->decoder = std::move(decoder);
  impl_->playing = false;
  impl_->bytesPlayed = 0;
  SDL_UnlockAudioDevice(impl_->device);
  return kTheStream;
}

uint64_t AudioOutput::SecondsToBytes(Stream stream, double seconds) const {
  if (stream != kTheStream || !impl_->decoder || seconds <= 0) return 0;
  // Cuts to whole frames before multiplying, so the offset never splits a frame: 1.5 s at 44100 Hz
  // is 66150 frames, or 264600 bytes.
  return static_cast<uint64_t>(seconds * impl_->frequency) * kSampleBytes;
}

bool AudioOutput::SetPosition(Stream stream, uint64_t bytes) {
  if (stream != kTheStream || !impl_->decoder) return false;
  SDL_LockAudioDevice(impl_->device);
  // An offset inside a frame is rounded down to its start. bytesPlayed is not touched, so it keeps
  // counting across seeks.
  bool moved = impl_->decoder->Seek(bytes / kSampleBytes);
  SDL_UnlockAudioDevice(impl_->device);
  return moved;
}

bool AudioOutput::Play(Stream stream) {
  if (stream != kTheStream || !impl_->decoder) return false;
  SDL_LockAudioDevice(impl_->device);
  impl_->playing = true;
  SDL_UnlockAudioDevice(impl_->device);
  // Unpaused after playing is set, so the first buffer already carries music. Pause leaves the
  // device running on silence.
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
  // Tell changes inside the callback, hence the lock. The value is what the decoder has handed
  // out, which runs ahead of what is heard by whatever the device has buffered.
  uint64_t frame = impl_->decoder->Tell();
  SDL_UnlockAudioDevice(impl_->device);
  return frame * kSampleBytes;
}

uint64_t AudioOutput::BytesPlayed(Stream stream) const {
  if (stream != kTheStream || !impl_->device) return 0;
  SDL_LockAudioDevice(impl_->device);
  uint64_t played = impl_->bytesPlayed;
  SDL_UnlockAudioDevice(impl_->device);
  return played;
}

void AudioOutput::Close() {
  if (impl_->device) {
    // Closing the device ends its callbacks, so the decoder can be dropped below without a lock. A
    // second Close finds no device and skips this, as when the destructor follows an explicit
    // call.
    SDL_CloseAudioDevice(impl_->device);
    impl_->device = 0;
    QuitAudio();
  }
  impl_->CloseDecoder();
  impl_->playing = false;
}

bool CanDecodeMusic(const std::wstring& path, std::string* reason) {
  // Nothing is played here, so the rate merely has to be one that the decoders can convert to.
  constexpr int kAnyRate = 44100;
  return OpenMusicDecoder(path, kAnyRate, reason) != nullptr;
}

size_t DecodeMusic(const std::wstring& path, int frequency, uint64_t fromFrame, uint8_t* out, size_t bytes,
                   std::string* reason) {
  std::unique_ptr<MusicDecoder> decoder = OpenMusicDecoder(path, frequency, reason);
  if (!decoder || (fromFrame > 0 && !decoder->Seek(fromFrame))) return 0;
  size_t done = 0;
  // A Read may return less than asked for, so it is repeated until the buffer is full or a call
  // brings nothing.
  while (done < bytes) {
    size_t got = decoder->Read(out + done, bytes - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace platform
