#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/RenderPipeline.h"
#include "render/GlobalUniforms.h"
#include "render/RenderTarget.h"
#include "scene/CameraNode.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/MeshNode.h"
#include "scene/SceneNode.h"
#include "scene/SolidMaterial.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneKit.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace pipeline;
using namespace scene;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

// Sums red, green and blue, from 0 to 765, and leaves alpha out. The pixel must hold at least
// three bytes.
int Brightness(const std::vector<uint8_t>& pixel) { return pixel[0] + pixel[1] + pixel[2]; }

// A grey ground with a red box floating over it, seen from above at an
// angle, lit from +x.
struct GroundAndBox {
  explicit GroundAndBox(SceneKit& kit) {
    scene = kit.Make<SceneNode>();
    camera = kit.Camera({0, 0, 0}, 60, {0.9f, 0, 0});
    scene->camera.Connect(camera);
    scene->skylightDirection.DefaultNode().SetValue({1, 1, 0});
    ground = kit.Object(kit.Plane(30), kit.Solid({0.6f, 0.6f, 0.6f, 1}), {0, 0, 0});
    // Box takes half sizes: centred at height 8, this one reaches from 6 to 10, and the shadow
    // test looks for its top at 10.
    box = kit.Object(kit.Box({2, 2, 2}), kit.Solid({0.9f, 0.1f, 0.1f, 1}), {0, 8, 0});
    scene->drawables.Connect(ground);
    scene->drawables.Connect(box);
  }

  void Render(SceneKit& kit) {
    // Zero sends the scene through the G-buffer and post-processing. The direct-draw test sets
    // this to 1 on the same globals, so each full frame puts it back.
    globals.gDirectToScreen = 0;
    // Binding comes before the clear, because a clear acts on whatever framebuffer is bound at
    // that moment.
    kit.Target().BindGBuffer(globals);
    openGLAPI->Clear(true, true, 0x000000);
    scene->SetTime(0);
    scene->Render(kit.Target(), globals);
    renderPipeline->PostProcess(kit.Target(), globals);
  }

  // Zeroed once and then kept across calls to Render, since a later frame uses the depth-of-field
  // settings an earlier one stored here.
  GlobalUniforms globals{};
  // These nodes come from the kit and are not deleted here.
  SceneNode* scene;
  CameraNode* camera;
  Drawable* ground;
  Drawable* box;
};

TEST(SceneRender, LitBoxCastsItsShadowAwayFromTheLight) {
  SceneKit kit(kWidth, kHeight);
  GroundAndBox world(kit);
  LogCapture log;
  world.Render(kit);
  kit.SaveOutput("shadow");
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  // Gives the brightness of the pixel where a world point lands on screen.
  auto at = [&](Vec3 point) {
    Vec2 p = SceneKit::Project(*world.camera, point, {kWidth, kHeight});
    return Brightness(kit.Pixel(static_cast<int>(p.x), static_cast<int>(p.y)));
  };
  // Light from +x, +y: the box 8 units up throws its shadow 8 units toward -x.
  int shadow = at({-8, 0, 0});
  // With light at 45 degrees a point at height h falls h units toward -x. The box covers x from -2
  // to 2 and heights 6 to 10, so its shadow runs from -12 to -4, and from -2 to 2 in z. The four
  // points lie outside it, even the one straight below the box.
  for (Vec3 elsewhere : {Vec3{8, 0, 0}, Vec3{0, 0, 0}, Vec3{-8, 0, 8}, Vec3{-8, 0, -8}}) {
    // Whole-number form of shadow < 0.7 * elsewhere: the shadow must be more than 30 percent
    // darker than each lit point.
    EXPECT_LT(shadow * 10, at(elsewhere) * 7) << elsewhere.x << " " << elsewhere.z;
  }
  Vec2 top = SceneKit::Project(*world.camera, {0, 10, 0}, {kWidth, kHeight});
  auto boxPixel = kit.Pixel(static_cast<int>(top.x), static_cast<int>(top.y));
  EXPECT_GT(boxPixel[0], boxPixel[1] * 2) << "the box is red";
}

TEST(SceneRender, SceneWithoutCameraDrawsNothing) {
  SceneKit kit(kWidth, kHeight);
  GroundAndBox world(kit);
  world.scene->camera.Connect(nullptr);
  // The globals are copied before the call and compared byte by byte after it, so without a camera
  // Render must leave before it changes a value in them.
  GlobalUniforms before = world.globals;
  world.scene->Render(kit.Target(), world.globals);
  EXPECT_EQ(std::memcmp(&before, &world.globals, sizeof before), 0);
}

// The scene at beat 0 into the kit's target, post-processed as a clip is.
void RenderWithPostProcess(SceneKit& kit, SceneNode& scene) {
  GlobalUniforms globals{};
  kit.Target().BindGBuffer(globals);
  openGLAPI->Clear(true, true, 0x000000);
  scene.SetTime(0);
  scene.Render(kit.Target(), globals);
  renderPipeline->PostProcess(kit.Target(), globals);
}

// Two frames with the same globals: the first stores the scene's
// post-processing settings, the second draws with them.
void RenderSettledWithPostProcess(SceneKit& kit, SceneNode& scene) {
  GlobalUniforms globals{};
  for (int frame = 0; frame < 2; ++frame) {
    kit.Target().BindGBuffer(globals);
    openGLAPI->Clear(true, true, 0x000000);
    scene.SetTime(0);
    scene.Render(kit.Target(), globals);
    renderPipeline->PostProcess(kit.Target(), globals);
  }
}

TEST(SceneRender, EmissiveObjectGlowsIntoItsNeighbours) {
  SceneKit kit(kWidth, kHeight);
  auto* scene = kit.Make<SceneNode>();
  auto* camera = kit.Camera({0, 0, 0}, 60, {0, 0, 0});
  scene->camera.Connect(camera);
  SolidMaterial* glowing = kit.Solid({1, 1, 1, 1}, 0);
  scene->drawables.Connect(kit.Object(kit.Box({3, 3, 3}), glowing, {0, 0, 0}));
  Vec2 beside = SceneKit::Project(*camera, {4.5f, 0, 3}, {kWidth, kHeight});
  std::vector<int> brightness;
  for (float emissive : {0.0f, 4.0f}) {
    SceneKit::SetParameter(glowing, "emissive", emissive);
    RenderWithPostProcess(kit, *scene);
    brightness.push_back(Brightness(kit.Pixel(static_cast<int>(beside.x), static_cast<int>(beside.y))));
  }
  kit.SaveOutput("glow");
  EXPECT_LT(brightness[0], 12) << "without emission the background stays dark";
  EXPECT_GT(brightness[1], brightness[0] + 30) << "the glow spreads past the silhouette";
}

// Hue in degrees and saturation (0 to 1) of an RGBA pixel, as HSV has them.
std::pair<float, float> HueAndSaturation(const std::vector<uint8_t>& pixel) {
  const float r = pixel[0], g = pixel[1], b = pixel[2];
  const float top = std::max({r, g, b}), bottom = std::min({r, g, b}), range = top - bottom;
  if (range <= 0) return {0, 0};
  float hue = top == r ? (g - b) / range : top == g ? 2 + (b - r) / range : 4 + (r - g) / range;
  hue *= 60;
  if (hue < 0) hue += 360;
  return {hue, range / top};
}

// Bright glowing colours keep their hues through tone mapping: an orange
// does not turn into the yellow beside it, nor a green into white. The
// hue expected is the colour's own once encoded for the display.
TEST(SceneRender, BrightColoursKeepTheirHuesThroughToneMapping) {
  SceneKit kit(kWidth, kHeight);
  auto* camera = kit.Camera({0, 0, 0}, 60, {0, 0, 0});
  const Vec4 colours[] = {{1.0f, 0.2f, 0.0f, 1},   // orange
                          {1.0f, 0.85f, 0.0f, 1},  // yellow
                          {0.1f, 1.0f, 0.2f, 1}};  // green
  std::vector<std::pair<float, float>> seen;
  for (const Vec4& colour : colours) {
    // One at a time and without highlights: only the tone mapping and the
    // colour's own glow stand between it and the picture.
    auto* scene = kit.Make<SceneNode>();
    scene->camera.Connect(camera);
    SolidMaterial* material = kit.Solid(colour, 3.0f);
    SceneKit::SetParameter(material, "specular", 0);
    scene->drawables.Connect(kit.Object(kit.Box({3, 3, 3}), material, {0, 0, 0}));
    RenderWithPostProcess(kit, *scene);
    seen.push_back(HueAndSaturation(kit.Pixel(kWidth / 2, kHeight / 2)));
    auto encoded = [](float c) { return static_cast<uint8_t>(std::lround(255 * std::pow(c, 1 / 2.2f))); };
    const float hue = HueAndSaturation({encoded(colour.x), encoded(colour.y), encoded(colour.z), 255}).first;
    EXPECT_NEAR(seen.back().first, hue, 5) << "the colour " << colour.x << "," << colour.y << "," << colour.z;
  }
  EXPECT_GE(seen[1].first - seen[0].first, 20) << "orange at " << seen[0].first << ", yellow at " << seen[1].first;
  EXPECT_GT(seen[2].second, 0.5f) << "the green stays green, not white";
}

// How much neighbouring pixels differ along a row: high for a sharp edge.
int Sharpness(const std::vector<uint8_t>& picture, int y) {
  int most = 0;
  for (int x = 1; x < kWidth; ++x) {
    // A pixel has four bytes, and only the first channel, red, is compared. The loop starts at x =
    // 1 because each pixel is compared with its left neighbour.
    int a = picture[(y * kWidth + x) * 4], b = picture[(y * kWidth + x - 1) * 4];
    most = std::max(most, std::abs(a - b));
  }
  return most;
}

TEST(SceneRender, DepthOfFieldBlursWhatIsOutOfFocus) {
  SceneKit kit(kWidth, kHeight);
  GroundAndBox world(kit);
  world.Render(kit);
  int y = kHeight / 2;
  int sharp = Sharpness(kit.ReadOutput(), y);
  // The switch is a float: 0.5 has to turn the effect on, as 1.0 does in the focus test.
  world.scene->dofEnabled.DefaultNode().SetValue(0.5f);
  // The camera stands 60 units from the origin, so a focus distance of 5 leaves both the ground
  // and the box well behind the focus.
  world.scene->dofFocusDistance.DefaultNode().SetValue(5.0f);
  world.scene->dofBlur.DefaultNode().SetValue(10.0f);
  world.Render(kit);  // the first frame stores the settings, the second uses them
  world.Render(kit);
  kit.SaveOutput("depth-of-field");
  int blurred = Sharpness(kit.ReadOutput(), y);
  // The strongest edge in the row must fall below half its former contrast.
  EXPECT_LT(blurred * 2, sharp);
}

// A mesh without normals must not read the normals of what was drawn before
// it: lit from above, it shows the same whatever came first.
TEST(SceneRender, MeshWithoutNormalsShadesTheSameAfterOneWithNormals) {
  // Builds a new kit and scene on each call, so the two runs differ only in whether a box is drawn
  // first. The pixel returned is the middle of the picture, where the camera's target on the
  // ground appears.
  auto centre = [](bool boxFirst) {
    SceneKit kit(kWidth, kHeight);
    auto* scene = kit.Make<SceneNode>();
    scene->camera.Connect(kit.Camera({0, 0, 0}, 60, {0.9f, 0, 0}));
    scene->skylightDirection.DefaultNode().SetValue({0.2f, 1, 0.1f});
    constexpr uint32_t kPositionsOnly = 1;
    // Twelve floats make four corners at height 0, and the two triangles share the diagonal from
    // corner 0 to corner 2. No normals are supplied.
    StaticMeshNode* bare =
        kit.MeshFrom({-30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30}, {0, 1, 2, 0, 2, 3}, kPositionsOnly);
    // Far to the side and out of view: only the state it leaves behind matters.
    if (boxFirst) scene->drawables.Connect(kit.Object(kit.Box({1, 1, 1}), kit.Solid({1, 1, 1, 1}), {500, 0, 0}));
    // Connected after the box, so that the box's vertex state comes before this mesh.
    scene->drawables.Connect(kit.Object(bare, kit.Solid({0.6f, 0.6f, 0.6f, 1}), {0, 0, 0}));
    GlobalUniforms globals{};
    // In the second frame the mesh also follows everything the first one drew, post-processing
    // included.
    for (int frame = 0; frame < 2; ++frame) {
      kit.Target().BindGBuffer(globals);
      openGLAPI->Clear(true, true, 0x000000);
      scene->SetTime(0);
      scene->Render(kit.Target(), globals);
      renderPipeline->PostProcess(kit.Target(), globals);
    }
    return kit.Pixel(kWidth / 2, kHeight / 2);
  };
  std::vector<uint8_t> alone = centre(false);
  std::vector<uint8_t> afterBox = centre(true);
  EXPECT_GT(Brightness(alone), 150) << "read as facing the sky, the ground is lit";
  // The channels may differ by 2 of 255, which leaves room for rounding but not for different
  // shading.
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(afterBox[channel], alone[channel], 2) << channel;
}

// Four boxes at view distances 10, 20, 40 and 80, each scaled to the same
// size on screen and in its own quarter of it: the one at the focus
// distance is the sharpest, whatever the near plane.
struct FocusCase {
  const char* name;
  float nearZ;
  float focus;
  int sharpest;  // index into kDistances
};

class DepthOfFieldFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(DepthOfFieldFocus, TheBoxAtTheFocusDistanceIsTheSharpest) {
  constexpr float kDistances[] = {10, 20, 40, 80};
  constexpr float kCameraDistance = 100;
  constexpr int kBoxWidth = 320, kBoxHeight = 180;
  const FocusCase& c = GetParam();
  SceneKit kit(kBoxWidth, kBoxHeight);
  auto* scene = kit.Make<SceneNode>();
  CameraNode* camera = kit.Camera({0, 0, 0}, kCameraDistance, {0, 0, 0});
  camera->nearZ.DefaultNode().SetValue(c.nearZ);
  scene->camera.Connect(camera);
  scene->ambientFactor.DefaultNode().SetValue(1.0f);
  std::vector<int> centres;
  for (int i = 0; i < 4; ++i) {
    float depth = kCameraDistance - kDistances[i];
    Vec2 size{kBoxWidth, kBoxHeight};
    float pixelsPerUnit = SceneKit::Project(*camera, {1, 0, depth}, size).x - kBoxWidth / 2.0f;
    int centre = kBoxWidth * (2 * i + 1) / 8;
    centres.push_back(centre);
    float x = (centre - kBoxWidth / 2.0f) / pixelsPerUnit;
    float half = 12.0f / pixelsPerUnit;  // 24 pixels across
    SolidMaterial* material = kit.Solid({0.9f, 0.9f, 0.9f, 1});
    SceneKit::SetParameter(material, "specular", 0);
    scene->drawables.Connect(kit.Object(kit.Box({half, half, half}), material, {x, 0, depth}));
  }
  scene->dofEnabled.DefaultNode().SetValue(1.0f);
  scene->dofFocusDistance.DefaultNode().SetValue(c.focus);
  scene->dofBlur.DefaultNode().SetValue(20.0f);
  RenderSettledWithPostProcess(kit, *scene);
  kit.SaveOutput(std::string("focus-") + c.name);
  std::vector<uint8_t> picture = kit.ReadOutput();
  std::vector<int> sharpness;
  for (int centre : centres) {
    int most = 0;
    for (int x = centre - kBoxWidth / 8 + 1; x < centre + kBoxWidth / 8; ++x) {
      int a = picture[(kBoxHeight / 2 * kBoxWidth + x) * 4], b = picture[(kBoxHeight / 2 * kBoxWidth + x - 1) * 4];
      most = std::max(most, std::abs(a - b));
    }
    sharpness.push_back(most);
  }
  int sharpest = static_cast<int>(std::max_element(sharpness.begin(), sharpness.end()) - sharpness.begin());
  EXPECT_EQ(sharpest, c.sharpest) << "edge contrast by box: " << sharpness[0] << " " << sharpness[1] << " "
                                  << sharpness[2] << " " << sharpness[3];
}

// The focus at 40 is tried with both near planes and must pick the same box. Stored depth shifts
// with the near plane, so a focus that compared it without converting back to view distance would
// fail one of the two.
INSTANTIATE_TEST_SUITE_P(Table, DepthOfFieldFocus,
                         ::testing::Values(FocusCase{"At20", 1.0f, 20, 1}, FocusCase{"At40", 1.0f, 40, 2},
                                           FocusCase{"At10NearPlaneATenth", 0.1f, 10, 0},
                                           FocusCase{"At40NearPlaneATenth", 0.1f, 40, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bright box near the camera, far out of focus, in front of a dark wall
// at the focus: the box's blur spreads over the sharp wall around it, as a
// lens shows it, rather than ending at the box's own outline.
TEST(SceneRender, ABlurredThingInFrontSpreadsOverTheSharpOneBehind) {
  constexpr int kSide = 160;
  constexpr float kCameraDistance = 100, kWallDistance = 80, kBoxDistance = 12;
  auto edge = [&](bool blurred) {
    SceneKit kit(kSide, kSide);
    auto* scene = kit.Make<SceneNode>();
    CameraNode* camera = kit.Camera({0, 0, 0}, kCameraDistance, {0, 0, 0});
    scene->camera.Connect(camera);
    scene->ambientFactor.DefaultNode().SetValue(1.0f);
    SolidMaterial* dark = kit.Solid({0.05f, 0.05f, 0.05f, 1});
    SolidMaterial* bright = kit.Solid({1, 1, 1, 1});
    for (SolidMaterial* material : {dark, bright}) SceneKit::SetParameter(material, "specular", 0);
    scene->drawables.Connect(kit.Object(kit.Box({60, 60, 1}), dark, {0, 0, kCameraDistance - kWallDistance - 1}));
    scene->drawables.Connect(kit.Object(kit.Box({1.0f, 1.0f, 1.0f}), bright, {0, 0, kCameraDistance - kBoxDistance}));
    scene->dofEnabled.DefaultNode().SetValue(blurred ? 1.0f : 0.0f);
    scene->dofFocusDistance.DefaultNode().SetValue(kWallDistance);
    scene->dofBlur.DefaultNode().SetValue(20.0f);
    RenderSettledWithPostProcess(kit, *scene);
    kit.SaveOutput(blurred ? "blur-in-front" : "sharp-in-front");
    std::vector<uint8_t> picture = kit.ReadOutput();
    int steepest = 0, litOutside = 0;
    const int row = kSide / 2;
    for (int x = 1; x < kSide; ++x) {
      const int a = picture[(row * kSide + x) * 4], b = picture[(row * kSide + x - 1) * 4];
      steepest = std::max(steepest, std::abs(a - b));
    }
    // How far the light reaches past the box's sharp outline, in pixels.
    for (int x = 0; x < kSide; ++x) litOutside += picture[(row * kSide + x) * 4] > 100;
    return std::pair{steepest, litOutside};
  };
  auto [sharpStep, sharpWidth] = edge(false);
  auto [blurredStep, blurredWidth] = edge(true);
  EXPECT_LT(blurredStep * 3, sharpStep) << "the outline's steepest step, sharp and blurred";
  EXPECT_GT(blurredWidth, sharpWidth + 8) << "pixels lit along the row, sharp and blurred";
}

TEST(SceneRender, DirectDrawAfterPostprocessIsNotBlurred) {
  SceneKit kit(kWidth, kHeight);
  GroundAndBox world(kit);
  world.Render(kit);
  auto* overlay = kit.Make<SceneNode>();
  auto* camera = kit.Camera({0, 0, 0}, 60, {0, 0, 0});
  overlay->camera.Connect(camera);
  overlay->ambientFactor.DefaultNode().SetValue(1.0f);
  overlay->drawables.Connect(kit.Object(kit.Box({4, 4, 1}), kit.Solid({0, 0, 1, 1}, 2.0f), {0, 0, 20}));
  // Set once the first picture is finished, and no post-processing follows: the overlay has to
  // reach the output by its own draw.
  world.globals.gDirectToScreen = 1.0f;
  openGLAPI->Clear(false, true, 0);
  overlay->Render(kit.Target(), world.globals);
  kit.SaveOutput("direct");
  // The overlay box is centred at z = 20 with a half depth of 1, so this is the middle of its
  // front face.
  Vec2 center = SceneKit::Project(*camera, {0, 0, 21}, {kWidth, kHeight});
  auto inside = kit.Pixel(static_cast<int>(center.x), static_cast<int>(center.y));
  // Cuts alpha off, so that the comparison covers colour alone.
  inside.resize(3);
  EXPECT_EQ(inside, (std::vector<uint8_t>{0, 0, 255})) << "drawn straight, neither tone-mapped nor blurred";
  EXPECT_EQ(world.globals.gPPDofEnabled, 0.0f) << "a direct draw leaves the depth-of-field settings";
}

TEST(SceneRender, MaterialsAnswerWithTheirStagePass) {
  SceneKit kit(kWidth, kHeight);
  SolidMaterial* solid = kit.Solid({1, 1, 1, 1});
  Material& material = solid->GetMaterial();
  EXPECT_EQ(material.GetPass(RenderStage::Shadow), &renderPipeline->GetShadowPass());
  EXPECT_EQ(material.GetPass(RenderStage::Solid), &solid->GetPass());
  EXPECT_EQ(material.GetPass(static_cast<RenderStage>(2)), nullptr);
  EXPECT_EQ(material.GetPass(static_cast<RenderStage>(-1)), nullptr);
  std::vector<std::string> names;
  for (Slot* slot : solid->GetInputSlots()) names.push_back(*slot->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"baseColor", "baseTexture", "textureScale", "emissive", "specular"}));
}

// An edit of the library's solid stub that takes parameters away leaves the
// material offering the new parameters alone: the old slots leave its lists
// as they go, whenever the material hears of the change.
TEST(SolidMaterial, OffersOnlyTheStubsParametersAfterEditsTakeThemAway) {
  SceneKit kit(32, 32);
  SolidMaterial* material = kit.Solid({1, 0, 0, 1});
  const std::string name = "material/solid/solidPass-fragment";
  // Kept so that the last edit can put it back. That checks that removed parameters return, and it
  // leaves the shared library as later tests expect it.
  const std::string original = stubLibrary->GetStub(name)->source.GetValue();
  // Asks the material for its slots anew each time, since an edit may remove those listed before.
  auto offered = [&] {
    std::vector<std::string> names;
    for (Slot* slot : material->GetInputSlots()) names.push_back(*slot->GetName());
    return names;
  };
  std::string withoutSpecular = original;
  // If the stub no longer had this exact line, find would return npos and erase would throw, so
  // the edit cannot silently do nothing.
  withoutSpecular.erase(withoutSpecular.find(":param float specular\n"), std::string(":param float specular\n").size());
  const std::vector<std::string> texts = {
      withoutSpecular, ":name \"bare\"\n:output vec4 GBufferTargetA\nSHADER { GBufferTargetA = vec4(1.0); }\n",
      original};
  // Matches texts by index: one parameter gone, then all of them, then all back in their first
  // order.
  const std::vector<std::vector<std::string>> expected = {
      {"baseColor", "baseTexture", "textureScale", "emissive"},
      {},
      {"baseColor", "baseTexture", "textureScale", "emissive", "specular"}};
  for (size_t i = 0; i < texts.size(); ++i) {
    stubLibrary->AddStub(name, texts[i]);
    // The passes built from the stub are rebuilt before the slots are read again.
    stubLibrary->RebuildPassesOf(name);
    EXPECT_EQ(offered(), expected[i]) << "edit " << i;
  }
}

TEST(RenderPipeline, BlurChainSizes) {
  struct Case {
    float width;
    int steps;
  };
  // The counts fit halving until the width is at most 256: 1920 goes to 960, 480 and 240, so 3
  // steps, while 257 needs one. Zero and negative widths need none. 1e30 would take 92 halvings,
  // so the 16 shows an upper limit.
  for (Case c : {Case{1920, 3}, Case{1280, 3}, Case{256, 0}, Case{257, 1}, Case{0, 0}, Case{-5, 0}, Case{1e30f, 16}}) {
    EXPECT_EQ(RenderPipeline::DownsampleSteps(c.width), c.steps) << c.width;
  }
}

TEST(CameraNode, DefaultMatricesForAFullHdTarget) {
  CameraNode camera;
  GlobalUniforms globals{};
  globals.gRenderTargetSize = {1920, 1080};
  camera.Setup(globals);
  // 1.7320508 is the cotangent of 30 degrees, so the vertical field of view is 60. The horizontal
  // factor is that times 1080 / 1920, or 0.9742786. The depth terms fit a near plane of 1 and a
  // far plane of 1000: -(1000 + 1) / (1000 - 1) and -2 * 1000 / (1000 - 1).
  EXPECT_NEAR(globals.gProjection[5], 1.7320508f, 1e-5f);
  EXPECT_NEAR(globals.gProjection[0], 0.9742786f, 1e-5f);
  EXPECT_NEAR(globals.gProjection[10], -1001.0f / 999.0f, 1e-5f);
  EXPECT_NEAR(globals.gProjection[11], -2000.0f / 999.0f, 1e-4f);
  EXPECT_EQ(globals.gProjection[14], -1);
  // Indices 3, 7 and 11 hold the translation, so the default camera is 50 units back from its
  // target.
  EXPECT_EQ(globals.gCamera[11], -50);
  camera.target.DefaultNode().SetValue({10, 0, 0});
  camera.Setup(globals);
  EXPECT_EQ(globals.gCamera[3], -10);
  camera.shake.DefaultNode().SetValue(1);
  camera.Setup(globals);
  // The angles are in radians and come to about 0.130, 0.170 and 0.188.
  float ax = (1 + 0 + sinf(0.3f)) * 0.1f, ay = (0 + 1 + cosf(0.8f)) * 0.1f, az = (0 + 1 + cosf(0.5f)) * 0.1f;
  // The rightmost matrix acts first: the target moves to the origin, the world is pushed 50 units
  // away, and the shake turns it last. The shake therefore swings the view about the eye, not
  // about the target.
  Matrix expected = AxisRotation(ax, {1, 0, 0}) * AxisRotation(ay, {0, 1, 0}) * AxisRotation(az, {0, 0, 1}) *
                    Translation({0, 0, -50}) * Translation({-10, 0, 0});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(globals.gCamera[i], expected[i], 1e-5f) << i;
}

// Two drawables a level, each listing both of the next level's: 2^24 paths
// from 48 nodes. The frame ends, what the count allows is drawn (the box at
// the top), and the node where it ran out is named once, not every frame.
TEST(Drawable, ALatticeOfManyPathsDrawsAFiniteFrameAndSaysWhereItStopped) {
  SceneKit kit(kWidth, kHeight);
  GroundAndBox world(kit);
  constexpr int kLevels = 24;
  std::vector<Drawable*> level = {world.box, kit.Make<Drawable>()};
  world.scene->drawables.Connect(level[1]);
  for (int k = 1; k < kLevels; ++k) {
    std::vector<Drawable*> next = {kit.Make<Drawable>(), kit.Make<Drawable>()};
    for (Drawable* parent : level) {
      for (Drawable* child : next) parent->children.Connect(child);
    }
    level = next;
  }
  LogCapture log;
  world.Render(kit);
  const std::vector<std::string> first = log.Errors();
  world.Render(kit);
  EXPECT_EQ(log.Errors(), first) << "said once";
  ASSERT_FALSE(first.empty());
  for (const std::string& error : first) {
    EXPECT_NE(error.find("drawn at most 65536 times a frame"), std::string::npos) << error;
  }
  Vec2 top = SceneKit::Project(*world.camera, {0, 10, 0}, {kWidth, kHeight});
  auto boxPixel = kit.Pixel(static_cast<int>(top.x), static_cast<int>(top.y));
  EXPECT_GT(boxPixel[0], boxPixel[1] * 2) << "the box is drawn";
}

TEST(Drawable, InstanceCounts) {
  struct Case {
    float instances;
    uint32_t count;
  };
  // Fractions are cut off, so 2.9 gives 2. Negative, NaN and huge values need handling before the
  // cast, because converting a float outside the range of uint32_t is undefined in C++. The upper
  // limit is 1048576, or 2 to the power of 20.
  for (Case c : {Case{2.9f, 2}, Case{0, 0}, Case{-3, 0}, Case{NAN, 0}, Case{1e12f, 1048576}}) {
    EXPECT_EQ(Drawable::InstanceCount(c.instances), c.count) << c.instances;
  }
}

}  // namespace
