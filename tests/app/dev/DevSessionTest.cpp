/*
 * Runs a development session against a scratch copy of the stubs and the demo document, and checks
 * what a maker sees and hears when files are saved, keys pressed or the timeline strip used. The
 * fixture owns a simulated clock, an offscreen target and an audio output; a test edits files or
 * sends input, draws a frame, then reads pixels, error lines, the title or the music's position.
 * Time moves when a test advances the clock, while music that is playing runs in real time, so
 * checks on it allow for the time spent drawing. The last tests cover image files and the
 * letterbox.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Engine.h"
#include "app/capture/FrameSink.h"
#include "app/dev/DevSession.h"
#include "app/dev/StatusOverlay.h"
#include "app/dev/TimelineStrip.h"
#include "app/dev/TypeFace.h"
#include "core/Document.h"
#include "core/ValueNode.h"
#include "platform/Audio.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneKit.h"
#include "tests/support/ScratchFolder.h"
#include "tools/production/Production.h"

using namespace core;
using namespace render;

using namespace app;

namespace fs = std::filesystem;

namespace {

// The tests' target size. At 320 pixels for 256 beats the unzoomed strip has 0.8 beat to a pixel,
// which the tolerances further down rely on.
constexpr int kWidth = 320;
constexpr int kHeight = 180;
// 2.25 beats a second, so a frame that advances the clock by 1000 ms moves playback by 2.25 beats.
constexpr float kBeatsPerSecond = 135.0f / 60.0f;  // the production's tempo
// The output takes the music a buffer of 2048 samples at a time, so a
// stream that starts playing is that far along at once.
constexpr float kMusicBufferBeats = 2048.0f / 44100 * kBeatsPerSecond;
constexpr const char* kBlendStub = "postprocess/gaussianblur-blend-msaa.shader";
// The text that tests look for in the blend stub to swap its output. It must match the stub
// exactly: if find returns npos, std::string::replace throws and the test fails there.
constexpr const char* kBlendOutput = "GBufferTargetA = vec4(color, 1.0);";
constexpr const char* kMagentaOutput = "GBufferTargetA = vec4(1.0, 0.0, 1.0, 1.0);";
// Right of the status text and the errors, which cover the top left of the
// picture, above the timeline strip along the bottom; rows count from the
// bottom.
constexpr int kProbeX = kWidth - 6;
// Row 135 from the bottom, 45 rows below the top edge.
constexpr int kProbeY = kHeight - 45;
// The corner searched for text is 200 pixels wide and 80 rows high, which is rows 100 to 179 of
// the unresized target.
constexpr int kCornerWidth = 200;
constexpr int kCornerHeight = 80;

// The RGB rows of a PNG the player wrote, top row first.
std::vector<uint8_t> ReadPngRgb(const std::string& path) {
  // Zeroed first and then given its version, as libpng's simplified API requires before a read
  // begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> rgb;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  // A failed decode gives an empty vector, as a failed open does, so callers can tell failure by
  // the size.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  return rgb;
}

// The stream is a temporary, closed at the end of the statement, so the whole text is in the file
// before the caller draws the next frame.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Saves the way many editors do: a new file renamed over the old one.
void SaveByRename(const fs::path& path, const std::string& text) {
  // The text is complete under the other name before the rename puts it in place, so a reader of
  // the path finds the old file or the new one, not half of one.
  fs::path temporary = path;
  temporary += ".swap";
  WriteText(temporary, text);
  fs::rename(temporary, path);
}

// A scratch production folder with its own copy of the stubs and the
// demo document; the engine's stub library holds the same texts.
class DevSessionTest : public ::testing::Test {
 protected:
  // The engine's stubs are copied so that a test can break them without touching the real ones.
  // The document's text is kept in document_ as well, for tests that save it again, cut it short
  // or edit it.
  void SetUp() override {
    folder_ = MakeScratchFolder("dev_session");
    fs::create_directories(folder_ / "engine");
    // Without the trailing slash, which Windows' stat refuses.
    fs::copy(fs::path(ENGINE_STUBS_DIR).parent_path(), folder_ / "engine/main", fs::copy_options::recursive);
    document_ = MakeDemoDocument(ENGINE_STUBS_DIR);
    WriteText(folder_ / "demo.qmx", document_);
    kit_ = std::make_unique<SceneKit>(kWidth, kHeight);
  }
  // The session goes first, since it draws into the kit's target, and the folder last, once
  // nothing is left that watches its files.
  void TearDown() override {
    session_.reset();
    kit_.reset();
    fs::remove_all(folder_);
  }

  // Replaces any session already there, so a reference from an earlier call must not be used
  // afterwards. The clock handed over adds loadMs_ at every reading and returns the new time; with
  // loadMs_ at 0 it merely reports now_.
  DevSession& Start(platform::AudioOutput::Stream music = 0) {
    DevSession::Files files{(folder_ / "engine/main/").string(), (folder_ / "demo.qmx").string()};
    session_ = std::make_unique<DevSession>(files, audio_, music, [this] { return now_ += loadMs_; });
    return *session_;
  }
  // The beats the music plays in real time while the frame draws.
  float Frame(uint32_t advanceMs = 40, const std::vector<platform::Key>& keys = {}) {
    // The simulated time moves before the drawing, so the frame shows the new moment. The real
    // time taken is measured apart and turned into beats: it is how far music may have run on
    // while now_ stood still.
    now_ += advanceMs;
    auto began = std::chrono::steady_clock::now();
    session_->Frame(kit_->Target(), keys);
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - began).count() * kBeatsPerSecond;
  }
  std::vector<uint8_t> Probe() { return kit_->Pixel(kProbeX, kProbeY); }

  // Paused at `beat`, with its frame drawn.
  DevSession& StartPausedAt(float beat) {
    // Seeks before pausing, then draws, so that the picture, the passes it needs and the strip
    // exist when a test begins its edits.
    DevSession& session = Start();
    session.SeekTo(beat, now_);
    session.TogglePause(now_);
    Frame();
    return session;
  }
  // Paused at beat 128 with the strip zoomed in as far as it goes.
  DevSession& StartZoomedInFully() {
    // Sixty wheel steps with the pointer at the middle of the strip. Beat 128 is the middle of the
    // 256 beats and so lies under the pointer, which keeps it in view while the strip closes in on
    // it.
    DevSession& session = Start();
    session.SeekTo(128, now_);
    session.TogglePause(now_);
    Frame();
    session.Frame(kit_->Target(), {},
                  {{platform::MouseEvent::Kind::Wheel, platform::MouseEvent::Button::None, kWidth / 2,
                    kHeight - TimelineStrip::kHeight / 2, 60}});
    return session;
  }
  // A pixel of the timeline strip, `row` rows below its top edge.
  std::vector<uint8_t> StripPixel(int x, int row) {
    // The read-back starts with the bottom row and the strip lies along the bottom, so strip row 0
    // is read-back row kHeight - 1 of the strip, and a larger row is lower down. It counts with
    // kWidth and so fits the unresized target only.
    std::vector<uint8_t> picture = kit_->ReadOutput();
    const size_t at = (static_cast<size_t>(TimelineStrip::kHeight - 1 - row) * kWidth + x) * 4;
    return {picture[at], picture[at + 1], picture[at + 2]};
  }
  // A row inside the clip boxes of a lane, below their labels.
  static int LaneRow(int track) { return TimelineStrip::kRulerHeight + track * TimelineStrip::kLaneHeight + 9; }
  // Clip boxes are told by blue standing more than 60 above red, which grid, background and white
  // text do not reach.
  static bool IsClip(const std::vector<uint8_t>& rgb) { return rgb[2] > rgb[0] + 60; }
  static bool IsPlayhead(const std::vector<uint8_t>& rgb) { return rgb[0] > 240 && rgb[1] > 240 && rgb[2] > 240; }
  // A click, or a drag from `x` to `toX`, on the strip's lanes.
  static std::vector<platform::MouseEvent> Drag(
      int x, int toX, bool shift = false, platform::MouseEvent::Button button = platform::MouseEvent::Button::Left) {
    using Kind = platform::MouseEvent::Kind;
    // Mouse rows count from the top, so this is the middle of the strip. With x equal to toX the
    // same three events make a click. They are meant for a single frame, so press, move and
    // release are all handled in one call.
    const int y = kHeight - TimelineStrip::kHeight / 2;
    return {{Kind::Press, button, x, y, 0, shift},
            {Kind::Drag, button, toX, y, 0, shift},
            {Kind::Release, button, toX, y, 0, shift}};
  }
  // Uses the strip's view as it is now, so a position must be asked for again after a zoom or a
  // page.
  int XAt(float beat) { return session_->Strip().XAtBeat(beat, kWidth); }
  // SDL's disk driver writes the samples to a file, so the music runs on machines without sound
  // hardware. The variables must be set before Open reads them. Tests that call this close the
  // output at their end, before TearDown deletes the folder with out.raw in it.
  platform::AudioOutput::Stream OpenMusic() {
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", (folder_ / "out.raw").string().c_str(), 1);
    EXPECT_TRUE(audio_.Open(1, 44100));
    platform::AudioOutput::Stream music = audio_.CreateStreamFromFile(fs::path(PRODUCTION_DIR "/demo.mp3").wstring());
    EXPECT_NE(music, 0u);
    return music;
  }
  // The beat the music is at, from its position.
  float MusicBeat(platform::AudioOutput::Stream music) {
    // The position is in bytes; divided by the bytes of one second it gives seconds, and times
    // 2.25 beats. Half a second of music is beat 1.125.
    return static_cast<float>(audio_.Position(music)) / audio_.SecondsToBytes(music, 1.0) * kBeatsPerSecond;
  }
  // Pixels of the top-left corner, where the status goes, that pass `match`.
  template <typename Match>
  int CornerPixels(Match match) {
    // The picture's rows run bottom first, so the top corner is the last 80 rows. The kit's
    // current size is used, which keeps this right after a resize as long as the window is at
    // least 200 pixels wide.
    std::vector<uint8_t> picture = kit_->ReadOutput();
    int count = 0;
    for (int y = kit_->height - kCornerHeight; y < kit_->height; ++y) {
      for (int x = 0; x < kCornerWidth; ++x) count += match(&picture[(static_cast<size_t>(y) * kit_->width + x) * 4]);
    }
    return count;
  }
  static bool IsText(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
  // Red is high while green stays between 80 and 150, so white status text, with green above 200,
  // is not counted as an error.
  static bool IsErrorText(const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] < 150; }

  fs::path folder_;
  std::string document_;
  std::unique_ptr<SceneKit> kit_;
  // Declared before the session, so it is destroyed after it: the session is handed a reference to
  // this output.
  platform::AudioOutput audio_;
  std::unique_ptr<DevSession> session_;
  // The simulated clock in milliseconds. Starting above zero shows up code that takes the clock's
  // reading for the time since the session began.
  uint32_t now_ = 5000;
  // How far the clock moves each time the session reads it: a document
  // load takes this long.
  uint32_t loadMs_ = 0;
};

// Paused, so the beat is the same in both frames and a difference at the probe can come from the
// edit alone.
TEST_F(DevSessionTest, AnEditedStubChangesTheNextFrameAndRebuildsOnlyItsPass) {
  DevSession& session = Start();
  session.SeekTo(20.5f, now_);
  session.TogglePause(now_);
  Frame();
  std::vector<uint8_t> before = Probe();
  fs::path stub = folder_ / "engine/main" / kBlendStub;
  std::string text = ReadText(stub);
  text.replace(text.find(kBlendOutput), std::string(kBlendOutput).size(), kMagentaOutput);
  WriteText(stub, text);

  // Started after the first frame, so the programs built for that one are not counted.
  LogCapture log;
  Frame();
  int rebuilds = 0;
  // Each comparison adds 0 or 1, so the sum is the number of programs built in the frame after the
  // edit. More than one would mean that passes which do not use the stub were rebuilt too.
  for (const auto& message : log.Messages())
    rebuilds += message.text == "[Pass::Operate():89]: Building shader program...";
  EXPECT_EQ(rebuilds, 1) << log.All();
  EXPECT_NE(Probe(), before);
  // The stub now writes red 1, green 0, blue 1, which reads back as 255, 0, 255. The exact value
  // shows that the edited program drew the pixel, where a mere difference could have other causes.
  EXPECT_EQ(Probe(), (std::vector<uint8_t>{255, 0, 255, 255}));
  EXPECT_TRUE(session.LastError().empty()) << session.LastError();
}

TEST_F(DevSessionTest, ABrokenStubKeepsTheLastGoodPictureAndShowsTheError) {
  DevSession& session = Start();
  session.SeekTo(20.5f, now_);
  session.TogglePause(now_);
  Frame();
  std::vector<uint8_t> before = Probe();
  // The text still has the outer form of a stub, so it is read without complaint and fails later,
  // in the shader compiler.
  SaveByRename(folder_ / "engine/main" / kBlendStub, ":name \"blend\"\nSHADER { this is not GLSL }\n");
  LogCapture log;
  Frame();
  EXPECT_FALSE(log.Errors().empty());
  EXPECT_TRUE(log.Contains("keeps its last working program")) << log.All();
  EXPECT_EQ(Probe(), before);
  kit_->SaveOutput("dev-session-error");
  EXPECT_EQ(session.LastError().rfind("[CompileAndAttachShader()", 0), 0u) << session.LastError();
  ASSERT_FALSE(session.ErrorLines(200).empty());
  // The first 20 characters are compared, which leaves the title free to cut the rest of the line
  // short.
  EXPECT_NE(session.Title().find(session.ErrorLines(200)[0].substr(0, 20)), std::string::npos) << session.Title();
}

// The status must reach the picture over a movie that draws, frame after
// frame, and an error line must show in its own colour.
// A pass that has not drawn since a good edit still falls back on that
// edit, not on the text it was first built from.
TEST_F(DevSessionTest, ABrokenStubLeavesEveryPassOnTheStubsLastGoodText) {
  // Two beats whose scenes use the solid stub in different passes. Frames are drawn by the session
  // at the first beat alone, so the passes of the second do not draw while the good edit is in
  // place.
  constexpr float kPillars = 40.41f;
  constexpr float kRings = 87.88f;
  constexpr const char* kSolidOutput = "GBufferTargetA = vec4(color,";
  DevSession& session = Start();
  // Draws the movie directly instead of through Session.Frame, so the clock, the status text and
  // the strip have no part in the pixels compared.
  auto movieAt = [&](float beat) {
    DrawMovie(MovieOf(session.GetDocument()), kit_->Target(), beat);
    return kit_->ReadOutput();
  };
  // Drawn before any edit, which also builds the rings' passes from the original text. That is the
  // text they would wrongly fall back on.
  const std::vector<uint8_t> original = movieAt(kRings);
  session.SeekTo(kPillars, now_);
  session.TogglePause(now_);
  Frame();
  const fs::path stub = folder_ / "engine/main/material/solid/solidPass-fragment.shader";
  std::string red = ReadText(stub);
  red.replace(red.find(kSolidOutput), std::string(kSolidOutput).size(),
              "GBufferTargetA = vec4(color * vec3(1.0, 0.2, 0.2),");
  std::string broken = red;
  // Inserts an undeclared name straight after the opening brace of the SHADER block; the text
  // stays a well-formed stub, and compiling it fails.
  broken.insert(broken.find('{', broken.find("SHADER")) + 1, "\n  float brokenHere = undefinedThing;\n");
  SaveByRename(stub, red);
  Frame();
  SaveByRename(stub, broken);
  Frame();
  ASSERT_FALSE(session.ErrorLines(200).empty());
  const std::vector<uint8_t> fallback = movieAt(kRings);
  // Saving the good text again gives the reference picture: the rings drawn with a working tinted
  // program.
  SaveByRename(stub, red);
  Frame();
  const std::vector<uint8_t> tinted = movieAt(kRings);
  // Without this check the next one could pass for nothing, as a tint that does not reach the
  // rings would leave all three pictures alike.
  EXPECT_TRUE(tinted != original) << "the tint shows in the rings";
  EXPECT_TRUE(fallback == tinted) << "the rings fall back on the tint";
}

TEST_F(DevSessionTest, StatusAndErrorTextAreOnTheScreenOverADrawingMovie) {
  DevSession& session = Start();
  session.SeekTo(40.41f, now_);
  session.TogglePause(now_);
  for (int frame = 0; frame < 3; ++frame) Frame();
  kit_->SaveOutput("dev-status");
  // Anti-aliased type: a line of it has a few dozen pixels at full strength.
  EXPECT_GT(CornerPixels(IsText), 30) << "the status text in the corner";
  // Broken after the status was counted, so the error's text is looked for in a corner that
  // already holds status lines.
  SaveByRename(folder_ / "engine/main" / kBlendStub, ":name \"blend\"\nSHADER { this is not GLSL }\n");
  for (int frame = 0; frame < 3; ++frame) Frame();
  kit_->SaveOutput("dev-status-error");
  EXPECT_FALSE(session.LastError().empty());
  EXPECT_GT(CornerPixels(IsErrorText), 20) << "the error line in the error colour";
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
  // The stub's path and the colon take 36 characters, so with a line number of two digits and the
  // bracket the whole place is 39 long and fits the first line of 40.
  const std::string where = "postprocess/gaussianblur-blend-msaa:" + std::to_string(line) + "(";
  EXPECT_EQ(lines[0].rfind(where, 0), 0u) << lines[0];
  EXPECT_GT(lines.size(), 1u) << "a long message goes on in further lines";
  for (const std::string& shown : lines) EXPECT_LE(shown.size(), 40u) << shown;
  EXPECT_EQ(session.Title().find('\n'), std::string::npos) << session.Title();
  EXPECT_NE(session.Title().find(where), std::string::npos) << session.Title();
}

// Every stub's compile error names the file to open, whatever ":name" its
// text carries and whichever node the pass was built from.
class DevSessionStubError : public DevSessionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DevSessionStubError, NamesTheStubFileAndItsLine) {
  DevSession& session = Start();
  session.SeekTo(40.41f, now_);
  session.TogglePause(now_);
  Frame();
  const std::string stub = GetParam();
  const fs::path file = folder_ / "engine/main" / (stub + ".shader");
  std::string text = ReadText(file);
  const size_t body = text.find('{', text.find("SHADER")) + 1;
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(body), '\n')) + 2;
  text.insert(body, "\n  float brokenHere = undefinedThing;\n");
  SaveByRename(file, text);
  Frame();
  const std::vector<std::string> lines = session.ErrorLines(200);
  ASSERT_FALSE(lines.empty()) << stub;
  EXPECT_EQ(lines[0].rfind(stub + ":" + std::to_string(line) + "(", 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Stubs, DevSessionStubError,
                         ::testing::Values("uber", "postprocess/gaussianblur-blend-msaa",
                                           "material/solid/solidPass-vertex", "material/solid/solidPass-fragment"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows letters, digits and underscores in a parameter's
                           // name, so "material/solid/solidPass-vertex" becomes
                           // "material_solid_solidPass_vertex".
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// A stub of the document is named by its node, since its text's own name
// ("solid fragment") is the library stub's too.
TEST_F(DevSessionTest, ACompileErrorInADocumentStubNamesItsNodeAndLine) {
  DevSession& session = Start();
  session.SeekTo(40.41f, now_);
  session.TogglePause(now_);
  Frame();
  std::string text = document_;
  const size_t entry = text.find("pillar surface");
  ASSERT_NE(entry, std::string::npos);
  // Steps from the node's name to its "source" key, past the colon and past the opening quote, to
  // the first character of the stub's text.
  const size_t source = text.find('"', text.find(':', text.find("\"source\"", entry)) + 1) + 1;
  // Inside JSON a line break is the two characters backslash and n, so the text is searched for
  // that pair; adding 2 steps over it to the start of the next line.
  const size_t body = text.find("\\n", text.find("SHADER {", source)) + 2;
  // Starts at 2, which counts the first line and the break just before body; the loop adds the
  // earlier breaks. If the SHADER line is the third, two breaks come before it and the inserted
  // line is number 4.
  int line = 2;
  for (size_t at = text.find("\\n", source); at < body - 2; at = text.find("\\n", at + 2)) ++line;
  // The break is inserted in escaped form, since a real one inside a JSON string would make the
  // document itself unreadable and hide the shader error.
  text.insert(body, "  float brokenHere = undefinedThing;\\n");
  SaveByRename(folder_ / "demo.qmx", text);
  Frame();
  const std::vector<std::string> lines = session.ErrorLines(200);
  ASSERT_FALSE(lines.empty());
  const std::string expected = "Stub 54 'pillar surface':" + std::to_string(line) + "(";
  EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0] << " (expected " << expected << ")";
}

TEST_F(DevSessionTest, AnErrorStaysOnScreenWhileItsFileIsStillBroken) {
  DevSession& session = Start();
  session.TogglePause(now_);
  Frame();
  // Half of the document ends inside an open structure, so it cannot be parsed.
  SaveByRename(folder_ / "demo.qmx", document_.substr(0, document_.size() / 2));
  Frame();
  ASSERT_NE(session.ErrorLines(200).empty(), true);
  const std::string broken = session.ErrorLines(200)[0];
  EXPECT_NE(broken.find("not valid JSON"), std::string::npos) << broken;
  const std::string stub = ReadText(folder_ / "engine/main" / kBlendStub);
  // The added comment leaves the stub valid. Reloading it succeeds, and that success must not
  // clear the error that belongs to the other file.
  SaveByRename(folder_ / "engine/main" / kBlendStub, stub + "// saved again\n");
  Frame();
  ASSERT_FALSE(session.ErrorLines(200).empty()) << "the document is still broken";
  EXPECT_EQ(session.ErrorLines(200)[0], broken);
  EXPECT_NE(session.Title().find("not valid JSON"), std::string::npos) << session.Title();
  SaveByRename(folder_ / "demo.qmx", document_);
  Frame();
  EXPECT_TRUE(session.ErrorLines(200).empty()) << session.ErrorLines(200)[0];
}

// What a capture of the beat draws: the movie alone.
std::vector<uint8_t> MovieAt(DevSession& session, SceneKit& kit, float beat) {
  // Leaves the movie alone in the kit's output, replacing any frame of the session with its text
  // and strip.
  DrawMovie(MovieOf(session.GetDocument()), kit.Target(), beat);
  return kit.ReadOutput();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not replaced again. An empty from would match without end and must not be passed.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

constexpr float kPillarsBeat = 40.41f;

TEST_F(DevSessionTest, ARenameAcrossTwoStubsLeavesNoErrorOnceBothAreSaved) {
  DevSession& session = StartPausedAt(kPillarsBeat);
  const std::vector<uint8_t> before = MovieAt(session, *kit_, kPillarsBeat);
  const fs::path vertex = folder_ / "engine/main/material/solid/solidPass-vertex.shader";
  const fs::path fragment = folder_ / "engine/main/material/solid/solidPass-fragment.shader";
  // The two stages hand the value over by name, so with one of them renamed the program cannot be
  // linked. Saving two files takes two steps, and this is the state between them.
  SaveByRename(fragment, Replaced(ReadText(fragment), "vEye", "vViewer"));
  Frame();
  ASSERT_FALSE(session.ErrorLines(200).empty()) << "the fragment stage reads what no vertex stage writes yet";
  // The fragment stub is not saved again, so its error has to go away because of the change in its
  // partner.
  SaveByRename(vertex, Replaced(ReadText(vertex), "vEye", "vViewer"));
  Frame();
  EXPECT_TRUE(session.ErrorLines(200).empty()) << session.ErrorLines(200)[0];
  EXPECT_EQ(session.LastError(), "");
  EXPECT_TRUE(MovieAt(session, *kit_, kPillarsBeat) == before) << "a rename changes nothing on screen";
}

TEST_F(DevSessionTest, ADocumentSavedWhileAStubIsBrokenDrawsWithTheStubsLastGoodText) {
  DevSession& session = StartPausedAt(kPillarsBeat);
  const std::vector<uint8_t> before = MovieAt(session, *kit_, kPillarsBeat);
  const fs::path stub = folder_ / "engine/main/material/solid/solidPass-fragment.shader";
  const std::string good = ReadText(stub);
  std::string broken = good;
  // The break goes into the body of the stub, so the library keeps the previous text as the last
  // one that compiled.
  broken.insert(broken.find('{', broken.find("SHADER")) + 1, "\n  float brokenHere = undefinedThing;\n");
  SaveByRename(stub, broken);
  Frame();
  ASSERT_FALSE(session.ErrorLines(200).empty());
  const std::vector<std::string> stubError = session.ErrorLines(200);
  // The same text saved again still makes a new document, whose passes have no earlier program to
  // keep and must be built from the stub's last good text.
  SaveByRename(folder_ / "demo.qmx", document_);
  Frame();
  EXPECT_TRUE(MovieAt(session, *kit_, kPillarsBeat) == before) << "the new document's passes build from the good text";
  // Compares the whole list, so a second error raised by building the new document would show, as
  // would the loss of the stub's own.
  EXPECT_EQ(session.ErrorLines(200), stubError) << "only the stub is broken";
  SaveByRename(stub, good);
  Frame();
  EXPECT_TRUE(session.ErrorLines(200).empty()) << session.ErrorLines(200)[0];
}

TEST_F(DevSessionTest, AFrameSaveThatFailedShowsUntilASaveWorks) {
  DevSession& session = StartPausedAt(20.5f);
  // Asked for with the beat the session is paused at, so it names the file the key will write.
  const fs::path saved = session.SavedFramePath(20.5f);
  fs::create_directories(saved);  // a folder stands where the picture would go
  Frame(0, {platform::Key::SaveFrame});
  ASSERT_FALSE(session.ErrorLines(200).empty());
  EXPECT_NE(session.ErrorLines(200)[0].find("Cannot write the frame"), std::string::npos);
  // fs::remove deletes a directory only if it is empty, so the failed save must not have left
  // anything inside. With the name free again, the next save can succeed and clear its error.
  fs::remove(saved);
  Frame(0, {platform::Key::SaveFrame});
  EXPECT_TRUE(fs::is_regular_file(saved));
  EXPECT_TRUE(session.ErrorLines(200).empty()) << session.ErrorLines(200)[0];
}

TEST_F(DevSessionTest, AnErrorOnScreenSaysWhereInTheDocumentItIs) {
  DevSession& session = StartPausedAt(20.5f);
  SaveByRename(folder_ / "demo.qmx", document_.substr(0, document_.size() / 2));
  Frame();
  std::string lines;
  // Joined with spaces because the message may be wrapped in the middle of the phrase looked for.
  for (const std::string& line : session.ErrorLines(400)) lines += line + " ";
  EXPECT_NE(lines.find("demo.qmx at line "), std::string::npos) << lines;
}

TEST_F(DevSessionTest, AReplacedDocumentPlaysOnFromTheSameBeat) {
  DevSession& session = Start();
  Frame(4000);
  Document* first = session.GetDocument();
  // Four seconds at 2.25 beats each: beat 9.
  const float beat = session.BeatAt(now_);
  EXPECT_NEAR(beat, 4 * kBeatsPerSecond, 1e-3);
  SaveByRename(folder_ / "demo.qmx", document_);
  // The clock does not move in this frame, so any change of the beat would come from the reload.
  Frame(0);
  EXPECT_NE(session.GetDocument(), first);
  EXPECT_NEAR(session.BeatAt(now_), beat, 1e-3);
  // Shows that the new document is playing and not just standing at the right beat: a second later
  // it is 2.25 beats on.
  Frame(1000);
  EXPECT_NEAR(session.BeatAt(now_), beat + kBeatsPerSecond, 1e-3);
}

// Where the file system ignores case, the document saved as "Demo.qmx" is
// the one the session plays as "demo.qmx".
TEST_F(DevSessionTest, ADocumentStoredInAnotherCaseReloadsWhereTheSystemIgnoresCase) {
#ifndef _WIN32
  GTEST_SKIP() << "names differ by case here";
#endif
  fs::rename(folder_ / "demo.qmx", folder_ / "Demo.qmx");
  DevSession& session = Start();
  Frame();
  Document* first = session.GetDocument();
  ASSERT_NE(first, nullptr);
  SaveByRename(folder_ / "Demo.qmx", document_);
  // Gives the save up to 20 frames to be noticed and stops at the first that has a new document.
  for (int i = 0; i < 20 && session.GetDocument() == first; ++i) Frame();
  EXPECT_NE(session.GetDocument(), first) << "the save was reloaded";
}

TEST_F(DevSessionTest, ADocumentThatFailsToLoadLeavesTheOldOnePlaying) {
  DevSession& session = Start();
  Frame();
  Document* playing = session.GetDocument();
  // Written in place this time, and cut off after the opening of the node list.
  WriteText(folder_ / "demo.qmx", "{\"nodes\": [");
  Frame();
  EXPECT_EQ(session.GetDocument(), playing);
  EXPECT_NE(session.LastError().find("not valid JSON"), std::string::npos) << session.LastError();
}

TEST_F(DevSessionTest, StartsOnABrokenDocumentAndPlaysItOnceItIsFixed) {
  WriteText(folder_ / "demo.qmx", "not a document");
  DevSession& session = Start();
  now_ += 40;
  // The keys come while there is no document and so no movie to move in; they must be taken
  // without one. The frame is then plain black at the probe.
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
  // Between two beats on purpose, so that the first step shows whether it goes to a whole beat or
  // adds one to the position.
  session.SeekTo(10.25f, now_);
  session.TogglePause(now_);
  struct Step {
    platform::Key key;
    float beat;
  };
  // Right goes to the next whole beat, 10.25 to 11 and then 12. Page Down goes to the next bar of
  // four beats, 11 to 12 and then 16, and Page Up back to 12. Left at beat 0 stays at 0.
  const Step steps[] = {{platform::Key::Right, 11},    {platform::Key::Right, 12},    {platform::Key::Left, 11},
                        {platform::Key::PageDown, 12}, {platform::Key::PageDown, 16}, {platform::Key::PageUp, 12},
                        {platform::Key::Home, 0},      {platform::Key::Left, 0}};
  for (const Step& step : steps) {
    // Half a second would be 1.125 beats if the pause did not hold, so every step also checks the
    // pause.
    now_ += 500;
    session.Frame(kit_->Target(), {step.key});
    EXPECT_EQ(session.BeatAt(now_), step.beat);
  }
  session.Frame(kit_->Target(), {platform::Key::Space});
  EXPECT_FALSE(session.IsPaused());
  // Playing on from beat 0, where the last step left it, one second later is beat 2.25.
  EXPECT_NEAR(session.BeatAt(now_ + 1000), kBeatsPerSecond, 1e-3);
}

TEST_F(DevSessionTest, SeekingMovesTheMusicToTheSampleOfTheBeat) {
  platform::AudioOutput::Stream music = OpenMusic();
  DevSession& session = Start(music);
  // Paused, so the music does not run on between the seek and the reading, and the positions can
  // be compared exactly.
  session.TogglePause(now_);
  for (float beat : {32.0f, 100.5f, 3.0f}) {
    session.SeekTo(beat, now_);
    EXPECT_EQ(audio_.Position(music), audio_.SecondsToBytes(music, beat / kBeatsPerSecond)) << beat;
  }
  // From beat 3 the next bar starts at beat 4, so a seek by key must move the music as SeekTo
  // does.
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
  // At 2.25 beats a second, 400 ms are 0.9 beats, far outside the tolerance, if the load's time
  // were counted as playing time.
  EXPECT_NEAR(session.BeatAt(now_), MusicBeat(music), 0.01f) << "after the first load";
  loadMs_ = 0;
  Frame(2000);
  SaveByRename(folder_ / "demo.qmx", document_);
  loadMs_ = 400;
  now_ += 40;
  // The first reading of the clock in the frame already adds 400 ms, which counts as time played.
  // Later readings add more while the document loads, and the picture must leave those out.
  const float beatAtReload = session.BeatAt(now_ + loadMs_);  // the frame reads the clock first
  auto began = std::chrono::steady_clock::now();
  session.Frame(kit_->Target(), {});
  // The music plays on in real time while the frame is drawn after the seek.
  float drawn = std::chrono::duration<float>(std::chrono::steady_clock::now() - began).count() * kBeatsPerSecond;
  EXPECT_NEAR(session.BeatAt(now_), beatAtReload, 0.01f) << "the picture resumes where the load began";
  // The lower limit is tight, because the music may be ahead of the picture by its real playing
  // time but must not be behind it.
  EXPECT_GE(MusicBeat(music), beatAtReload - 0.01f) << "and the music with it";
  // Once playing, the output may already have taken its first buffer.
  EXPECT_LE(MusicBeat(music), beatAtReload + drawn + kMusicBufferBeats + 0.01f) << "and the music with it";
  audio_.Close();
}

TEST_F(DevSessionTest, PlayingPastTheRangeStartsAgainAtItsStart) {
  DevSession& session = Start();
  // The range is the stretch that is played: the end sends playback back to the start, not to the
  // start plus the overshoot. From 19.5 a second leads to 21.75, and the beat must be 16, not
  // 17.75.
  session.SetRange(16, 20);
  session.SeekTo(19.5f, now_);
  Frame(1000);  // 2.25 beats on: past 20
  EXPECT_NEAR(session.BeatAt(now_), 16.0f, 1e-3);
}

TEST_F(DevSessionTest, APausedSessionDrawsOnlyWhenSomethingChanges) {
  DevSession& session = Start();
  session.TogglePause(now_);
  // These calls go to the session directly, so the clock stands still and the returned value,
  // whether a frame was drawn, can be checked.
  EXPECT_TRUE(session.Frame(kit_->Target(), {}));
  EXPECT_FALSE(session.Frame(kit_->Target(), {})) << "nothing changed";
  EXPECT_FALSE(session.Frame(kit_->Target(), {}));
  EXPECT_TRUE(session.Frame(kit_->Target(), {platform::Key::Right})) << "a step";
  EXPECT_FALSE(session.Frame(kit_->Target(), {}));
  // An added newline changes the file but not what it draws; the save alone must lead to a new
  // frame.
  SaveByRename(folder_ / "engine/main" / kBlendStub, ReadText(folder_ / "engine/main" / kBlendStub) + "\n");
  bool drawn = false;
  // A paused session may notice the save a few frames late, so up to 50 are tried.
  for (int i = 0; i < 50 && !drawn; ++i) drawn = session.Frame(kit_->Target(), {});
  EXPECT_TRUE(drawn) << "an edited stub";
  session.TogglePause(now_);
  EXPECT_TRUE(session.Frame(kit_->Target(), {}));
  EXPECT_TRUE(session.Frame(kit_->Target(), {})) << "playing, every frame draws";
}

// A click or drag on the unzoomed strip. The tolerance allows for the pixel grid: beat 100.4 lies
// between two pixels that are 0.8 beat apart, so a Shift-click can land up to that far off. Beat
// -40 is 50 pixels left of the strip and must stop at beat 0.
struct ClickCase {
  const char* name;
  float from;  // where the button goes down, in beats
  float to;    // where it comes up
  bool shift;
  float beat;  // where picture and music go
  float within;
};

class DevSessionClick : public DevSessionTest, public ::testing::WithParamInterface<ClickCase> {};

// A click lands on the nearest quarter beat, with Shift where the pointer
// is; a drag follows the pointer. The playhead is drawn there and the music
// goes with it.
TEST_P(DevSessionClick, SeeksPictureAndMusicToTheBeatUnderThePointer) {
  const ClickCase& click = GetParam();
  platform::AudioOutput::Stream music = OpenMusic();
  DevSession& session = Start(music);
  session.TogglePause(now_);
  Frame();
  session.Frame(kit_->Target(), {}, Drag(XAt(click.from), XAt(click.to), click.shift));
  EXPECT_NEAR(session.BeatAt(now_), click.beat, click.within);
  if (!click.shift) {
    // Four times the beat must be a whole number, which holds for 100.25 and fails for 100.4.
    EXPECT_EQ(session.BeatAt(now_) * 4, std::round(session.BeatAt(now_) * 4));
  }
  EXPECT_NEAR(MusicBeat(music), session.BeatAt(now_), 0.01f);
  EXPECT_TRUE(IsPlayhead(StripPixel(XAt(session.BeatAt(now_)), 2)));
  // Three pixels to the right the playhead must be over, so a strip painted white all along does
  // not pass.
  EXPECT_FALSE(IsPlayhead(StripPixel(XAt(session.BeatAt(now_)) + 3, 2)));
  audio_.Close();
}

// The strip spans the production's 256 beats at 320 pixels: 0.8 beat a pixel.
INSTANTIATE_TEST_SUITE_P(Table, DevSessionClick,
                         ::testing::Values(ClickCase{"SnappedToAQuarterBeat", 100.1f, 100.1f, false, 100.0f, 0.5f},
                                           ClickCase{"UnsnappedWithShift", 100.4f, 100.4f, true, 100.4f, 0.8f},
                                           ClickCase{"DragToWhereItEnds", 20, 180, false, 180, 0.5f},
                                           ClickCase{"DragPastTheLeftEdge", 20, -40, false, 0, 0.001f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clips drawn after post-processing and clips that copy to the secondary
// buffer can be told apart from the rest on the strip.
TEST_F(DevSessionTest, MarkedClipsStandOutOnTheirLanes) {
  DevSession& session = Start();
  session.TogglePause(now_);
  Frame();
  std::vector<ClipBox> clips = ClipBoxesOf(MovieOf(session.GetDocument()));
  auto find = [&](auto wanted) { return std::find_if(clips.begin(), clips.end(), wanted); };
  // Each search wants a clip with the one mark or with none, so that the two marks do not mix in
  // the colours compared.
  auto plain = find([](const ClipBox& c) { return !c.afterPostprocess && !c.copyToSecondary; });
  auto after = find([](const ClipBox& c) { return c.afterPostprocess && !c.copyToSecondary; });
  auto copy = find([](const ClipBox& c) { return c.copyToSecondary && !c.afterPostprocess; });
  ASSERT_TRUE(plain != clips.end() && after != clips.end() && copy != clips.end()) << "the production has all three";
  auto middle = [&](const ClipBox& c) { return (XAt(c.start) + XAt(c.end)) / 2; };
  // The first row below the ruler inside lane 0, where the green line runs; other lanes are whole
  // lane heights further down.
  const int boxTop = TimelineStrip::kRulerHeight + 1;
  std::vector<uint8_t> plainBox = StripPixel(middle(*plain), LaneRow(plain->track));
  std::vector<uint8_t> afterBox = StripPixel(middle(*after), LaneRow(after->track));
  EXPECT_TRUE(IsClip(plainBox));
  EXPECT_GT(afterBox[0], afterBox[2] + 60) << "after post-processing: orange, not blue";
  std::vector<uint8_t> copyTop = StripPixel(middle(*copy), boxTop + copy->track * TimelineStrip::kLaneHeight);
  EXPECT_GT(copyTop[1], copyTop[0] + 60) << "copying: a green line along the top";
  EXPECT_GT(copyTop[1], copyTop[2] + 60);
  EXPECT_TRUE(IsClip(StripPixel(middle(*copy), LaneRow(copy->track)))) << "below it, a box like the rest";
}

TEST_F(DevSessionTest, AZoomedStripPagesOnToKeepThePlayheadInSight) {
  DevSession& session = Start();
  session.SeekTo(10, now_);
  Frame();
  const int y = kHeight - TimelineStrip::kHeight / 2;
  session.Frame(kit_->Target(), {},
                {{platform::MouseEvent::Kind::Wheel, platform::MouseEvent::Button::None, 0, y, 12}});
  // Unzoomed, these ten beats take about 12 pixels. More than 80 means that fewer than 40 beats
  // fit across the window, so beat 150 is far out of view.
  ASSERT_GT(XAt(12) - XAt(2), kWidth / 4) << "zoomed in to a few bars";
  session.SeekTo(150, now_);
  Frame();
  // Asked for after the frame, since paging has changed which pixel a beat is at.
  const int x = XAt(session.BeatAt(now_));
  EXPECT_GE(x, 0);
  EXPECT_LT(x, kWidth);
  EXPECT_TRUE(IsPlayhead(StripPixel(x, 2))) << "the playhead is drawn where the strip now is";
}

// A clip a few pixels wide names its scene over the empty lane after it.
TEST_F(DevSessionTest, AShortClipsLabelRunsOnOverTheEmptyLaneAfterIt) {
  DevSession& session = Start();
  session.TogglePause(now_);
  Frame();
  const std::vector<ClipBox> clips = ClipBoxesOf(MovieOf(session.GetDocument()));
  auto isLabel = [](const std::vector<uint8_t>& rgb) { return rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200; };
  int checked = 0;
  for (const ClipBox& clip : clips) {
    const int right = XAt(clip.end);
    // Looks for boxes at most 4 pixels wide, too narrow to hold a letter, so a label that shows
    // must run past the end.
    if (right - XAt(clip.start) > 4 || clip.label.empty()) continue;
    // Room for two letters before the lane's next clip.
    bool room = right + 14 < kWidth;
    for (const ClipBox& other : clips) {
      // A later clip in the same lane would cover the space, and its own label could be taken for
      // this one.
      if (other.track == clip.track && other.start > clip.start && XAt(other.start) < right + 14) room = false;
    }
    // The playhead is as bright as a label, so clips at or left of it are passed over.
    if (!room || XAt(session.BeatAt(now_)) >= XAt(clip.start) - 1) continue;
    const int labelRow = TimelineStrip::kRulerHeight + clip.track * TimelineStrip::kLaneHeight + 3;
    int lit = 0;
    for (int x = right; x < right + 14; ++x) {
      for (int row = labelRow; row < labelRow + 7; ++row) lit += isLabel(StripPixel(x, row));
    }
    // The area is 14 pixels by 7 rows, 98 in all; more than 4 bright ones are taken as letters.
    EXPECT_GT(lit, 4) << clip.label << " at beat " << clip.start;
    ++checked;
  }
  // The loop skips most kinds of clip, and without this the test would pass having looked at none.
  EXPECT_GT(checked, 0) << "the production has short clips with room after them";
}

// Fully zoomed in, a click at the right edge stays in the view, so the
// view holds still and a Shift-click there lands where the first did.
TEST_F(DevSessionTest, AClickAtTheRightEdgeOfAZoomedStripKeepsTheView) {
  DevSession& session = StartZoomedInFully();
  ASSERT_NEAR(session.Strip().LastBeat() - session.Strip().FirstBeat(), 2.0f, 1e-3f) << "zoomed in fully";
  const float first = session.Strip().FirstBeat();
  // Two beats over 320 pixels make 160 pixels a beat. In a view from 127 to 129 the last pixel is
  // beat 128.99, whose nearest quarter is 129, the edge itself and out of view. The click has to
  // settle inside, at 128.75.
  session.Frame(kit_->Target(), {}, Drag(kWidth - 1, kWidth - 1));
  const float clicked = session.BeatAt(now_);
  EXPECT_LT(clicked, session.Strip().LastBeat());
  EXPECT_EQ(std::fmod(clicked * TimelineStrip::kSnapsPerBeat, 1.0f), 0.0f) << "on a quarter beat";
  // Paging happens when a frame is drawn, so one more is needed before the view is compared.
  Frame();
  EXPECT_EQ(session.Strip().FirstBeat(), first) << "the view did not page";
  // With Shift the beat is not snapped, so it can differ from the first click by up to a quarter.
  session.Frame(kit_->Target(), {}, Drag(kWidth - 1, kWidth - 1, true));
  EXPECT_NEAR(session.BeatAt(now_), clicked, 0.25f);
}

// Zoomed in far enough, the grid shows the quarter beats clicks snap to, on
// an empty lane between the beat lines.
TEST_F(DevSessionTest, AZoomedStripDrawsTheQuarterBeatsClicksSnapTo) {
  DevSession& session = StartZoomedInFully();
  const float first = session.Strip().FirstBeat(), last = session.Strip().LastBeat();
  const std::vector<ClipBox> clips = ClipBoxesOf(MovieOf(session.GetDocument()));
  int lane = -1;
  for (int track = 7; track >= 0 && lane < 0; --track) {
    const bool empty = std::none_of(clips.begin(), clips.end(), [&](const ClipBox& clip) {
      // A clip is in view if it starts before the right edge and ends after the left one, which
      // includes a clip that spans the whole view.
      return clip.track == track && clip.start < last && clip.end > first;
    });
    if (empty) lane = track;
  }
  ASSERT_GE(lane, 0) << "a lane with no clip in view";
  // The first whole beat in view plus a quarter: for a view starting at 127 that is 127.25, which
  // is not a beat line.
  const float quarter = std::ceil(first) + 0.25f;
  const std::vector<uint8_t> line = StripPixel(XAt(quarter), LaneRow(lane));
  // Half way to the next quarter line, 20 pixels on at this zoom, where the empty lane's
  // background shows.
  const std::vector<uint8_t> between = StripPixel(XAt(quarter + 0.125f), LaneRow(lane));
  EXPECT_EQ(line, (std::vector<uint8_t>{38, 38, 40})) << "the quarter beat's line";
  EXPECT_NE(line, between);
}

TEST_F(DevSessionTest, AClipAddedToTheDocumentAppearsOnItsLaneAfterTheReload) {
  DevSession& session = Start();
  session.SeekTo(10, now_);
  session.TogglePause(now_);
  Frame();
  // The middle of the clip to be added, which runs from beat 100 to 120.
  const int x = XAt(110);
  ASSERT_FALSE(IsClip(StripPixel(x, LaneRow(7)))) << "the lane is empty there";
  std::string text = document_;
  const std::string clip = R"({"node":"Clip","id":9001,"name":"Probe","slots":{"Start time":{"default":100.0},)"
                           R"("Clip Length":{"default":20.0},"Track":{"default":7.0}}},)";
  // Both spellings of the list are tried, as the document may be written with or without a space.
  // The clip goes in at the head, which is why its text ends with a comma.
  for (const char* list : {"\"nodes\":[", "\"nodes\": ["}) {
    if (text.find(list) != std::string::npos) text.insert(text.find(list) + std::string(list).size(), clip);
  }
  for (const char* list : {"\"clips\":[", "\"clips\": ["}) {
    // The node alone is not on the timeline: its id has to stand in the list of clips as well.
    if (text.find(list) != std::string::npos) text.insert(text.find(list) + std::string(list).size(), "9001,");
  }
  SaveByRename(folder_ / "demo.qmx", text);
  Frame();
  EXPECT_TRUE(IsClip(StripPixel(x, LaneRow(7)))) << "the new clip is on lane 8";
  EXPECT_FALSE(IsClip(StripPixel(XAt(125), LaneRow(7)))) << "and ends at its end";
}

TEST_F(DevSessionTest, LoopingReturnsToTheRangeStartAndTheMusicFollows) {
  platform::AudioOutput::Stream music = OpenMusic();
  DevSession& session = Start(music);
  session.SeekTo(8, now_);
  // Drags from beat 8 to 30 pixels left of the window, so the range's start has to be held at 0.
  session.Frame(kit_->Target(), {}, Drag(XAt(8), -30, false, platform::MouseEvent::Button::Right));
  EXPECT_EQ(session.Loop().start, 0) << "a range dragged past the edge starts at the movie's start";
  session.Frame(kit_->Target(), {}, Drag(XAt(16), XAt(20), false, platform::MouseEvent::Button::Right));
  EXPECT_EQ(session.Loop().start, 16);
  EXPECT_EQ(session.Loop().end, 20);
  EXPECT_FALSE(session.Loop().on) << "selecting a range does not loop yet";
  session.Frame(kit_->Target(), {platform::Key::Loop});
  // The clock has not moved since the seek, so the playhead was at beat 8, outside the range,
  // until the key was pressed.
  EXPECT_NEAR(session.BeatAt(now_), 16, 0.01f) << "L jumps into the range";
  Frame(1000);
  EXPECT_NEAR(session.BeatAt(now_), 16 + kBeatsPerSecond, 0.01f);
  // 16 plus two seconds of 2.25 beats is 20.5, past the end, so this frame goes back to 16. The
  // time it took to draw is kept for the upper limit on the music.
  const float drawn = Frame(1000);  // past 20: back to 16
  EXPECT_NEAR(session.BeatAt(now_), 16, 0.01f);
  EXPECT_GE(MusicBeat(music), 16 - 0.01f) << "the music went back with the picture";
  EXPECT_LE(MusicBeat(music), 16 + drawn + kMusicBufferBeats + 0.01f) << "the music went back with the picture";
  session.Frame(kit_->Target(), {platform::Key::Loop});
  // With looping off, three seconds lead from 16 to 22.75, past the range's end.
  Frame(3000);
  EXPECT_GT(session.BeatAt(now_), 20) << "L again plays on past the range";
  audio_.Close();
}

// What the maker does on the strip and the keys with a loop over beats
// 40 to 60 on, and where playback is a second later.
struct LoopStep {
  // Which of the other fields count: drags and clicks use from and to, a key step uses key. Equal
  // from and to make a click with no movement.
  enum What { kRightDrag, kClick, kKey } what;
  float from = 0;
  float to = 0;
  platform::Key key = platform::Key::Space;
};

// The steps and the state they must lead to. loopOn is checked right after the steps, before the
// second of playing and before L is pressed again.
struct LoopCase {
  const char* name;
  std::vector<LoopStep> steps;
  bool loopOn;
  // Where the playhead is a second after the steps: played on from where
  // they left it, or taken back to the loop's start.
  bool wrapsToStart;
};

class DevSessionLoop : public DevSessionTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(DevSessionLoop, PlaysWhereTheMakerExpectsAndShowsTheLoop) {
  DevSession& session = Start();
  session.SeekTo(44, now_);
  // Selects 40 to 60, pixels 50 and 75 exactly, with the playhead at 44 inside it, so L does not
  // have to move it.
  session.Frame(kit_->Target(), {}, Drag(XAt(40), XAt(60), false, platform::MouseEvent::Button::Right));
  session.Frame(kit_->Target(), {platform::Key::Loop});
  ASSERT_TRUE(session.Loop().on);
  for (const LoopStep& step : GetParam().steps) {
    if (step.what == LoopStep::kKey) {
      session.Frame(kit_->Target(), {step.key});
    } else {
      const auto button =
          step.what == LoopStep::kRightDrag ? platform::MouseEvent::Button::Right : platform::MouseEvent::Button::Left;
      session.Frame(kit_->Target(), {}, Drag(XAt(step.from), XAt(step.to), false, button));
    }
  }
  EXPECT_TRUE(session.Loop().IsSet()) << "a loop is never empty";
  EXPECT_EQ(session.Loop().on, GetParam().loopOn);
  const float before = session.BeatAt(now_);
  Frame(1000);
  // Without a wrap, playback must be 2.25 beats further on. The start is read from the loop
  // itself.
  const float expected = GetParam().wrapsToStart ? session.Loop().start : before + kBeatsPerSecond;
  EXPECT_NEAR(session.BeatAt(now_), expected, 0.01f) << "from " << before;
  // Pressing L must turn over whatever state the steps left, so a loop that switched itself off
  // can be switched on again.
  session.Frame(kit_->Target(), {platform::Key::Loop});
  EXPECT_NE(session.Loop().on, GetParam().loopOn) << "L switches it";
}

// A click at 50 plays on to about 52.25, still inside, while one at 59 passes 60 and goes back to
// 40. Page Down four times from 44 gives 48, 52, 56 and 60: the end does not belong to the loop,
// so arriving there switches it off.
INSTANTIATE_TEST_SUITE_P(
    Table, DevSessionLoop,
    ::testing::Values(LoopCase{"ARightClickWithoutADragKeepsTheRange",
                               {{LoopStep::kRightDrag, 120, 120}, {LoopStep::kClick, 50, 50}},
                               true,
                               false},
                      LoopCase{"AClickAfterARightClickPlaysOnFromThere",
                               {{LoopStep::kRightDrag, 120, 120}, {LoopStep::kClick, 118, 118}},
                               false,
                               false},
                      LoopCase{"ASeekOutsideTheLoopStopsLooping", {{LoopStep::kClick, 200, 200}}, false, false},
                      LoopCase{"APausedSeekOutsideResumesThere",
                               {{LoopStep::kKey, 0, 0, platform::Key::Space},
                                {LoopStep::kClick, 100, 100},
                                {LoopStep::kKey, 0, 0, platform::Key::Space}},
                               false,
                               false},
                      LoopCase{"AKeyOutsideTheLoopStopsLooping",
                               {{LoopStep::kKey, 0, 0, platform::Key::PageDown},
                                {LoopStep::kKey, 0, 0, platform::Key::PageDown},
                                {LoopStep::kKey, 0, 0, platform::Key::PageDown},
                                {LoopStep::kKey, 0, 0, platform::Key::PageDown}},
                               false,
                               false},
                      LoopCase{"ASeekInsideLoopsOn", {{LoopStep::kClick, 59, 59}}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A resized window gets a whole picture at its new size, as a target made at
// that size draws it, with the status, the strip and the mouse on it.
TEST_F(DevSessionTest, AResizedWindowGetsTheWholePictureTheStripAndTheMouse) {
  using Kind = platform::MouseEvent::Kind;
  using Button = platform::MouseEvent::Button;
  // Larger both ways and still 16:9, so the new size is the only thing that changes in the
  // picture.
  constexpr int kWide = 480;
  constexpr int kTall = 270;
  constexpr float kBeat = 40.41f;
  DevSession& session = Start();
  session.SeekTo(kBeat, now_);
  session.TogglePause(now_);
  Frame();
  kit_->Resize(kWide, kTall);
  EXPECT_TRUE(session.Frame(kit_->Target(), {})) << "paused, a new size still draws";
  EXPECT_GT(CornerPixels(IsText), 30) << "the status in the new top-left corner";
  // Pixel 460 lies beyond the old width of 320, so a strip still laid out for the old size would
  // not take this click correctly.
  const int x = kWide - 20;
  const int y = kTall - TimelineStrip::kHeight / 2;
  session.Frame(kit_->Target(), {}, {{Kind::Press, Button::Left, x, y}, {Kind::Release, Button::Left, x, y}});
  // A snapped beat is at most half a snap from the beat under the pointer, an eighth of a beat
  // with quarter snaps.
  EXPECT_NEAR(session.BeatAt(now_), session.Strip().BeatAtX(x, kWide), 0.5f / TimelineStrip::kSnapsPerBeat);
  DrawMovie(MovieOf(session.GetDocument()), kit_->Target(), kBeat);
  const std::vector<uint8_t> resized = kit_->ReadOutput();
  {
    RenderTarget fresh({static_cast<float>(kWide), static_cast<float>(kTall)});
    // Draws into the same output as the resized target, so both pictures are read back the same
    // way. A buffer left at the old size in the resized target would make them differ.
    fresh.outputFramebuffer = kit_->Target().outputFramebuffer;
    DrawMovie(MovieOf(session.GetDocument()), fresh, kBeat);
  }
  EXPECT_TRUE(kit_->ReadOutput() == resized) << "the movie as a target of the new size draws it";
}

// A window size and whether its text is expected to overflow the room above the strip.
struct ShortWindowCase {
  const char* name;
  int width;
  int height;
  bool scrolls;  // too short for every line at once
};

void PrintTo(const ShortWindowCase& window, std::ostream* out) { *out << window.name; }

class DevSessionShortWindow : public DevSessionTest, public ::testing::WithParamInterface<ShortWindowCase> {};

// However small the window, every line of the keys and of an error can be
// read above the strip: what does not fit scrolls with the wheel, and a
// mark says that it is there.
TEST_P(DevSessionShortWindow, LosesNoLineOfTheKeysOrTheErrors) {
  const ShortWindowCase window = GetParam();
  DevSession& session = Start();
  session.TogglePause(now_);
  Frame();
  SaveByRename(folder_ / "engine/main" / kBlendStub, ":name \"blend\"\nSHADER { this is not GLSL }\n");
  // This frame both opens the list of keys and picks up the broken stub, so the text is at its
  // longest before the window shrinks.
  Frame(40, {platform::Key::Help});
  kit_->Resize(window.width, window.height);
  session.Frame(kit_->Target(), {});
  const std::vector<std::string> shown = session.Overlay().ShownLines();
  // The type's size depends on the window's height, so the lines are measured at the new height.
  const int lineHeight = TypeFace::LineHeightFor(window.height);
  EXPECT_LE(static_cast<int>(shown.size()) * lineHeight, window.height - TimelineStrip::kHeight)
      << "the text stays above the strip";
  // Scrolled down a line at a time, every line comes into sight once.
  std::vector<std::string> seen;
  for (int turn = 0; turn < 400; ++turn) {
    for (const std::string& line : session.Overlay().ShownLines()) {
      // The mark that says how many lines are hidden is not part of the text itself, and a line
      // seen on several turns is kept once.
      if (line.find("more line") == std::string::npos && std::find(seen.begin(), seen.end(), line) == seen.end()) {
        seen.push_back(line);
      }
    }
    const std::vector<std::string> before = session.Overlay().ShownLines();
    session.Frame(kit_->Target(), {},
                  {{platform::MouseEvent::Kind::Wheel, platform::MouseEvent::Button::None, 10, 10, -1}});
    // When a turn of the wheel changes nothing, the end is reached. The limit of 400 turns keeps
    // the loop from running on if the text should keep changing.
    if (session.Overlay().ShownLines() == before) break;
  }
  kit_->SaveOutput(std::string("dev-short-") + window.name);
  StatusOverlay measure;
  // Asks for the lines at the width that a second overlay measures for this window, so they break
  // where the shown ones do and can be compared as whole strings.
  const std::vector<std::string> expected = session.StatusLines(measure.CharactersThatFit(window.width, window.height));
  EXPECT_EQ(expected.size() > shown.size(), window.scrolls) << "the lines do not all fit at once";
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << "never in sight: " << line;
  }
}

// The narrow window is tall but holds few characters to a line, so the text wraps into more lines
// than its height has room for.
INSTANTIATE_TEST_SUITE_P(Windows, DevSessionShortWindow,
                         ::testing::Values(ShortWindowCase{"Small", 480, 270, false},
                                           ShortWindowCase{"Narrow", 100, 700, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevSessionTest, TheTitleSaysTheSpeedTheLoopAndPausedWithoutAFrameRate) {
  DevSession& session = Start();
  // The range is selected but looping is not switched on; the title names it all the same.
  session.Frame(kit_->Target(), {}, Drag(XAt(16), XAt(20), false, platform::MouseEvent::Button::Right));
  Frame(40, {platform::Key::Slower});
  EXPECT_NE(session.Title().find("FPS  SPEED 1/2  LOOP 16.00-20.00"), std::string::npos) << session.Title();
  Frame(40, {platform::Key::Space});
  EXPECT_NE(session.Title().find("PAUSED"), std::string::npos) << session.Title();
  // A paused session draws only on changes, so a frame rate would say nothing.
  EXPECT_EQ(session.Title().find("FPS"), std::string::npos) << session.Title();
}

// However narrow the window, the status, the keys and the errors are all
// there, in lines that fit it, broken between words.
TEST_F(DevSessionTest, ANarrowWindowWrapsTheStatusTheKeysAndTheErrorsBetweenWords) {
  DevSession& session = Start();
  session.Frame(kit_->Target(), {}, Drag(XAt(16), XAt(20), false, platform::MouseEvent::Button::Right));
  Frame(40, {platform::Key::Slower, platform::Key::Space, platform::Key::Help});
  SaveByRename(folder_ / "engine/main" / kBlendStub, ":name \"blend\"\nSHADER { this is UNEXPECTED here }\n");
  Frame();
  ASSERT_FALSE(session.ErrorLines(200).empty());
  std::string error;
  // At a width of 1000 the message is wrapped as little as possible, and its words serve as the
  // reference for the narrow widths.
  for (const std::string& line : session.ErrorLines(1000)) error += line + " ";
  for (size_t width : {20, 38, 53}) {
    const std::vector<std::string> lines = session.StatusLines(width);
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), width) << line;
      all += line + " ";
    }
    for (const char* shown : {"PAUSED", "SPEED 1/2", "LOOP 16.00-20.00", "PAGE UP/DOWN A BAR", "HALF / DOUBLE SPEED",
                              "RIGHT DRAG SELECTS THE LOOP RANGE", "F1 THESE KEYS"}) {
      EXPECT_NE(all.find(shown), std::string::npos) << shown << " at " << width << ": " << all;
    }
    // Each word of the error whole on one line, where a line can hold it.
    auto words = [](const std::string& text) {
      std::vector<std::string> out;
      std::istringstream in(text);
      for (std::string word; in >> word;) out.push_back(word);
      return out;
    };
    std::vector<std::string> expected, shown;
    for (std::string word : words(error)) {
      // A word longer than the line has to be cut: at width 20 one of 45 letters is expected as
      // pieces of 20, 20 and 5.
      for (; word.size() > width; word.erase(0, width)) expected.push_back(word.substr(0, width));
      expected.push_back(word);
    }
    for (const std::string& line : session.ErrorLines(width)) {
      EXPECT_LE(line.size(), width) << line;
      for (const std::string& word : words(line)) shown.push_back(word);
    }
    ASSERT_LE(shown.size(), expected.size());
    // The lines may stop before the message ends, so the expected words are cut to the number
    // shown; what is shown must be an unbroken beginning of the message.
    expected.resize(shown.size());
    EXPECT_EQ(shown, expected) << "at " << width;
  }
}

TEST_F(DevSessionTest, SlowMotionHoldsTheMusicUntilFullSpeedResumesItInStep) {
  platform::AudioOutput::Stream music = OpenMusic();
  DevSession& session = Start(music);
  session.SeekTo(40, now_);
  // Full speed halves to 1/2, 1/4 and 1/8, and the fourth press must change nothing.
  session.Frame(kit_->Target(),
                {platform::Key::Slower, platform::Key::Slower, platform::Key::Slower, platform::Key::Slower});
  EXPECT_EQ(session.Speed(), 1.0f / 8) << "no slower than an eighth";
  const float musicBefore = MusicBeat(music);
  Frame(800);
  // 0.8 seconds at an eighth of 2.25 beats a second are 0.225 beats.
  EXPECT_NEAR(session.BeatAt(now_), 40 + 0.8f * kBeatsPerSecond / 8, 0.01f);
  EXPECT_NEAR(MusicBeat(music), musicBefore, 0.01f) << "the music waits";
  const float drawn =
      Frame(0, {platform::Key::Faster, platform::Key::Faster, platform::Key::Faster, platform::Key::Faster});
  EXPECT_EQ(session.Speed(), 1.0f);
  // The music stood still while the picture moved on slowly, so resuming needs a seek to the
  // picture's beat; without it the music would be 0.225 beats behind.
  EXPECT_GE(MusicBeat(music), session.BeatAt(now_) - 0.01f) << "and resumes in step";
  EXPECT_LE(MusicBeat(music), session.BeatAt(now_) + drawn + kMusicBufferBeats + 0.01f) << "and resumes in step";
  audio_.Close();
}

TEST_F(DevSessionTest, ASavedFrameEqualsACaptureOfTheSameBeat) {
  DevSession& session = Start();
  session.SeekTo(40.25f, now_);
  session.TogglePause(now_);
  Frame();
  // Saved from a session whose own frame shows text and strip, neither of which may reach the
  // file.
  session.Frame(kit_->Target(), {platform::Key::SaveFrame});
  const std::string saved = session.SavedFramePath(40.25f);
  EXPECT_EQ(fs::path(saved).filename().string(), "demo-beat-40.25.png");
  std::vector<uint8_t> savedRgb = ReadPngRgb(saved);
  // What a capture of the beat draws: the movie alone, no text, no strip.
  DrawMovie(MovieOf(session.GetDocument()), kit_->Target(), 40.25f);
  std::vector<uint8_t> captured = kit_->ReadOutput();
  // An assertion, because a file that could not be read gives an empty vector, which the loop
  // below would index past its end.
  ASSERT_EQ(savedRgb.size(), static_cast<size_t>(kWidth) * kHeight * 3);
  size_t differing = 0;
  for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) {
    // The file's rows run top first; the read-back's bottom first.
    const size_t row = i / kWidth, column = i % kWidth;
    // The file's first pixel is the top left one, in read-back row 179: byte 179 * 320 * 4 =
    // 229120. The read-back has four bytes a pixel, the file three.
    const size_t back = ((kHeight - 1 - row) * kWidth + column) * 4;
    for (int c = 0; c < 3; ++c) differing += savedRgb[i * 3 + c] != captured[back + c];
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace

namespace {

// A document whose one texture is read from "textures/wall.png".
constexpr const char* kTextureFileDocument =
    R"({"nodes":[{"node":"Document","id":1,"slots":{"graphs":[2]}},{"node":"Graph","id":2,"slots":{"nodes":[3]}},)"
    R"({"node":"Texture","id":3,"file":"textures/wall.png"}]})";

void WriteSolidPng(const fs::path& path, uint8_t red, uint8_t green, uint8_t blue) {
  std::vector<uint8_t> pixels;
  // Sixteen pixels alike for a picture of 4 by 4, so row order does not matter and one texel
  // stands for the whole.
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {red, green, blue, 255});
  // Written beside it and moved in, as image editors save.
  const fs::path temporary = path.string() + ".saving";
  ASSERT_TRUE(WritePngFile(temporary.string(), pixels, 4, 4));
  fs::rename(temporary, path);
}

std::vector<uint8_t> TexelOf(Document* document) {
  for (Node* node : document->GetOwned()) {
    auto* texture = dynamic_cast<TextureNode*>(node);
    // Skips other kinds of node, and texture nodes that have no texture loaded.
    if (!texture || !*texture->GetValue()) continue;
    // The texture is attached to a framebuffer of its own so that its pixels can be read; the
    // framebuffer is deleted again before returning. An empty result means that the document has
    // no loaded texture.
    uint32_t framebuffer = openGLAPI->CreateFrameBuffer(0, (*texture->GetValue())->name, false);
    openGLAPI->BindFrameBuffer(framebuffer);
    std::vector<uint8_t> texel = openGLAPI->ReadPixels(0, 0, 1, 1);
    openGLAPI->DeleteFrameBuffer(framebuffer);
    return texel;
  }
  return {};
}

}  // namespace

// An image saved from an editor shows on the next frame; a broken save
// keeps the last good image, with its error on screen until it is fixed.
TEST_F(DevSessionTest, ASavedImageFileShowsAndABrokenOneKeepsTheLastGood) {
  fs::create_directories(folder_ / "textures");
  // Both the image and the document naming it are in place before the session starts, so the first
  // load can succeed.
  WriteSolidPng(folder_ / "textures/wall.png", 200, 0, 0);
  WriteText(folder_ / "demo.qmx", kTextureFileDocument);
  DevSession& session = Start();
  Frame();
  ASSERT_NE(session.GetDocument(), nullptr) << session.LastError();
  EXPECT_EQ(TexelOf(session.GetDocument()), (std::vector<uint8_t>{200, 0, 0, 255}));

  WriteSolidPng(folder_ / "textures/wall.png", 0, 0, 200);
  Frame();
  EXPECT_EQ(TexelOf(session.GetDocument()), (std::vector<uint8_t>{0, 0, 200, 255})) << session.LastError();
  EXPECT_TRUE(session.LastError().empty()) << session.LastError();

  // Kept to tell a reload from no reload: the broken save must leave this very document playing,
  // and the repaired one must replace it.
  Document* good = session.GetDocument();
  // Begins like a PNG but holds no picture, as a file cut off while saving would.
  SaveByRename(folder_ / "textures/wall.png", "\x89PNG\r\n\x1a\n cut off");
  Frame();
  EXPECT_EQ(session.GetDocument(), good);
  EXPECT_EQ(TexelOf(session.GetDocument()), (std::vector<uint8_t>{0, 0, 200, 255}));
  EXPECT_NE(session.LastError().find("file 'textures/wall.png': it is not a PNG"), std::string::npos)
      << session.LastError();

  WriteSolidPng(folder_ / "textures/wall.png", 0, 200, 0);
  Frame();
  EXPECT_NE(session.GetDocument(), good);
  EXPECT_EQ(TexelOf(session.GetDocument()), (std::vector<uint8_t>{0, 200, 0, 255}));
  EXPECT_TRUE(session.LastError().empty()) << session.LastError();
}

// The show's screen in a window that keeps the picture 16:9: the bars are
// black, the picture between them whole, and a window with no pixels (as a
// minimised one can be) leaves the picture as it was.
TEST_F(DevSessionTest, ALetterboxDrawsThePictureBetweenBlackBars) {
  constexpr int kWindowWidth = 320, kWindowHeight = 240;
  // At 4:3 the window is taller than the picture's 16:9, so the bars come above and below.
  kit_->Resize(kWindowWidth, kWindowHeight);
  render::RenderTarget& screen = kit_->Target();
  // Remembered because the letterbox points the target at an output of its own and has to give
  // this one back.
  const uint32_t window = screen.outputFramebuffer;
  {
    // Lives in an inner block, so that its destruction comes before the check that the window's
    // framebuffer is back.
    Letterbox letterbox(screen, 16.0 / 9.0);
    letterbox.Fit(kWindowWidth, kWindowHeight);
    EXPECT_EQ(screen.Width(), 320);
    EXPECT_EQ(screen.Height(), 180);
    ASSERT_NE(screen.outputFramebuffer, window) << "the picture is drawn offscreen";
    letterbox.Fit(0, 0);
    EXPECT_EQ(screen.Height(), 180) << "no pixels: the picture keeps its size";
    openGLAPI->BindFrameBuffer(screen.outputFramebuffer);
    // The whole picture is made white, so every row that is not white after presenting belongs to
    // a bar.
    openGLAPI->Clear(true, true, 0xFFFFFF);
    letterbox.Present();
  }
  EXPECT_EQ(screen.outputFramebuffer, window) << "the window's own again";
  const std::vector<uint8_t> picture = kit_->ReadOutput();
  // The red byte of the pixel in the middle column, enough to tell white from black.
  auto row = [&](int y) { return picture[(static_cast<size_t>(y) * kWindowWidth + kWindowWidth / 2) * 4]; };
  // 240 rows at 16:9 of 320 are 180: bars of 30 below and above.
  for (const auto& [y, white] :
       {std::pair{0, false}, {29, false}, {30, true}, {209, true}, {210, false}, {239, false}}) {
    // Checks the rows on both sides of each border, so bars one row too thin or too thick fail.
    EXPECT_EQ(row(y), white ? 255 : 0) << "row " << y;
  }
}
