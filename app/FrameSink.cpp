/*
 * Turns captured RGBA frames into numbered PNG files, or feeds them to an ffmpeg child process
 * that encodes a video. Each factory does the setup that can fail, and returns null with the
 * reason in *error when it does. After that the caller passes frames to Write in playing order,
 * since neither sink is told a frame number, and ends with Finish.
 */
#include "app/FrameSink.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/Process.h"

namespace {

constexpr int kBytesPerPixel = 4;
// Fast compression: capture speed matters more than a few percent of size.
constexpr int kPngCompression = 3;

// Width and height are fixed for the whole run, and each buffer must hold at least width * height
// * 4 bytes: Write does not check its size.
class PngFolderSink : public FrameSink {
 public:
  PngFolderSink(std::string folder, int width, int height) : folder_(std::move(folder)), width_(width), height_(height) {}

  bool Write(const std::vector<uint8_t>& pixels) override {
    char name[32];
    // The number moves on before the file is opened, so a failed frame leaves a gap in the names.
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame_++);
    std::string path = folder_ + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then makes ok false; the
    // clean-up below serves both outcomes.
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
      png_init_io(png, file);
      png_set_compression_level(png, kPngCompression);
      png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      // PNG stores the top row first, so rows are taken from the end of the buffer: at 1280x720
      // the first starts at byte 719 * 1280 * 4 = 3681280.
      for (int y = height_ - 1; y >= 0; --y) {
        png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width_ * kBytesPerPixel));
      }
      png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) == 0 && ok) return true;
    // A cut-off file would pass for a frame of the capture.
    std::remove(path.c_str());
    return false;
  }

  bool Finish() override { return true; }

 private:
  std::string folder_;
  int width_;
  int height_;
  int frame_ = 0;
};

class VideoSink : public FrameSink {
 public:
  explicit VideoSink(std::unique_ptr<platform::ChildProcess> ffmpeg) : ffmpeg_(std::move(ffmpeg)) {}

  bool Write(const std::vector<uint8_t>& pixels) override { return ffmpeg_->Write(pixels.data(), pixels.size()); }
  bool Finish() override { return ffmpeg_->Finish() == 0; }

 private:
  std::unique_ptr<platform::ChildProcess> ffmpeg_;
};

}  // namespace

std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder, int width, int height, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  // The error code above is not consulted: what counts is that the folder is there now, whether
  // made here or earlier.
  if (!std::filesystem::is_directory(folder)) {
    *error = "cannot make the folder " + folder;
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(folder, width, height);
}

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& file, int width, int height, const std::string& fps,
                                         const std::string& music, double musicStart, double duration,
                                         std::string* error) {
  // ffmpeg applies options to the next file named, so those before "-i -" describe the raw frames
  // on its standard input. The rate goes in as text, which keeps 60000/1001 exact.
  std::vector<std::string> command = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
                                      "-s", std::to_string(width) + "x" + std::to_string(height), "-framerate", fps,
                                      "-i", "-"};
  bool withMusic = std::filesystem::is_regular_file(music);
  if (withMusic) {
    // Standing before the music's own -i, -ss and -t cut the music and leave the frames alone. The
    // frames are input 0 and the music is input 1.
    command.insert(command.end(), {"-ss", std::to_string(musicStart), "-t", std::to_string(duration), "-i", music,
                                   "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
  }
  // Frames arrive bottom row first.
  command.insert(command.end(), {"-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                                 "yuv420p", "-movflags", "+faststart", file});
  auto ffmpeg = platform::ChildProcess::Start(command);
  if (!ffmpeg) {
    *error = "cannot start ffmpeg (install it with apt-get install ffmpeg)";
    return nullptr;
  }
  return std::make_unique<VideoSink>(std::move(ffmpeg));
}
