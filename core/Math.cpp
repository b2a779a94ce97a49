/*
 * Computes the vector, quaternion and 4x4 matrix values behind a scene's transforms and camera
 * views. Each function builds its result from its arguments alone and returns it by value, so no
 * state or call order is involved. Angles are in radians. Translations sit in the last column, so
 * they move a Vec4 in proportion to its w and leave one with w = 0 in place.
 */
#include "core/Math.h"

#include <cmath>

namespace core {

namespace {
// Below this length the up vector is taken as parallel to the view direction.
constexpr double kParallelUpLength = 0.001;
}  // namespace

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vec3& v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

Vec3 Normalize(const Vec3& v) {
  float length = Length(v);
  return {v.x / length, v.y / length, v.z / length};
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix result{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[4 * r + k] * b.m[4 * k + c];
      result.m[4 * r + c] = sum;
    }
  }
  return result;
}

Vec4 operator*(const Matrix& a, const Vec4& v) {
  float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int r = 0; r < 4; ++r) {
    out[r] = a.m[4 * r] * in[0] + a.m[4 * r + 1] * in[1] + a.m[4 * r + 2] * in[2] + a.m[4 * r + 3] * in[3];
  }
  return {out[0], out[1], out[2], out[3]};
}

Matrix Identity() {
  Matrix result{};
  result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1;
  return result;
}

Matrix Translation(const Vec3& t) {
  Matrix result = Identity();
  result.m[3] = t.x;
  result.m[7] = t.y;
  result.m[11] = t.z;
  return result;
}

Matrix Scale(const Vec3& s) {
  Matrix result{};
  result.m[0] = s.x;
  result.m[5] = s.y;
  result.m[10] = s.z;
  result.m[15] = 1;
  return result;
}

// Positive angles turn x towards y about +z: a quarter turn about (0, 0, 1) takes (1, 0, 0) to (0,
// 1, 0).
Matrix AxisRotation(float angle, const Vec3& axis) {
  float s = sinf(angle), c = cosf(angle), t = 1 - c;
  float x = axis.x, y = axis.y, z = axis.z;
  return Matrix{{x * x * t + c, y * x * t - z * s, z * x * t + y * s, 0,  //
                 x * y * t + z * s, y * y * t + c, z * y * t - x * s, 0,  //
                 x * z * t - y * s, y * z * t + x * s, z * z * t + c, 0,  //
                 0, 0, 0, 1}};
}

Quaternion EulerToQuaternion(float x, float y, float z) {
  float sx = sinf(x / 2), cx = cosf(x / 2);
  float sy = sinf(y / 2), cy = cosf(y / 2);
  float sz = sinf(z / 2), cz = cosf(z / 2);
  return {cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
          cx * cy * sz - sx * sy * cz};
}

// A quaternion that is not of unit length also scales, by its squared length: (2, 0, 0, 0) gives 4
// on the first three diagonal entries.
Matrix QuaternionToMatrix(const Quaternion& q) {
  float w = q.w, x = q.x, y = q.y, z = q.z;
  return Matrix{{w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y), 0,  //
                 2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x), 0,  //
                 2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z, 0,  //
                 0, 0, 0, 1}};
}

Matrix Perspective(float fovY, float nearZ, float farZ, float aspect) {
  float f = 1 / tanf(fovY / 2);
  Matrix result{};
  result.m[0] = f / aspect;
  result.m[5] = f;
  // With near 1 and far 3 these two are -2 and -3: z = -1 gives -1 with w = 1, z = -3 gives 3 with
  // w = 3, so depth runs from -1 to 1 after the divide.
  result.m[10] = (farZ + nearZ) / (nearZ - farZ);
  result.m[11] = 2 * farZ * nearZ / (nearZ - farZ);
  result.m[14] = -1;
  return result;
}

Matrix Ortho(float left, float bottom, float right, float top, float nearZ, float farZ) {
  Matrix result{};
  result.m[0] = 2 / (right - left);
  // Left 0 and right 800 give scale 0.0025 and offset -1, so 0 lands on -1 and 800 on 1.
  result.m[3] = -(right + left) / (right - left);
  result.m[5] = 2 / (top - bottom);
  result.m[7] = -(top + bottom) / (top - bottom);
  result.m[10] = -2 / (farZ - nearZ);
  result.m[11] = -(farZ + nearZ) / (farZ - nearZ);
  result.m[15] = 1;
  return result;
}

Matrix LookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
  // Needs eye and target to differ; otherwise the NaN from here passes the length test below and
  // fills the rotation.
  Vec3 d = Normalize(target - eye);
  Vec3 z = -d;
  Vec3 u = Normalize(up);
  Vec3 s = Cross(u, z);
  if (static_cast<double>(Length(s)) < kParallelUpLength) {
    // Cycling the components gives another direction to cross with: (0, 1, 0) becomes (1, 0, 0).
    u = Normalize(Vec3{up.y, up.z, up.x});
    s = Cross(u, z);
  }
  // The cross product of two unit vectors is as long as the sine of their angle, so a tilted up
  // needs this rescaling.
  float length = Length(s);
  s = {s.x / length, s.y / length, s.z / length};
  // Already of unit length, since s and z are perpendicular unit vectors.
  Vec3 row1 = Cross(s, z);
  Matrix rotation{{s.x, s.y, s.z, 0,           //
                   row1.x, row1.y, row1.z, 0,  //
                   d.x, d.y, d.z, 0,           //
                   0, 0, 0, 1}};
  return Translation(-eye) * rotation;
}

}  // namespace core
