/*
 * Feeds command lines to ParseOptions and checks what comes back, without starting a player. A
 * table of refused lines runs through one parameterised test, which wants false and a reason
 * beginning with the given words; plain tests cover lines that must be accepted and the fields
 * they fill in. The tests share no state: each builds its own argument array, PlayerOptions and
 * error string, and passes a count that includes the program's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

using namespace app;

namespace {

// One command line that must be refused. The arguments leave out the program's name, which the
// test puts in front. The name becomes part of the test's name, so GoogleTest wants it unique and
// made of letters, digits and underscores.
struct RefusedCase {
  const char* name;
  // Pointers to string literals, which last for the whole run, so they can be copied into argv
  // without anyone owning them.
  std::vector<const char*> arguments;
  const char* reason;  // the start of the one-line reason
};

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, GiveOneClearReason) {
  // Built as main receives it, with the program at index 0: the arguments "--from" and "1e39" make
  // a count of 3.
  std::vector<const char*> argv = {"player"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  PlayerOptions options;
  std::string error;
  EXPECT_FALSE(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error));
  // With position 0, rfind can match at the very start alone, so a reason found later in the
  // message fails too. The rest of the message is free to change.
  EXPECT_EQ(error.rfind(GetParam().reason, 0), 0u) << error;
}

// 1e39 is a fine double but beyond the largest float, about 3.4e38. CrfForProres puts --crf before
// --codec, and ProresInMp4 puts --codec before --video, so rules about two options must hold in
// whichever order they come.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    ::testing::Values(
        RefusedCase{"BeatBeyondSinglePrecision", {"--from", "1e39"}, "--from wants a beat from 0 to 1000000"},
        RefusedCase{"AspectWithoutAColon", {"--aspect", "16/9"}, "--aspect wants WIDTH:HEIGHT"},
        RefusedCase{"AspectOfNothing", {"--aspect", "0:9"}, "--aspect wants WIDTH:HEIGHT"},
        RefusedCase{"AspectToAThread", {"--aspect", "100:1"}, "--aspect wants WIDTH:HEIGHT"},
        RefusedCase{"AspectOfACapture", {"--aspect", "4:3", "--capture", "out"}, "--aspect is for playing"},
        RefusedCase{"AspectInDevelopmentMode", {"--aspect", "4:3", "--dev"}, "--aspect is for playing"},
        RefusedCase{"SetupOfACapture", {"--setup", "--capture", "out"}, "--setup is for playing the show"},
        RefusedCase{"NegativeDisplay", {"--display", "-1"}, "--display wants a monitor's number"},
        RefusedCase{"FractionalDisplay", {"--display", "1.5"}, "--display wants a monitor's number"},
        RefusedCase{"ToAtTheDefaultStart", {"--to", "0"}, "--to must come after --from"},
        RefusedCase{"RateTooSmallToCapture", {"--fps", "1e-300"}, "--fps wants a rate from 0.01"},
        RefusedCase{"RatioTooSmallToCapture", {"--fps", "1e-9/1"}, "--fps wants a rate from 0.01"},
        RefusedCase{"EmptyVideoName", {"--video", ""}, "--video writes .mp4, .mkv or .mov files"},
        RefusedCase{"EmptyCaptureFolder", {"--capture", ""}, "--capture wants a folder name"},
        RefusedCase{"VideoWithoutExtension", {"--video", "clip"}, "--video writes .mp4, .mkv or .mov files"},
        RefusedCase{"WebmVideo", {"--video", "clip.webm"}, "--video writes .mp4, .mkv or .mov files"},
        RefusedCase{"GifVideo", {"--video", "clip.gif"}, "--video writes .mp4, .mkv or .mov files"},
        RefusedCase{"OddVideoSize", {"--video", "clip.mp4", "--size", "321x179"}, "--video needs an even width"},
        RefusedCase{"FramesBackwards", {"--capture", "out", "--frames", "9:0"}, "--frames wants FIRST:LAST"},
        RefusedCase{"FramesWithoutCapture", {"--frames", "0:9"}, "--frames is for --capture and --video"},
        RefusedCase{"TwoProductionFolders", {"one", "two"}, "one production folder only, not also 'two'"},
        RefusedCase{"JsonWithoutCheck", {"--json"}, "--json and --strict are for --check"},
        RefusedCase{"CheckThatCaptures", {"--check", "--capture", "out"}, "--check only reads the production"},
        RefusedCase{"CheckInDevelopmentMode", {"--check", "--dev"}, "--check only reads the production"},
        RefusedCase{"UnknownCodec", {"--video", "clip.mp4", "--codec", "vp9"}, "--codec wants h264, hevc, ffv1 or"},
        RefusedCase{"CrfForALosslessCodec",
                    {"--video", "clip.mkv", "--codec", "ffv1", "--crf", "10"},
                    "--crf sets the quality of h264 and hevc; ffv1 keeps every pixel"},
        RefusedCase{"CrfForProres",
                    {"--video", "clip.mov", "--crf", "10", "--codec", "prores"},
                    "--crf sets the quality of h264 and hevc; prores keeps its own quality"},
        RefusedCase{"CrfPastTheScale", {"--video", "clip.mp4", "--crf", "52"}, "--crf wants a whole number"},
        RefusedCase{"CrfNotWhole", {"--video", "clip.mp4", "--crf", "18.5"}, "--crf wants a whole number"},
        RefusedCase{"Ffv1InMp4", {"--video", "clip.mp4", "--codec", "ffv1"}, "--codec ffv1 writes .mkv files"},
        RefusedCase{"ProresInMp4", {"--codec", "prores", "--video", "clip.MP4"}, "--codec prores writes .mov or"},
        RefusedCase{"CodecWithoutVideo", {"--capture", "out", "--codec", "hevc"}, "--codec and --crf are for --video"},
        RefusedCase{"SupersampleWithoutCapture",
                    {"--windowed", "--supersample", "2"},
                    "--supersample and --motion-blur are for --capture and --video"},
        RefusedCase{"SupersampleTooLarge", {"--capture", "out", "--supersample", "5"}, "--supersample wants a whole"},
        RefusedCase{"MotionBlurOfNoPictures", {"--capture", "out", "--motion-blur", "0"}, "--motion-blur wants"},
        RefusedCase{"OddSizeForProres",
                    {"--video", "c.mov", "--codec", "prores", "--size", "321x180"},
                    "--video needs an even width"},
        RefusedCase{"UnknownOption", {"--fullscreen"}, "unknown option '--fullscreen'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Options, AVideoOfEvenSizeInAKnownContainerIsTaken) {
  // Extensions in any case, as Windows names files.
  for (const char* file : {"clip.mkv", "clip.MP4", "Clip.Mov"}) {
    // Seven entries, the count passed to ParseOptions below; another argument here has to raise
    // it.
    const char* argv[] = {"player", "--video", file, "--size", "320x180", "--fps", "0.5"};
    PlayerOptions options;
    std::string error;
    EXPECT_TRUE(ParseOptions(7, argv, &options, &error)) << error;
    // 0.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(options.framesPerSecond, 0.5);
  }
}

// FFV1 stores every pixel's own colour, so any size goes.
TEST(Options, ALosslessVideoOfOddSizeIsTaken) {
  // The table refuses 321x179 for clip.mp4; here the codec makes the difference. The nine entries
  // match the count passed below.
  const char* argv[] = {"player", "--video", "clip.MKV", "--codec", "ffv1", "--size", "321x179", "--supersample", "2"};
  PlayerOptions options;
  std::string error;
  EXPECT_TRUE(ParseOptions(9, argv, &options, &error)) << error;
  EXPECT_EQ(options.video.codec, VideoCodec::kFfv1);
  EXPECT_EQ(options.supersample, 2);
}

TEST(Options, AProductionFolderMayStandAmongTheOptions) {
  // The folder follows an option that takes no value, so a parser that took the next word as that
  // option's value would lose it. The name holds an accented letter as two UTF-8 bytes, which must
  // come back unchanged.
  const char* argv[] = {"player", "--windowed", "productions/d\xC3\xA9mo", "--loop"};
  PlayerOptions options;
  std::string error;
  EXPECT_TRUE(ParseOptions(4, argv, &options, &error)) << error;
  EXPECT_EQ(options.folder, "productions/d\xC3\xA9mo");
  EXPECT_TRUE(options.windowed && options.loop);
}

}  // namespace
