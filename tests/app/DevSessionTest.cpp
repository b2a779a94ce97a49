/*
 * Runs a DevSession frame by frame over files in a scratch folder and checks what it plays, draws
 * and reports. SetUp makes the folder and the drawing kit, Start makes the session, and a test
 * then edits files or sends keys and calls Frame to let the session react. Time comes from now_,
 * which moves only when a test or a slow load moves it, so beats can be worked out by hand. Music,
 * where a test opens it, plays in real time instead, and comparisons with it need some room.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/DevSession.h"
#include "core/Document.h"
#include "platform/Audio.h"
#include "render/RenderTarget.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneKit.h"
#include "tools/production/Production.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
// 2.25 beats a second, so 4000 ms of the test clock are 9 beats.
constexpr float kBeatsPerSecond = 135.0f / 60.0f;  // the production's tempo
constexpr const char* kBlendStub = "postprocess/gaussianblur-blend-msaa.shader";
// Has to occur word for word in the stub: when find comes back with npos, the replace in the tests
// throws.
constexpr const char* kBlendOutput = "GBufferTargetA = vec4(color, 1.0);";
constexpr const char* kMagentaOutput = "GBufferTargetA = vec4(1.0, 0.0, 1.0, 1.0);";
// Below the status text, which covers the top of the picture.
constexpr int kProbeX = kWidth / 2;
constexpr int kProbeY = 20;
constexpr int kCornerWidth = 200;
// With kCornerWidth this gives 8000 pixels, of which the text tests want more than 100 in the
// text's colour.
constexpr int kCornerHeight = 40;

// A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites in place. The temporary stream closes at the end of the statement, so the text is in
// the file before the next frame looks at it.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Saves the way many editors do: a new file renamed over the old one.
void SaveByRename(const fs::path& path, const std::string& text) {
  fs::path temporary = path;
  // Appended to the whole name, so the temporary file sits in the same folder and the rename does
  // not cross file systems.
  temporary += ".swap";
  WriteText(temporary, text);
  fs::rename(temporary, path);
}

// A scratch production folder with its own copy of the stubs and the
// demo document; the engine's stub library holds the same texts.
class DevSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side apart. Tests within one process
    // share the name, which is why TearDown has to remove the folder.
    folder_ = fs::temp_directory_path() / ("dev_session_" + std::to_string(getpid()));
    // The copy below creates "main" but not its parent, so "engine" has to be there first.
    fs::create_directories(folder_ / "engine");
    // Without the trailing slash, which Windows' stat refuses.
    fs::copy(fs::path(ENGINE_STUBS_DIR).parent_path(), folder_ / "engine/main", fs::copy_options::recursive);
    document_ = MakeDemoDocument(ENGINE_STUBS_DIR);
    WriteText(folder_ / "demo.qmx", document_);
    kit_ = std::make_unique<SceneKit>(kWidth, kHeight);
  }
  void TearDown() override {
    // The session goes before the kit whose target it draws into, and the files go last.
    session_.reset();
    kit_.reset();
    fs::remove_all(folder_);
  }

  DevSession& Start(platform::AudioOutput::Stream music = 0) {
    DevSession::Files files{(folder_ / "engine/main/").string(), (folder_ / "demo.qmx").string()};
    // Every reading of the clock first moves it by loadMs_. With loadMs_ at 0 the session can read
    // it as often as it likes and time stands still.
    session_ = std::make_unique<DevSession>(files, audio_, music, [this] { return now_ += loadMs_; });
    return *session_;
  }
  void Frame(uint32_t advanceMs = 40) {
    // The clock moves before the session draws, so BeatAt(now_) afterwards is the beat of the
    // frame just drawn.
    now_ += advanceMs;
    session_->Frame(kit_->Target(), {});
  }
  std::vector<uint8_t> Probe() { return kit_->Pixel(kProbeX, kProbeY); }
  platform::AudioOutput::Stream OpenMusic() {
    // SDL's "disk" driver writes the sound to a file, so no sound card is needed. Both variables
    // have to be set before Open, which starts the audio.
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", (folder_ / "out.raw").string().c_str(), 1);
    EXPECT_TRUE(audio_.Open(1, 44100));
    platform::AudioOutput::Stream music = audio_.CreateStreamFromFile(fs::path(PRODUCTION_DIR "/demo.mp3").wstring());
    EXPECT_NE(music, 0u);
    return music;
  }
  // The beat the music is at, from its position.
  float MusicBeat(platform::AudioOutput::Stream music) {
    // Bytes played over bytes in a second gives seconds, which the tempo turns into beats.
    return static_cast<float>(audio_.Position(music)) / audio_.SecondsToBytes(music, 1.0) * kBeatsPerSecond;
  }
  // Pixels of the top-left corner, where the status goes, that pass `match`.
  template <typename Match>
  int CornerPixels(Match match) {
    std::vector<uint8_t> picture = kit_->ReadOutput();
    int count = 0;
    // Rows run from the bottom up, so the top 40 rows of 180 are 140 to 179.
    for (int y = kit_->height - kCornerHeight; y < kit_->height; ++y) {
      for (int x = 0; x < kCornerWidth; ++x) count += match(&picture[(static_cast<size_t>(y) * kit_->width + x) * 4]);
    }
    return count;
  }
  static bool IsText(const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
  static bool IsErrorText(const uint8_t* p) { return p[0] > 240 && p[1] > 90 && p[1] < 130 && p[2] < 130; }

  fs::path folder_;
  std::string document_;
  std::unique_ptr<SceneKit> kit_;
  // Opened by OpenMusic alone; tests without music pass stream 0 and leave it closed.
  platform::AudioOutput audio_;
  std::unique_ptr<DevSession> session_;
  // Milliseconds. Because it does not start at 0, a beat counted from the clock's zero shows up:
  // after Frame(4000) the session has to be at beat 9, not 20.25.
  uint32_t now_ = 5000;
  // How far the clock moves each time the session reads it: a document
  // load takes this long.
  uint32_t loadMs_ = 0;
};

TEST_F(DevSessionTest, AnEditedStubChangesTheNextFrameAndRebuildsOnlyItsPass) {
  DevSession& session = Start();
  // A fixed beat and the pause leave the stub as the one thing that can change the picture between
  // the two probes.
  session.SeekTo(20.5f, now_);
  session.TogglePause(now_);
  Frame();
  std::vector<uint8_t> before = Probe();
  fs::path stub = folder_ / "engine/main" / kBlendStub;
  std::string text = ReadText(stub);
  text.replace(text.find(kBlendOutput), std::string(kBlendOutput).size(), kMagentaOutput);
  WriteText(stub, text);

  // Made after the first frame, so that the programs built for it are not counted.
  LogCapture log;
  Frame();
  int rebuilds = 0;
  for (const auto& message : log.Messages())
    rebuilds += message.text == "[Pass::Operate():89]: Building shader program...";
  EXPECT_EQ(rebuilds, 1) << log.All();
  EXPECT_NE(Probe(), before);
  EXPECT_EQ(Probe(), (std::vector<uint8_t>{255, 0, 255, 255}));
  EXPECT_TRUE(session.LastError().empty()) << session.LastError();
}

TEST_F(DevSessionTest, ABrokenStubKeepsTheLastGoodPictureAndShowsTheError) {
  DevSession& session = Start();
  session.SeekTo(20.5f, now_);
  session.TogglePause(now_);
  Frame();
  std::vector<uint8_t> before = Probe();
  // Keeps a well-formed head with the stub's name; the body is what fails to compile.
  SaveByRename(folder_ / "engine/main" / kBlendStub, ":name \"blend\"\nSHADER { this is not GLSL }\n");
  LogCapture log;
  Frame();
  EXPECT_FALSE(log.Errors().empty());
  EXPECT_TRUE(log.Contains("keeps its last working program")) << log.All();
  EXPECT_EQ(Probe(), before);
  kit_->SaveOutput("dev-session-error");
  // rfind from position 0 tests for a prefix: the error has to start with this text, not merely
  // contain it.
  EXPECT_EQ(session.LastError().rfind("[CompileAndAttachShader()", 0), 0u) << session.LastError();
  ASSERT_FALSE(session.ErrorLines(200).empty());
  // The title may cut the message short, so the first 20 characters are enough.
  EXPECT_NE(session.Title().find(session.ErrorLines(200)[0].substr(0, 20)), std::string::npos) << session.Title();
}

// The status must reach the picture over a movie that draws, frame after
// frame, and an error line must show in its own colour.
TEST_F(DevSessionTest, StatusAndErrorTextAreOnTheScreenOverADrawingMovie) {
  DevSession& session = Start();
  session.SeekTo(40.41f, now_);
  session.TogglePause(now_);
  // Several frames, since text that is drawn once and then covered by the movie would pass with
  // one.
  for (int frame = 0; frame < 3; ++frame) Frame();
  kit_->SaveOutput("dev-status");
  EXPECT_GT(CornerPixels(IsText), 100) << "the status text in the corner";
  SaveByRename(folder_ / "engine/main" / kBlendStub, ":name \"blend\"\nSHADER { this is not GLSL }\n");
  for (int frame = 0; frame < 3; ++frame) Frame();
  kit_->SaveOutput("dev-status-error");
  EXPECT_FALSE(session.LastError().empty());
  EXPECT_GT(CornerPixels(IsErrorText), 100) << "the error line in the error colour";
}

// A maker needs the stub and its own line, the whole message within the
// window, and a title on one line.
TEST_F(DevSessionTest, ACompileErrorShowsTheStubItsLineAndFitsTheWindow) {
  DevSession& session = Start();
  session.TogglePause(now_);
  Frame();
  std::string text = ReadText(folder_ / "engine/main" / kBlendStub);
  size_t output = text.find(kBlendOutput);
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(output), '\n')) + 1;
  text.replace(output, std::string(kBlendOutput).size(), "GBufferTargetA = undefinedThing;");
  SaveByRename(folder_ / "engine/main" / kBlendStub, text);
  Frame();
  const std::vector<std::string> lines = session.ErrorLines(40);
  ASSERT_FALSE(lines.empty());
  // The stub's path without ".shader", then the line in the stub's own text, not in the program
  // assembled from it.
  const std::string where = "postprocess/gaussianblur-blend-msaa:" + std::to_string(line) + "(";
  EXPECT_EQ(lines[0].rfind(where, 0), 0u) << lines[0];
  EXPECT_GT(lines.size(), 1u) << "a long message goes on in further lines";
  for (const std::string& shown : lines) EXPECT_LE(shown.size(), 40u) << shown;
  EXPECT_EQ(session.Title().find('\n'), std::string::npos) << session.Title();
  EXPECT_NE(session.Title().find(where), std::string::npos) << session.Title();
}

TEST_F(DevSessionTest, AReplacedDocumentPlaysOnFromTheSameBeat) {
  DevSession& session = Start();
  Frame(4000);
  Document* first = session.GetDocument();
  const float beat = session.BeatAt(now_);
  EXPECT_NEAR(beat, 4 * kBeatsPerSecond, 1e-3);
  SaveByRename(folder_ / "demo.qmx", document_);
  // The clock stands still here, so a change of beat could come only from the reload.
  Frame(0);
  // The first document may be gone by now; its address is compared but not read.
  EXPECT_NE(session.GetDocument(), first);
  EXPECT_NEAR(session.BeatAt(now_), beat, 1e-3);
  Frame(1000);
  EXPECT_NEAR(session.BeatAt(now_), beat + kBeatsPerSecond, 1e-3);
}

TEST_F(DevSessionTest, ADocumentThatFailsToLoadLeavesTheOldOnePlaying) {
  DevSession& session = Start();
  Frame();
  Document* playing = session.GetDocument();
  // JSON that breaks off in the middle, as when a file is read while it is being saved.
  WriteText(folder_ / "demo.qmx", "{\"nodes\": [");
  Frame();
  EXPECT_EQ(session.GetDocument(), playing);
  EXPECT_NE(session.LastError().find("not valid JSON"), std::string::npos) << session.LastError();
}

TEST_F(DevSessionTest, StartsOnABrokenDocumentAndPlaysItOnceItIsFixed) {
  // Written before Start, so the session meets the broken file in its constructor.
  WriteText(folder_ / "demo.qmx", "not a document");
  DevSession& session = Start();
  now_ += 40;
  // Keys that step, pause and jump have to be harmless while there is no document to move in.
  session.Frame(kit_->Target(), {platform::Key::Right, platform::Key::Space, platform::Key::PageDown});
  EXPECT_EQ(session.GetDocument(), nullptr);
  EXPECT_NE(session.LastError().find("not valid JSON"), std::string::npos) << session.LastError();
  EXPECT_EQ(Probe(), (std::vector<uint8_t>{0, 0, 0, 255}));
  SaveByRename(folder_ / "demo.qmx", document_);
  Frame();
  EXPECT_NE(session.GetDocument(), nullptr);
  EXPECT_TRUE(session.LastError().empty()) << session.LastError();
}

TEST_F(DevSessionTest, TransportKeysMoveTheBeatAndPauseHoldsIt) {
  DevSession& session = Start();
  session.SeekTo(10.25f, now_);
  session.TogglePause(now_);
  struct Step {
    platform::Key key;
    float beat;
  };
  // Left and Right go to whole beats, so 10.25 becomes 11. Page Down goes to the next multiple of
  // 4: from 11 to 12, then 16. Left at beat 0 stays there.
  const Step steps[] = {{platform::Key::Right, 11},    {platform::Key::Right, 12},    {platform::Key::Left, 11},
                        {platform::Key::PageDown, 12}, {platform::Key::PageDown, 16}, {platform::Key::PageUp, 12},
                        {platform::Key::Home, 0},      {platform::Key::Left, 0}};
  for (const Step& step : steps) {
    // Half a second passes before each key; paused, it must not show in the beat.
    now_ += 500;
    session.Frame(kit_->Target(), {step.key});
    EXPECT_EQ(session.BeatAt(now_), step.beat);
  }
  session.Frame(kit_->Target(), {platform::Key::Space});
  EXPECT_FALSE(session.IsPaused());
  EXPECT_NEAR(session.BeatAt(now_ + 1000), kBeatsPerSecond, 1e-3);
}

TEST_F(DevSessionTest, SeekingMovesTheMusicToTheSampleOfTheBeat) {
  platform::AudioOutput::Stream music = OpenMusic();
  DevSession& session = Start(music);
  session.TogglePause(now_);
  for (float beat : {32.0f, 100.5f, 3.0f}) {
    session.SeekTo(beat, now_);
    // Compared to the byte, which works because the paused stream does not play on between seek
    // and reading. Beat 32 is 32 / 2.25 = 14.22 seconds in.
    EXPECT_EQ(audio_.Position(music), audio_.SecondsToBytes(music, beat / kBeatsPerSecond)) << beat;
  }
  session.Frame(kit_->Target(), {platform::Key::PageDown});
  EXPECT_EQ(audio_.Position(music), audio_.SecondsToBytes(music, 4 / kBeatsPerSecond));
  audio_.Close();
}

// A load that takes 400 ms must not put the picture 400 ms ahead of the
// music, neither at the start nor after a reload.
TEST_F(DevSessionTest, PictureAndMusicStartTogetherAfterASlowLoad) {
  platform::AudioOutput::Stream music = OpenMusic();
  loadMs_ = 400;
  DevSession& session = Start(music);
  // 0.01 beat is about 4.4 ms, far below the 400 ms of the load, which would show as 0.9 beat.
  EXPECT_NEAR(session.BeatAt(now_), MusicBeat(music), 0.01f) << "after the first load";
  loadMs_ = 0;
  Frame(2000);
  SaveByRename(folder_ / "demo.qmx", document_);
  loadMs_ = 400;
  now_ += 40;
  const float beatAtReload = session.BeatAt(now_ + loadMs_);  // the frame reads the clock first
  // The music follows real time and not now_, so the time the frame takes has to be measured to
  // know how far it may have moved on.
  auto began = std::chrono::steady_clock::now();
  session.Frame(kit_->Target(), {});
  // The music plays on in real time while the frame is drawn after the seek.
  float drawn = std::chrono::duration<float>(std::chrono::steady_clock::now() - began).count() * kBeatsPerSecond;
  EXPECT_NEAR(session.BeatAt(now_), beatAtReload, 0.01f) << "the picture resumes where the load began";
  EXPECT_GE(MusicBeat(music), beatAtReload - 0.01f) << "and the music with it";
  EXPECT_LE(MusicBeat(music), beatAtReload + drawn + 0.01f) << "and the music with it";
  audio_.Close();
}

TEST_F(DevSessionTest, PlayingPastTheRangeStartsAgainAtItsStart) {
  DevSession& session = Start();
  session.SetRange(16, 20);
  session.SeekTo(19.5f, now_);
  Frame(1000);  // 2.25 beats on: past 20
  // 19.5 + 2.25 is 21.75, yet playback is at 16 and not 17.75: what ran past the end is dropped.
  EXPECT_NEAR(session.BeatAt(now_), 16.0f, 1e-3);
}

TEST_F(DevSessionTest, APausedSessionDrawsOnlyWhenSomethingChanges) {
  DevSession& session = Start();
  session.TogglePause(now_);
  // Frame returns whether it drew. The first paused frame does, since nothing is on the screen
  // yet.
  EXPECT_TRUE(session.Frame(kit_->Target(), {}));
  EXPECT_FALSE(session.Frame(kit_->Target(), {})) << "nothing changed";
  EXPECT_FALSE(session.Frame(kit_->Target(), {}));
  EXPECT_TRUE(session.Frame(kit_->Target(), {platform::Key::Right})) << "a step";
  EXPECT_FALSE(session.Frame(kit_->Target(), {}));
  SaveByRename(folder_ / "engine/main" / kBlendStub, ReadText(folder_ / "engine/main" / kBlendStub) + "\n");
  bool drawn = false;
  // The change may be noticed some frames after the save, so up to 50 are allowed.
  for (int i = 0; i < 50 && !drawn; ++i) drawn = session.Frame(kit_->Target(), {});
  EXPECT_TRUE(drawn) << "an edited stub";
  session.TogglePause(now_);
  EXPECT_TRUE(session.Frame(kit_->Target(), {}));
  EXPECT_TRUE(session.Frame(kit_->Target(), {})) << "playing, every frame draws";
}

}  // namespace
