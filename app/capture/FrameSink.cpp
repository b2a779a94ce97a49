#include "app/capture/FrameSink.h"

#include <libdeflate.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>
#include <set>

#include "core/Logger.h"
#include "platform/Audio.h"
#include "platform/DebugOutput.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"

using namespace core;

namespace app {

namespace {

// Errors are dropped, so removing a file that is already gone does no harm; PlaceFinishedVideo and
// the destructor of VideoSink may both remove the same partial file.
void RemoveFile(const std::string& path) {
  std::error_code code;
  std::filesystem::remove(platform::PathFromUtf8(path), code);
}

std::string FramePath(const std::string& folder, int64_t frame) {
  char name[40];
  std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
  return folder + name;
}

// What the system says of the last failed call, such as "No space left on device".
std::string SystemReason(int error) { return error ? std::strerror(error) : "the system gave no reason"; }

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = platform::OpenFileForRead(platform::FromUtf8(path));
  if (!file) return false;
  bytes->clear();
  uint8_t buffer[65536];
  size_t read;
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + read);
  const bool whole = !std::ferror(file);
  std::fclose(file);
  return whole;
}

// Tells this process's temporary files from those of the other shards
// writing into the same folder, which may write the same record at once.
const std::string& ProcessTag() {
  static const std::string tag = [] {
    // The clock too, where a random device would repeat itself.
    std::random_device source;
    const auto ticks = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    char text[20];
    std::snprintf(text, sizeof text, "%08x%08x", source(), source() ^ ticks);
    return std::string(text);
  }();
  return tag;
}

class PngFolderSink : public FrameSink {
 public:
  PngFolderSink(std::string folder, int width, int height, std::set<int64_t> heldFrames)
      : folder_(std::move(folder)), width_(width), height_(height), heldFrames_(std::move(heldFrames)) {}

  bool Write(int64_t frame, const std::vector<uint8_t>& pixels) override {
    return WritePngFile(FramePath(folder_, frame), pixels, width_, height_, encoder_, &failure_);
  }

  bool Finish() override { return true; }
  bool Holds(int64_t frame) const override { return heldFrames_.count(frame) != 0; }
  std::string Where() const override { return folder_; }

 private:
  std::string folder_;
  int width_;
  int height_;
  std::set<int64_t> heldFrames_;
  PngEncoder encoder_;
};

// "file:" keeps ffmpeg from reading a name as an option or a protocol.
std::string FileArgument(const std::string& path) { return "file:" + path; }

// ffmpeg exits with 0 even when it could not write a file's end (a full
// disk, say), so the file is read back before it replaces anything.
VideoCheck CheckVideo(const std::string& file) {
  auto ffprobe = platform::ChildProcess::Start({"ffprobe", "-v", "error", "-i", FileArgument(file)});
  if (!ffprobe) return VideoCheck::kNotRun;
  return ffprobe->Finish() == 0 ? VideoCheck::kReadable : VideoCheck::kBroken;
}

class VideoSink : public FrameSink {
 public:
  VideoSink(std::unique_ptr<platform::ChildProcess> ffmpeg, std::string partial, std::string file,
            std::string decodedMusic)
      : ffmpeg_(std::move(ffmpeg)),
        partial_(std::move(partial)),
        file_(std::move(file)),
        decodedMusic_(std::move(decodedMusic)) {}
  // A capture that did not finish leaves the old file as it was.
  ~VideoSink() override {
    if (ffmpeg_ && !finished_) ffmpeg_->Kill();
    if (!finished_) RemoveFile(partial_);
    if (!decodedMusic_.empty()) RemoveFile(decodedMusic_);
  }

  bool Write(int64_t, const std::vector<uint8_t>& pixels) override {
    if (ffmpeg_->Write(pixels.data(), pixels.size())) return true;
    failure_ = "ffmpeg stopped taking frames (its messages are above)";
    return false;
  }
  bool Finish() override {
    const bool encoded = ffmpeg_->Finish() == 0;
    ffmpeg_.reset();
    if (!encoded) {
      failure_ = "ffmpeg could not finish the video (its messages are above)";
      return false;
    }
    placedAs_ = PlaceFinishedVideo(partial_, file_, CheckVideo(partial_));
    finished_ = !placedAs_.empty();
    if (!finished_) failure_ = "the encoded video does not read back";
    return finished_;
  }
  std::string Where() const override { return placedAs_.empty() ? file_ : placedAs_; }
  // Waiting for the encoder to work through the frames it holds would only
  // delay a stop by seconds, for a video that is thrown away.
  void Abandon() override {
    if (ffmpeg_) ffmpeg_->Kill();
  }

 private:
  std::unique_ptr<platform::ChildProcess> ffmpeg_;
  std::string partial_;
  std::string file_;
  std::string decodedMusic_;  // removed with the sink
  std::string placedAs_;
  bool finished_ = false;
};

// "clip (2).mp4" beside "clip.mp4".
std::string NumberedName(const std::string& file, int number) {
  const std::filesystem::path path = platform::PathFromUtf8(file);
  // The operator / puts a separator before the stem, while += below appends without one, so the
  // number lands between the stem and the extension.
  std::filesystem::path numbered = path.parent_path() / path.stem();
  numbered += platform::PathFromUtf8(" (" + std::to_string(number) + ")");
  numbered += path.extension();
  return platform::Utf8FromPath(numbered);
}

// An existing file at `to` is replaced, which is how a new video takes the place of the old one.
// Where that is not wanted, the caller checks Exists first.
bool Rename(const std::string& from, const std::string& to) {
  std::error_code code;
  std::filesystem::rename(platform::PathFromUtf8(from), platform::PathFromUtf8(to), code);
  return !code;
}

bool Exists(const std::string& file) {
  std::error_code code;
  return std::filesystem::exists(platform::PathFromUtf8(file), code);
}

// The numbers of the frame files an earlier capture left in `folder`.
std::set<int64_t> FrameNumbers(const std::string& folder) {
  std::set<int64_t> numbers;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PathFromUtf8(folder), code)) {
    const std::string name = entry.path().filename().string();
    long long number = -1;
    if (std::sscanf(name.c_str(), "frame-%lld.png", &number) != 1 || entry.path().extension() != ".png") continue;
    numbers.insert(number);
  }
  return numbers;
}

size_t CountBetween(const std::set<int64_t>& numbers, int64_t first, int64_t last) {
  return static_cast<size_t>(std::distance(numbers.lower_bound(first), numbers.upper_bound(last)));
}

// The frames from first to last that an earlier run of the same capture
// left whole; those it left cut off are said and written again.
std::set<int64_t> WholeFrames(const std::string& folder, const std::set<int64_t>& numbers, int64_t first, int64_t last,
                              int width, int height) {
  std::set<int64_t> whole;
  std::vector<uint8_t> bytes;
  int broken = 0;
  for (auto at = numbers.lower_bound(first); at != numbers.end() && *at <= last; ++at) {
    if (ReadWholeFile(FramePath(folder, *at), &bytes) && IsWholePng(bytes, width, height)) {
      whole.insert(*at);
    } else if (++broken == 1) {
      platform::SayLine("capture: %s is not a whole frame; it is written again", FramePath(folder, *at).c_str());
    }
  }
  if (broken > 1) platform::SayLine("capture: %d frames in all are written again", broken);
  return whole;
}

// ffmpeg's muxer for the file's extension; the partial file has none it knows.
std::string MuxerFor(const std::string& file) {
  std::string extension = platform::Utf8FromPath(platform::PathFromUtf8(file).extension());
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes outside ASCII have where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".mkv") return "matroska";
  if (extension == ".mov") return "mov";
  return "mp4";
}

// The music from `start` seconds on for `duration` seconds, decoded as the
// player plays it, as a 16-bit stereo WAV file at `path`: the video then
// holds what is heard, whatever the format's own delays, and ffmpeg
// decodes nothing the player does not. False (logged) when it cannot be.
bool WriteDecodedMusic(const std::string& music, double start, double duration, const std::string& path) {
  constexpr int kRate = 44100;
  constexpr int kFrameBytes = 4;
  const auto frames = static_cast<uint64_t>(std::ceil(duration * kRate));
  std::vector<uint8_t> wav(44 + frames * kFrameBytes);
  std::string reason;
  const size_t decoded =
      platform::DecodeMusic(platform::PathFromUtf8(music).wstring(), kRate, static_cast<uint64_t>(start * kRate),
                            wav.data() + 44, wav.size() - 44, &reason);
  if (decoded == 0 && !reason.empty()) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"WriteDecodedMusic"), "%s: %s; the video has no music.", music.c_str(),
                  reason.c_str());
    return false;
  }
  // Past the music's end the video holds silence, as playing does.
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  const auto dataBytes = static_cast<uint32_t>(wav.size() - 44);
  std::memcpy(wav.data(), "RIFF", 4);
  put(4, 36 + dataBytes, 4);
  std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 2, 2);
  put(24, kRate, 4);
  put(28, kRate * kFrameBytes, 4);
  put(32, kFrameBytes, 2);
  put(34, 16, 2);
  std::memcpy(wav.data() + 36, "data", 4);
  put(40, dataBytes, 4);
  FILE* file = platform::OpenFileForWrite(platform::FromUtf8(path));
  bool written = file && std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
  if (file && std::fclose(file) != 0) written = false;
  if (written) return true;
  RemoveFile(path);
  Logger::Print(LogLevel::Warning, LOG_PREFIX(L"WriteDecodedMusic"),
                "Cannot write the decoded music beside the video (%s; a full disk?); the video has no music.",
                path.c_str());
  return false;
}

// The music as the player decoded it, lossless where the container takes
// it; MP4 players expect AAC.
void AppendMusicEncoding(const std::string& muxer, std::vector<std::string>& command) {
  if (muxer == "matroska") {
    command.insert(command.end(), {"-c:a", "flac"});
  } else if (muxer == "mov") {
    command.insert(command.end(), {"-c:a", "pcm_s16le"});
  } else {
    command.insert(command.end(), {"-c:a", "aac", "-b:a", "192k"});
  }
}

// Players take HD video without colour tags for BT.709; tagged, every size
// decodes as it was encoded. Frames arrive bottom row first.
void AppendPictureEncoding(const VideoSettings& settings, const std::string& muxer, std::vector<std::string>& command) {
  const std::string crf = std::to_string(settings.crf);
  const char* const kBt709Tags[] = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                    "-color_trc",  "bt709", "-color_range",     "tv"};
  // The frames carry the tags too: ProRes takes them from there.
  const char* const kToBt709 =
      "vflip,scale=out_color_matrix=bt709:out_range=tv,"
      "setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709:range=tv";
  switch (settings.codec) {
    case VideoCodec::kH264:
      command.insert(command.end(),
                     {"-vf", kToBt709, "-c:v", "libx264", "-preset", "veryfast", "-crf", crf, "-pix_fmt", "yuv420p"});
      break;
    case VideoCodec::kHevc:
      command.insert(command.end(), {"-vf", kToBt709, "-c:v", "libx265", "-preset", "veryfast", "-crf", crf, "-pix_fmt",
                                     "yuv420p", "-x265-params", "log-level=error"});
      // Apple's players take HEVC in MP4 only under this tag.
      if (muxer == "mp4" || muxer == "mov") command.insert(command.end(), {"-tag:v", "hvc1"});
      break;
    case VideoCodec::kFfv1:
      // The captured bytes themselves, as RGB: sRGB, with no matrix.
      command.insert(command.end(),
                     {"-vf", "vflip", "-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-colorspace", "rgb",
                      "-color_primaries", "bt709", "-color_trc", "iec61966-2-1", "-color_range", "pc"});
      return;
    case VideoCodec::kProres:
      command.insert(command.end(), {"-vf", kToBt709, "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt",
                                     "yuv444p10le", "-vendor", "apl0"});
      break;
  }
  command.insert(command.end(), std::begin(kBt709Tags), std::end(kBt709Tags));
  if (muxer == "mp4" || muxer == "mov") command.insert(command.end(), {"-movflags", "+faststart"});
}

// Names tried beside a video that cannot be replaced.
constexpr int kMaxNumberedNames = 99;
// What a video made without music carries in its place.
constexpr const char* kSilence = "anullsrc=channel_layout=stereo:sample_rate=44100";

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* failure) {
  const std::string partial = path + "." + ProcessTag() + ".partial";
  errno = 0;
  FILE* file = platform::OpenFileForWrite(platform::FromUtf8(partial));
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int error = errno;
  if (file && std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    std::error_code code;
    std::filesystem::rename(platform::PathFromUtf8(partial), platform::PathFromUtf8(path), code);
    if (!code) return true;
    error = code.value();
  }
  RemoveFile(partial);
  if (failure) *failure = SystemReason(error);
  return false;
}

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
                  std::string* failure) {
  PngEncoder encoder;
  return WritePngFile(path, pixels, width, height, encoder, failure);
}

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
                  PngEncoder& encoder, std::string* failure) {
  const std::vector<uint8_t>& png = encoder.Encode(pixels, width, height);
  if (png.empty()) {
    if (failure) *failure = "out of memory";
    return false;
  }
  return WriteFileAtomically(path, png, failure);
}

std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder, int width, int height, int64_t firstFrame,
                                             int64_t lastFrame, bool wholeCapture, const std::string& record,
                                             std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(platform::PathFromUtf8(folder), code);
  if (!std::filesystem::is_directory(platform::PathFromUtf8(folder), code)) {
    *error = "cannot make the folder " + folder;
    return nullptr;
  }
  const std::string recordPath = folder + "/" + kCaptureRecordName;
  std::vector<uint8_t> earlierRecord;
  const bool sameCapture =
      ReadWholeFile(recordPath, &earlierRecord) && std::string(earlierRecord.begin(), earlierRecord.end()) == record;
  const std::set<int64_t> numbers = FrameNumbers(folder);
  if (!sameCapture) {
    // Old frames past the new capture's last would pass for part of it; the
    // shards of one capture share a folder, each with its own frames.
    const int64_t anyFrame = std::numeric_limits<int64_t>::max();
    if (size_t frames = CountBetween(numbers, wholeCapture ? 0 : firstFrame, wholeCapture ? anyFrame : lastFrame)) {
      *error = folder + " already holds " + std::to_string(frames) + " frame files of a capture with other " +
               (earlierRecord.empty() ? "or unknown " : "") + "options or another production (" + recordPath +
               " says which); remove them or choose another folder";
      return nullptr;
    }
    std::string failure;
    // Shards started together write the same record at once; where one
    // cannot replace the file another is writing or reading (as Windows
    // refuses), the record in place is as good when it is the same.
    std::vector<uint8_t> inPlace;
    if (!WriteFileAtomically(recordPath, std::vector<uint8_t>(record.begin(), record.end()), &failure) &&
        !(ReadWholeFile(recordPath, &inPlace) && std::string(inPlace.begin(), inPlace.end()) == record)) {
      *error = "cannot write " + recordPath + ": " + failure;
      return nullptr;
    }
  }
  std::set<int64_t> held =
      sameCapture ? WholeFrames(folder, numbers, firstFrame, lastFrame, width, height) : std::set<int64_t>();
  if (!held.empty()) {
    platform::SayLine("capture: %zu of the frames are in %s already, whole; they are kept", held.size(),
                      folder.c_str());
  }
  return std::make_unique<PngFolderSink>(folder, width, height, std::move(held));
}

bool IsWholePng(const std::vector<uint8_t>& file, int width, int height) {
  static const uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  auto bigEndian = [&](size_t at) {
    return static_cast<uint32_t>(file[at]) << 24 | static_cast<uint32_t>(file[at + 1]) << 16 |
           static_cast<uint32_t>(file[at + 2]) << 8 | file[at + 3];
  };
  std::vector<uint8_t> compressed;
  size_t channels = 0;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = bigEndian(at);
    if (length > file.size() - at - 12) return false;
    const uint8_t* type = &file[at + 4];
    const uint8_t* body = type + 4;
    if (libdeflate_crc32(0, type, length + 4) != bigEndian(at + 8 + length)) return false;
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      const size_t at8 = at + 8;
      if (bigEndian(at8) != static_cast<uint32_t>(width) || bigEndian(at8 + 4) != static_cast<uint32_t>(height) ||
          body[8] != 8) {
        return false;
      }
      channels = body[9] == 2 ? 3 : body[9] == 6 ? 4 : 0;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      compressed.insert(compressed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      if (channels == 0 || at + 12 != file.size()) return false;
      // Every row with its filter byte, and not one byte more or less.
      std::vector<uint8_t> rows(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * channels));
      libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
      if (!decompressor) return false;
      const libdeflate_result result = libdeflate_zlib_decompress(decompressor, compressed.data(), compressed.size(),
                                                                  rows.data(), rows.size(), nullptr);
      libdeflate_free_decompressor(decompressor);
      return result == LIBDEFLATE_SUCCESS;
    }
    at += 12 + length;
  }
  return false;
}

// The old file is not touched until the check has ruled out a broken video, so a failed encode
// cannot cost the user the previous one.
std::string PlaceFinishedVideo(const std::string& partial, const std::string& file, VideoCheck check) {
  if (check == VideoCheck::kBroken) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"PlaceFinishedVideo"),
                  "The encoded video does not read back (a full disk?); %s is left as it was.", file.c_str());
    RemoveFile(partial);
    return {};
  }
  if (check == VideoCheck::kNotRun) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"PlaceFinishedVideo"),
                  "ffprobe cannot be started, so %s is kept without being read back; %s.", file.c_str(),
                  platform::InstallAdvice("ffprobe").c_str());
  }
  if (Rename(partial, file)) return file;
  // Another program holding the old file open keeps it from being replaced;
  // the new one is as good under a name of its own.
  for (int number = 1; number <= kMaxNumberedNames; ++number) {
    const std::string numbered = NumberedName(file, number);
    // A name already taken is passed over, since Rename would overwrite that file. The first free
    // name is used, starting with (1).
    if (Exists(numbered) || !Rename(partial, numbered)) continue;
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"PlaceFinishedVideo"),
                  "%s cannot be replaced (another program may have it open); the new video is %s.", file.c_str(),
                  numbered.c_str());
    return numbered;
  }
  Logger::Print(LogLevel::Warning, LOG_PREFIX(L"PlaceFinishedVideo"),
                "%s cannot be replaced (another program may have it open); the new video stays as %s.", file.c_str(),
                partial.c_str());
  return partial;
}

bool VideoToolsAtHand() {
  auto ffmpeg = platform::ChildProcess::Start({"ffmpeg", "-version"}, platform::ChildProcess::Output::kDiscarded);
  if (!ffmpeg || ffmpeg->Finish() != 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"VideoToolsAtHand"),
                  "--video needs ffmpeg, which cannot be started: %s.", platform::InstallAdvice("ffmpeg").c_str());
    return false;
  }
  auto ffprobe = platform::ChildProcess::Start({"ffprobe", "-version"}, platform::ChildProcess::Output::kDiscarded);
  if (!ffprobe || ffprobe->Finish() != 0) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"VideoToolsAtHand"),
                  "ffprobe cannot be started: the finished video is kept without being read back; %s.",
                  platform::InstallAdvice("ffprobe").c_str());
  }
  return true;
}

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& file, int width, int height, const std::string& fps,
                                         const VideoSettings& settings, const std::string& music, double musicStart,
                                         double duration, std::string* error) {
  const std::string partial = file + ".partial";
  std::vector<std::string> command = {
      "ffmpeg",     "-loglevel", "error", "-y", "-f",
      "rawvideo",   "-pix_fmt",  "rgba",  "-s", std::to_string(width) + "x" + std::to_string(height),
      "-framerate", fps,         "-i",    "-"};
  const std::string decodedMusic = partial + ".music.wav";
  const bool withMusic = !music.empty() && WriteDecodedMusic(music, musicStart, duration, decodedMusic);
  if (withMusic) {
    command.insert(command.end(), {"-i", FileArgument(decodedMusic)});
  } else {
    // Silence in place of the music keeps a shard joinable with the others.
    command.insert(command.end(), {"-f", "lavfi", "-t", std::to_string(duration), "-i", kSilence});
  }
  const std::string muxer = MuxerFor(file);
  command.insert(command.end(), {"-map", "0:v", "-map", "1:a"});
  AppendMusicEncoding(muxer, command);
  AppendPictureEncoding(settings, muxer, command);
  command.insert(command.end(), {"-f", muxer, FileArgument(partial)});
  auto ffmpeg = platform::ChildProcess::Start(command);
  if (!ffmpeg) {
    if (withMusic) RemoveFile(decodedMusic);
    *error = "cannot start ffmpeg: " + platform::InstallAdvice("ffmpeg");
    return nullptr;
  }
  return std::make_unique<VideoSink>(std::move(ffmpeg), partial, file, withMusic ? decodedMusic : "");
}

// The thread starts inside the constructor and uses the other members at once. thread_ is declared
// last in the class so that they are all initialized before it; keep it there.
FrameWriter::FrameWriter(std::vector<std::unique_ptr<FrameSink>> sinks)
    : sinks_(std::move(sinks)), thread_(&FrameWriter::Run, this) {}

// Queued frames are still written, but the sinks are not finished, so a video without a call to
// Finish is removed along with its sink.
FrameWriter::~FrameWriter() { Close(); }

int64_t FrameWriter::Stop() {
  for (const auto& sink : sinks_) sink->Abandon();
  Close();
  sinks_.clear();
  return FramesWritten();
}

void FrameWriter::Close() {
  {
    // Setting the flag under the mutex keeps the thread from missing it between testing its
    // condition and going to sleep. The lock is released before the join because Run needs it to
    // end.
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  // A second call finds nothing to join, so the destructor may follow Finish or Stop.
  if (thread_.joinable()) thread_.join();
}

bool FrameWriter::Submit(int64_t frame, std::vector<uint8_t> pixels) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queue_.size() < kQueuedFrames; });
  if (failed_) return false;
  queue_.emplace_back(frame, std::move(pixels));
  changed_.notify_all();
  return true;
}

bool FrameWriter::Finish() {
  Close();
  // No lock is needed here, as the thread that sets failed_ has been joined.
  if (failed_) return false;
  bool finished = true;
  // sink->Finish() stands first so that a failure in one sink does not skip the others.
  for (const auto& sink : sinks_) finished = sink->Finish() && finished;
  return finished;
}

int64_t FrameWriter::FramesWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void FrameWriter::Run() {
  while (true) {
    std::pair<int64_t, std::vector<uint8_t>> frame;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty() || failed_) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    bool written = true;
    for (const auto& sink : sinks_) written = written && sink->Write(frame.first, frame.second);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!written) {
      failed_ = true;
      queue_.clear();
      changed_.notify_all();
      return;
    }
    ++written_;
  }
}

}  // namespace app
