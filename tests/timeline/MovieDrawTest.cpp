/*
 * Draws movies through the real render pipeline into an offscreen target and judges the pixels
 * read back. A builder makes scenes and clips in a kit, which owns the nodes, and connects each
 * clip to its movie at once; a test then draws the movie at chosen beats. Draws share the target,
 * so its buffers and ping-pong index carry over from one to the next. Several tests rely on this
 * by drawing two beats in a row or by comparing the index before and after a draw.
 */
#include <gtest/gtest.h>

#include "render/RenderTarget.h"
#include "scene/CameraNode.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/MeshNode.h"
#include "scene/SceneNode.h"
#include "scene/SolidMaterial.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneKit.h"
#include "timeline/FloatSplineNode.h"
#include "timeline/FloatsToVec3Node.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace scene;
using namespace timeline;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

// Builds movies of simple scenes in a kit.
struct MovieBuilder {
  explicit MovieBuilder(SceneKit& kit) : kit(kit), movie(kit.Make<MovieNode>()) {}

  // A scene of one box in front of the camera, lit by ambient light only.
  SceneNode* BoxScene(Vec4 color, Vec3 halfSize, Drawable** box = nullptr) {
    auto* scene = kit.Make<SceneNode>();
    // The first call makes the camera and later box scenes share it, so a point projected through
    // it fits each of them.
    scene->camera.Connect(camera ? camera : (camera = kit.Camera({0, 0, 0}, 60, {0, 0, 0})));
    scene->ambientFactor.DefaultNode().SetValue(1.0f);
    SolidMaterial* material = kit.Solid(color);
    // A highlight would add light to the channels that the tests expect to stay dark.
    SceneKit::SetParameter(material, "specular", 0);
    Drawable* drawable = kit.Object(kit.Box(halfSize), material, {0, 0, 0});
    scene->drawables.Connect(drawable);
    // Hands the drawable out so that a test can animate it after the scene is built.
    if (box) *box = drawable;
    return scene;
  }

  // A scene whose only object shows the secondary buffer on the whole screen.
  SceneNode* SecondaryScene() {
    auto* vertex = kit.Make<StubNode>();
    // The position is used as clip coordinates without any camera or object transform, so the box
    // of half size 1 built below spans -1 to 1 and covers the screen.
    vertex->source.DefaultNode().SetValue(
        ":name \"screen\"\n:input vec3 aPosition\nSHADER { gl_Position = vec4(aPosition.xy, 0.5, 1.0); }\n");
    auto* fragment = kit.Make<StubNode>();
    // Multiplying the pixel position by the reciprocal size gives coordinates from 0 to 1: on a
    // target 160 wide, the pixel centre at 80.5 reads at about 0.503.
    fragment->source.DefaultNode().SetValue(
        ":name \"secondary\"\n:output vec4 GBufferTargetA\n:global sampler2D gSecondaryTexture\n"
        ":global vec2 gRenderTargetSizeRecip\n"
        "SHADER { GBufferTargetA = vec4(texture(gSecondaryTexture, gl_FragCoord.xy * gRenderTargetSizeRecip).rgb, 1); "
        "}\n");
    auto* pass = kit.Make<Pass>();
    pass->vertexShader.Connect(vertex);
    pass->fragmentShader.Connect(fragment);
    pass->faceMode.DefaultNode().SetValue(0.5f);
    pass->blending.DefaultNode().SetValue(1);
    auto* material = kit.Make<Material>();
    material->solidPass.Connect(pass);
    auto* scene = kit.Make<SceneNode>();
    scene->camera.Connect(kit.Camera({0, 0, 0}, 60, {0, 0, 0}));
    scene->drawables.Connect(kit.Object(kit.Box({1, 1, 1}), material, {0, 0, 0}));
    return scene;
  }

  // Clears colour and depth unless told otherwise.
  ClipNode* Clip(SceneNode* scene, float start, float length, float track) {
    auto* clip = kit.Make<ClipNode>();
    // On a higher track this wipes what the lower tracks drew, so a caller that wants to keep
    // their picture sets clearColorBuffer back to 0 on the returned clip.
    clip->clearColorBuffer.DefaultNode().SetValue(1);
    clip->clearDepthBuffer.DefaultNode().SetValue(1);
    clip->scene.Connect(scene);
    clip->startTime.DefaultNode().SetValue(start);
    clip->clipLength.DefaultNode().SetValue(length);
    clip->track.DefaultNode().SetValue(track);
    movie->clips.Connect(clip);
    return clip;
  }

  SceneKit& kit;
  MovieNode* movie;
  // Null until the first BoxScene call.
  CameraNode* camera = nullptr;
};

class MovieDraw : public ::testing::Test {
 protected:
  MovieDraw() : kit_(kWidth, kHeight), build_(kit_), movie_(build_.movie) {}

  SceneNode* BoxScene(Vec4 color, Vec3 halfSize, Drawable** box = nullptr) {
    return build_.BoxScene(color, halfSize, box);
  }
  SceneNode* SecondaryScene() { return build_.SecondaryScene(); }
  ClipNode* Clip(SceneNode* scene, float start, float length, float track) {
    return build_.Clip(scene, start, length, track);
  }
  std::vector<uint8_t> Center() { return kit_.Pixel(kWidth / 2, kHeight / 2); }

  // Declared before the builder, whose constructor already makes the movie in this kit; members
  // are initialised in the order of their declaration.
  SceneKit kit_;
  MovieBuilder build_;
  MovieNode* movie_;
};

TEST_F(MovieDraw, TracksDrawInOrderWithOnePostProcess) {
  // The clip on track 3 is connected first, so drawing in connection order would leave blue on
  // top.
  Clip(BoxScene({1, 0, 0, 1}, {10, 10, 1}), 0, 8, 3);
  Clip(BoxScene({0, 0, 1, 1}, {10, 10, 1}), 0, 8, 0);
  // Read before the draw, because what counts is whether the index changes and not its value.
  int32_t pingPong = kit_.Target().pingPongIndex;
  LogCapture log;
  movie_->Draw(kit_.Target(), 1);
  kit_.SaveOutput("tracks");
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  auto center = Center();
  EXPECT_GT(center[0], 200) << "track 3 draws after track 0";
  EXPECT_LT(center[2], 40);
  EXPECT_NE(kit_.Target().pingPongIndex, pingPong) << "one post-processing: an odd number of ping-pong swaps";
  EXPECT_EQ(movie_->GetGlobals().gDirectToScreen, 0.0f);
}

TEST_F(MovieDraw, AfterPostprocessClipDrawsOnTopUnprocessed) {
  Clip(BoxScene({0.5f, 0.5f, 0.5f, 1}, {30, 30, 1}), 0, 8, 0);
  ClipNode* overlay = Clip(BoxScene({0, 0, 1, 1}, {2, 2, 1}), 0, 8, 2);
  overlay->afterPostprocess.DefaultNode().SetValue(1);
  // The overlay must not clear the colour, or the grey picture around it would be gone.
  overlay->clearColorBuffer.DefaultNode().SetValue(0);
  movie_->Draw(kit_.Target(), 1);
  kit_.SaveOutput("overlay");
  auto center = Center();
  center.resize(3);
  // An exact match is possible because this clip is drawn after post-processing, which could shift
  // the channels of the colour.
  EXPECT_EQ(center, (std::vector<uint8_t>{0, 0, 255}));
  // A quarter of the way across, at pixel (40, 45), lies beside the small overlay but still on the
  // large grey box.
  auto corner = kit_.Pixel(kWidth / 4, kHeight / 2);
  EXPECT_EQ(corner[0], corner[2]) << "the processed grey stays around the overlay";
  EXPECT_GT(corner[0], 60);
  EXPECT_EQ(movie_->GetGlobals().gDirectToScreen, 1.0f);
}

TEST_F(MovieDraw, TwoAfterPostprocessClipsProcessTwice) {
  // Each processing swaps an odd number of times, as the first test shows, so two of them in a
  // frame bring the index back to where it was.
  for (float track : {1, 2}) {
    ClipNode* clip = Clip(BoxScene({0, 1, 0, 1}, {2, 2, 1}), 0, 8, track);
    clip->afterPostprocess.DefaultNode().SetValue(1);
    clip->clearColorBuffer.DefaultNode().SetValue(0);
  }
  int32_t pingPong = kit_.Target().pingPongIndex;
  movie_->Draw(kit_.Target(), 1);
  EXPECT_EQ(kit_.Target().pingPongIndex, pingPong) << "two post-processings: an even number of swaps";
}

TEST_F(MovieDraw, CopyToSecondaryShowsThePreviousPicture) {
  Clip(BoxScene({1, 0, 0, 1}, {30, 30, 1}), 0, 4, 0);
  Clip(SecondaryScene(), 4, 4, 0)->copyToSecondaryBuffer.DefaultNode().SetValue(1);
  movie_->Draw(kit_.Target(), 1);
  auto before = Center();
  // Beat 5 lies in the second clip, which copies what the draw at beat 1 left. The copy has to
  // come before that clip's own clear, or the centre would show black instead of red.
  movie_->Draw(kit_.Target(), 5);
  kit_.SaveOutput("secondary");
  auto after = Center();
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(after[channel], before[channel], 4) << channel;
  EXPECT_GT(before[0], 200);
}

// Copies whose outcome depends on what the frame, or the frame before it,
// left bound: each must show this frame's G-buffer at the moment of copying.
struct CopyCase {
  const char* name;
  int width;
  std::vector<float> frames;  // beats drawn in order; the last is looked at
  int expectedChannel;        // 0 red, 1 green, 2 blue: the colour the centre shows
};

class CopyOrder : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyOrder, TheSecondaryHoldsTheGBufferOfTheCopy) {
  const CopyCase& c = GetParam();
  // Keeps the 16:9 shape: a width of 320 gives a height of 180, and 160 gives 90.
  SceneKit kit(c.width, c.width * 9 / 16);
  MovieBuilder build(kit);
  // Beats 0-4: a blue picture only. Beats 4-8: red on track 0, a green square
  // on track 1 that copies, and on track 2 a second copy shown on the screen.
  build.Clip(build.BoxScene({0, 0, 1, 1}, {30, 30, 1}), 0, 4, 0);
  build.Clip(build.BoxScene({1, 0, 0, 1}, {30, 30, 1}), 4, 4, 0);
  ClipNode* green = build.Clip(build.BoxScene({0, 1, 0, 1}, {8, 8, 1}), 4, 4, 1);
  green->clearColorBuffer.DefaultNode().SetValue(0);
  green->copyToSecondaryBuffer.DefaultNode().SetValue(1);
  // At beat 5 the first copy takes the red picture, then the green square is drawn over it, and
  // this second copy takes both. The centre therefore shows green. Red would mean that the second
  // copy did not happen, and blue that a picture from the frame before was shown.
  build.Clip(build.SecondaryScene(), 4, 4, 2)->copyToSecondaryBuffer.DefaultNode().SetValue(1);
  // The frames share one target, so each starts with the buffers that the one before it left.
  for (float beat : c.frames) build.movie->Draw(kit.Target(), beat);
  kit.SaveOutput(std::string("copy-") + c.name);
  std::vector<uint8_t> centre = kit.Pixel(kit.width / 2, kit.height / 2);
  for (int channel = 0; channel < 3; ++channel) {
    if (channel == c.expectedChannel) {
      // The limits of 150 and 100 leave room for post-processing to change the colours without
      // letting one channel pass for another.
      EXPECT_GT(centre[channel], 150) << channel;
    } else {
      EXPECT_LT(centre[channel], 100) << channel;
    }
  }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CopyOrder,
                         ::testing::Values(
                             // The second copy once blitted the G-buffer onto itself.
                             CopyCase{"TwoCopiesInOneFrame", 320, {5}, 1},
                             // Without a downsampling blit the copy once read the
                             // previous frame's final picture.
                             CopyCase{"CopyAtASmallWidthAfterAnotherPicture", 160, {1, 5}, 1},
                             CopyCase{"CopyAtALargeWidthAfterAnotherPicture", 320, {1, 5}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieDraw, SplineMovesTheBoxWithTheClipTime) {
  Drawable* box = nullptr;
  SceneNode* scene = BoxScene({1, 1, 1, 1}, {3, 3, 3}, &box);
  auto* spline = kit_.Make<FloatSplineNode>();
  int32_t first = spline->AddKey(SplineComponentType::Base, 0, -15);
  spline->SetLinear(SplineComponentType::Base, first, true);
  spline->AddKey(SplineComponentType::Base, 4, 15);
  auto* position = kit_.Make<FloatsToVec3Node>();
  position->x.Connect(spline);
  box->move.Connect(position);
  Clip(scene, 10, 8, 0);
  // z = 3 is a face of the box of half size 3, so the points lie on its surface at either end of
  // the path and not at its centre.
  Vec2 left = SceneKit::Project(*build_.camera, {-15, 0, 3}, {kWidth, kHeight});
  Vec2 right = SceneKit::Project(*build_.camera, {15, 0, 3}, {kWidth, kHeight});
  auto brightness = [&](Vec2 p) { return kit_.Pixel(static_cast<int>(p.x), static_cast<int>(p.y))[0]; };
  // The clip starts at beat 10, so this is clip time 0 with the box at x = -15; beat 14 is clip
  // time 4, with the box at 15.
  movie_->Draw(kit_.Target(), 10);
  // Read now, because the next draw replaces the picture.
  int leftAtStart = brightness(left), rightAtStart = brightness(right);
  movie_->Draw(kit_.Target(), 14);
  kit_.SaveOutput("spline");
  EXPECT_GT(leftAtStart, 150);
  EXPECT_LT(rightAtStart, 30);
  EXPECT_LT(brightness(left), 30);
  EXPECT_GT(brightness(right), 150);
}

TEST_F(MovieDraw, NoActiveClipClearsToBlack) {
  Clip(BoxScene({1, 1, 1, 1}, {30, 30, 1}), 4, 4, 0);
  movie_->Draw(kit_.Target(), 4);
  EXPECT_GT(Center()[0], 100);
  // The draw before left a bright picture, so black here shows that a frame without a clip is
  // still cleared.
  movie_->Draw(kit_.Target(), 8);
  EXPECT_EQ(Center(), (std::vector<uint8_t>{0, 0, 0, 255})) << "the end of a clip is outside it";
}

}  // namespace
