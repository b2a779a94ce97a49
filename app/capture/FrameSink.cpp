#include "app/capture/FrameSink.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/Logger.h"
#include "platform/Audio.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

void RemoveFile(const std::string& path) {
  std::error_code code;
  std::filesystem::remove(platform::PathFromUtf8(path), code);
}

class PngFolderSink : public FrameSink {
 public:
  PngFolderSink(std::string folder, int width, int height, int64_t firstFrame)
      : folder_(std::move(folder)), width_(width), height_(height), frame_(firstFrame) {}

  bool Write(const std::vector<uint8_t>& pixels) override {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame_++));
    return WritePngFile(folder_ + name, pixels, width_, height_, encoder_);
  }

  bool Finish() override { return true; }

 private:
  std::string folder_;
  int width_;
  int height_;
  int64_t frame_;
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
    if (ffmpeg_) ffmpeg_->Finish();
    if (!finished_) RemoveFile(partial_);
    if (!decodedMusic_.empty()) RemoveFile(decodedMusic_);
  }

  bool Write(const std::vector<uint8_t>& pixels) override { return ffmpeg_->Write(pixels.data(), pixels.size()); }
  bool Finish() override {
    const bool encoded = ffmpeg_->Finish() == 0;
    ffmpeg_.reset();
    if (!encoded) return false;
    finished_ = !PlaceFinishedVideo(partial_, file_, CheckVideo(partial_)).empty();
    return finished_;
  }

 private:
  std::unique_ptr<platform::ChildProcess> ffmpeg_;
  std::string partial_;
  std::string file_;
  std::string decodedMusic_;  // removed with the sink
  bool finished_ = false;
};

// "clip (2).mp4" beside "clip.mp4".
std::string NumberedName(const std::string& file, int number) {
  const std::filesystem::path path = platform::PathFromUtf8(file);
  std::filesystem::path numbered = path.parent_path() / path.stem();
  numbered += platform::PathFromUtf8(" (" + std::to_string(number) + ")");
  numbered += path.extension();
  return platform::Utf8FromPath(numbered);
}

bool Rename(const std::string& from, const std::string& to) {
  std::error_code code;
  std::filesystem::rename(platform::PathFromUtf8(from), platform::PathFromUtf8(to), code);
  return !code;
}

bool Exists(const std::string& file) {
  std::error_code code;
  return std::filesystem::exists(platform::PathFromUtf8(file), code);
}

// The frame files an earlier capture left in `folder` among those numbered
// first to last.
int CountFrames(const std::string& folder, int64_t first, int64_t last) {
  int frames = 0;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PathFromUtf8(folder), code)) {
    const std::string name = entry.path().filename().string();
    long long number = -1;
    if (std::sscanf(name.c_str(), "frame-%lld.png", &number) != 1 || entry.path().extension() != ".png") continue;
    frames += number >= first && number <= last;
  }
  return frames;
}

// ffmpeg's muxer for the file's extension; the partial file has none it knows.
std::string MuxerFor(const std::string& file) {
  std::string extension = platform::Utf8FromPath(platform::PathFromUtf8(file).extension());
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

// Names tried beside a video that cannot be replaced.
constexpr int kMaxNumberedNames = 99;
// What a video made without music carries in its place.
constexpr const char* kSilence = "anullsrc=channel_layout=stereo:sample_rate=44100";

}  // namespace

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height) {
  PngEncoder encoder;
  return WritePngFile(path, pixels, width, height, encoder);
}

bool WritePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
                  PngEncoder& encoder) {
  const std::vector<uint8_t>& png = encoder.Encode(pixels, width, height);
  if (png.empty()) return false;
  FILE* file = platform::OpenFileForWrite(platform::FromUtf8(path));
  if (!file) return false;
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) == 0 && written) return true;
  // A cut-off file would pass for a finished picture.
  RemoveFile(path);
  return false;
}

std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder, int width, int height, int64_t firstFrame,
                                             int64_t lastFrame, bool wholeCapture, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(platform::PathFromUtf8(folder), code);
  if (!std::filesystem::is_directory(platform::PathFromUtf8(folder), code)) {
    *error = "cannot make the folder " + folder;
    return nullptr;
  }
  // Old frames past the new capture's last would pass for part of it; the
  // shards of one capture share a folder, each with its own frames.
  const int64_t anyFrame = std::numeric_limits<int64_t>::max();
  if (int frames = CountFrames(folder, wholeCapture ? 0 : firstFrame, wholeCapture ? anyFrame : lastFrame)) {
    *error = folder + " already holds " + std::to_string(frames) +
             " frame files of an earlier capture; remove them or choose another folder";
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(folder, width, height, firstFrame);
}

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
  auto ffmpeg = platform::ChildProcess::Start({"ffmpeg", "-version"});
  if (!ffmpeg || ffmpeg->Finish() != 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"VideoToolsAtHand"),
                  "--video needs ffmpeg, which cannot be started: %s.", platform::InstallAdvice("ffmpeg").c_str());
    return false;
  }
  auto ffprobe = platform::ChildProcess::Start({"ffprobe", "-version"});
  if (!ffprobe || ffprobe->Finish() != 0) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"VideoToolsAtHand"),
                  "ffprobe cannot be started: the finished video is kept without being read back; %s.",
                  platform::InstallAdvice("ffprobe").c_str());
  }
  return true;
}

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& file, int width, int height, const std::string& fps,
                                         const std::string& music, double musicStart, double duration,
                                         std::string* error) {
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
  command.insert(command.end(), {"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
  // Frames arrive bottom row first.
  command.insert(command.end(), {"-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                                 "yuv420p", "-movflags", "+faststart", "-f", MuxerFor(file), FileArgument(partial)});
  auto ffmpeg = platform::ChildProcess::Start(command);
  if (!ffmpeg) {
    if (withMusic) RemoveFile(decodedMusic);
    *error = "cannot start ffmpeg: " + platform::InstallAdvice("ffmpeg");
    return nullptr;
  }
  return std::make_unique<VideoSink>(std::move(ffmpeg), partial, file, withMusic ? decodedMusic : "");
}

FrameWriter::FrameWriter(std::vector<std::unique_ptr<FrameSink>> sinks)
    : sinks_(std::move(sinks)), thread_(&FrameWriter::Run, this) {}

FrameWriter::~FrameWriter() { Close(); }

int64_t FrameWriter::Stop() {
  Close();
  sinks_.clear();
  return FramesWritten();
}

void FrameWriter::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool FrameWriter::Submit(std::vector<uint8_t> pixels) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queue_.size() < kQueuedFrames; });
  if (failed_) return false;
  queue_.push_back(std::move(pixels));
  changed_.notify_all();
  return true;
}

bool FrameWriter::Finish() {
  Close();
  if (failed_) return false;
  bool finished = true;
  for (const auto& sink : sinks_) finished = sink->Finish() && finished;
  return finished;
}

int64_t FrameWriter::FramesWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void FrameWriter::Run() {
  while (true) {
    std::vector<uint8_t> pixels;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty() || failed_) return;
      pixels = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    bool written = true;
    for (const auto& sink : sinks_) written = written && sink->Write(pixels);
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
