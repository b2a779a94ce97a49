/*
 * Checks where a finished video ends up once its encode is done. Each case writes a partial file
 * and an older target into a scratch folder, passes both to PlaceFinishedVideo with the result of
 * a read-back check, then compares the returned path, the files' contents and the log. The files
 * hold plain text, since the check's result is handed in and no video is decoded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/capture/FrameSink.h"
#include "platform/Text.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

using namespace app;

namespace fs = std::filesystem;

namespace {

// One outcome of the check combined with a target that can or cannot be replaced. An empty logged
// means that nothing at all may be logged.
struct EndingCase {
  const char* name;
  VideoCheck check;
  bool targetHeld;
  const char* placedAs;  // "" when the video is thrown away
  const char* logged;
};

void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class VideoEnding : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override { folder_ = MakeScratchFolder("video_ending"); }
  void TearDown() override {
    // Closed before the folder is removed, as Windows does not delete a file that is open this
    // way.
    held_.reset();
    fs::remove_all(folder_);
  }
  // As a media player holds the old video: open, so it cannot be replaced.
  // Where an open file can be replaced, a folder of that name cannot.
  void HoldTarget(const fs::path& target) {
#ifdef _WIN32
    std::ofstream(target) << "the old video";
    held_ = std::make_unique<std::ifstream>(target);
#else
    // The folder is given content, because a file cannot be renamed over a directory.
    fs::create_directories(target / "inside");
#endif
  }

  fs::path In(const char* utf8Name) const { return folder_ / platform::PathFromUtf8(utf8Name); }

  fs::path folder_;
  std::unique_ptr<std::ifstream> held_;
};

// A finished encode is never thrown away because it could not be checked
// or put in place; only one that does not read back is.
TEST_P(VideoEnding, KeepsEveryFinishedEncodeAndSaysWhereItIs) {
  const fs::path target = In("vid \xC3\xA9 x.mp4");
  const fs::path partial = In("vid \xC3\xA9 x.mp4.partial");
  std::ofstream(partial, std::ios::binary) << "the new video";
  if (GetParam().targetHeld) {
    HoldTarget(target);
    // Takes the first free-looking name, so the video has to go on to "(2)".
    std::ofstream(In("vid \xC3\xA9 x (1).mp4")) << "an unrelated file";
  } else {
    std::ofstream(target) << "the old video";
  }
  LogCapture log;
  const std::string placed =
      PlaceFinishedVideo(platform::Utf8FromPath(partial), platform::Utf8FromPath(target), GetParam().check);
  // An empty placedAs stands for an empty returned path, not for the scratch folder itself.
  const std::string expected = *GetParam().placedAs ? platform::Utf8FromPath(In(GetParam().placedAs)) : "";
  EXPECT_EQ(placed, expected);
  if (!placed.empty()) {
    EXPECT_EQ(ReadText(platform::PathFromUtf8(placed)), "the new video");
  } else {
    EXPECT_EQ(ReadText(target), "the old video");
  }
  EXPECT_FALSE(fs::exists(partial)) << "no partial file is left";
  if (*GetParam().logged) {
    EXPECT_TRUE(log.Contains(GetParam().logged)) << log.All();
  } else {
    EXPECT_TRUE(log.Messages().empty()) << log.All();
  }
  if (GetParam().targetHeld) {
    EXPECT_EQ(ReadText(In("vid \xC3\xA9 x (1).mp4")), "an unrelated file") << "a name in use is passed over";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoEnding,
    ::testing::Values(EndingCase{"Success", VideoCheck::kReadable, false, "vid \xC3\xA9 x.mp4", ""},
                      EndingCase{"NoFfprobe", VideoCheck::kNotRun, false, "vid \xC3\xA9 x.mp4",
                                 "ffprobe cannot be started"},
                      EndingCase{"DoesNotReadBack", VideoCheck::kBroken, false, "", "does not read back"},
                      EndingCase{"TargetHeldOpen", VideoCheck::kReadable, true, "vid \xC3\xA9 x (2).mp4",
                                 "cannot be replaced (another program may have it open); the new video is"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
