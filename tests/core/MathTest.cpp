/*
 * Pins down the conventions of the math code with small worked values: matrices are stored row by
 * row and multiply column vectors from the left. Results that involve trigonometry are compared
 * within a tolerance, the others mostly exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Math.h"

using namespace core;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTolerance = 1e-5f;

// The w of 1 makes the translation count; a direction would need 0.
Vec4 Apply(const Matrix& m, Vec3 p) { return m * Vec4{p.x, p.y, p.z, 1}; }

TEST(Math, TranslationStoresItsOffsetInTheLastColumn) {
  Matrix t = Translation({1, 2, 3});
  EXPECT_EQ(t[3], 1);
  EXPECT_EQ(t[7], 2);
  EXPECT_EQ(t[11], 3);
  Vec4 p = Apply(t, {0, 0, 0});
  EXPECT_EQ(p, (Vec4{1, 2, 3, 1}));
}

// Scaling first takes x from 1 to 2 and the move makes it 3. The other order would give (1 + 1) *
// 2 = 4.
TEST(Math, ProductAppliesTheRightFactorFirst) {
  Matrix m = Translation({1, 0, 0}) * Scale({2, 2, 2});
  EXPECT_EQ(Apply(m, {1, 0, 0}), (Vec4{3, 0, 0, 1}));
}

TEST(Math, AxisRotationTurnsCounterClockwise) {
  Vec4 p = Apply(AxisRotation(kPi / 2, {0, 0, 1}), {1, 0, 0});
  EXPECT_NEAR(p.x, 0, kTolerance);
  EXPECT_NEAR(p.y, 1, kTolerance);
}

TEST(Math, EulerAnglesRotateAboutXThenYThenZ) {
  Quaternion identity = EulerToQuaternion(0, 0, 0);
  EXPECT_EQ(identity.w, 1);
  Matrix m = QuaternionToMatrix(identity);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], Identity()[i]);
  Matrix euler = QuaternionToMatrix(EulerToQuaternion(0.3f, 0.5f, 0.7f));
  // The rightmost factor acts first, so this product turns about x, then y, then z.
  Matrix axes = AxisRotation(0.7f, {0, 0, 1}) * AxisRotation(0.5f, {0, 1, 0}) * AxisRotation(0.3f, {1, 0, 0});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(euler[i], axes[i], kTolerance) << i;
}

// The angle is the full vertical one: p[5] is 1 / tan(30 degrees), and p[0] is that divided by the
// aspect. The depth terms are -(1000 + 1) / 999 and -2 * 1000 / 999.
TEST(Math, PerspectiveOfTheDefaultCamera) {
  Matrix p = Perspective(kPi / 3, 1, 1000, 16.0f / 9.0f);
  EXPECT_NEAR(p[5], 1.7320508f, kTolerance);
  EXPECT_NEAR(p[0], 0.9742786f, kTolerance);
  EXPECT_NEAR(p[10], -1.002002f, kTolerance);
  EXPECT_NEAR(p[11], -2.002002f, kTolerance);
  EXPECT_EQ(p[14], -1);
  EXPECT_EQ(p[15], 0);
}

// The scales are 2 / 60 for x and -2 / 100 for z. The box is centred on the origin, so the offsets
// are zero.
TEST(Math, OrthoOfTheDefaultShadowBox) {
  Matrix o = Ortho(-30, -30, 30, 30, -50, 50);
  EXPECT_FLOAT_EQ(o[0], 1.0f / 30);
  EXPECT_FLOAT_EQ(o[10], -0.02f);
  EXPECT_EQ(o[3], 0);
  EXPECT_EQ(o[7], 0);
  EXPECT_EQ(o[11], 0);
  EXPECT_EQ(o[15], 1);
}

// The eye is at z = -1 and looks towards the origin, so the view direction is plus z. World up
// comes out as minus y.
TEST(Math, LookAtLooksAlongPlusZWithYDown) {
  Matrix view = LookAt({0, 0, -1}, {0, 0, 0}, {0, 1, 0});
  EXPECT_NEAR(view[8], 0, kTolerance);
  EXPECT_NEAR(view[10], 1, kTolerance) << "row 2 is the viewing direction";
  Vec4 up = view * Vec4{0, 1, 0, 0};
  EXPECT_NEAR(up.y, -1, kTolerance);
}

// Here the view direction equals the up vector, so their cross product is zero, and normalizing
// that would fill the matrix with NaN.
TEST(Math, LookAtWithUpAlongTheViewFallsBackToAFiniteMatrix) {
  Matrix view = LookAt({0, -1, 0}, {0, 0, 0}, {0, 1, 0});
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(view[i])) << i;
}

// Comparison follows the float rules: NaN differs from itself and minus zero equals zero.
// Normalize does not guard against a zero vector and gives NaN, so callers must expect that.
TEST(Math, VectorsCompareExactly) {
  EXPECT_FALSE((Vec2{NAN, 0} == Vec2{NAN, 0}));
  EXPECT_TRUE((Vec3{0, -0.0f, 0} == Vec3{0, 0, 0}));
  Vec3 n = Normalize({0, 0, 0});
  EXPECT_TRUE(std::isnan(n.x));
  EXPECT_EQ((Vec2{1, 4} / Vec2{2, 8}), (Vec2{0.5f, 0.5f}));
}

}  // namespace
