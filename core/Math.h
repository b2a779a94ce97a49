#pragma once

namespace core {

// Single-precision vectors and matrices shared by every layer. A Matrix
// stores element (row r, column c) at index 4r + c and acts on column
// vectors; in A * B, B applies first.

struct Vec2 {
  float x, y;
};

struct Vec3 {
  float x, y, z;
};

struct Vec4 {
  float x, y, z, w;
};

// Exact float comparison: a NaN component is never equal, 0 equals -0.
inline bool operator==(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator==(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline Vec2 operator/(const Vec2& a, const Vec2& b) { return {a.x / b.x, a.y / b.y}; }
inline Vec3 operator-(const Vec3& v) { return {-v.x, -v.y, -v.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
// The zero vector yields NaN components.
Vec3 Normalize(const Vec3& v);

// Rotation as (w, x, y, z).
struct Quaternion {
  float w, x, y, z;
};

struct Matrix {
  float m[16];

  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  float At(int row, int column) const { return m[4 * row + column]; }
};

Matrix operator*(const Matrix& a, const Matrix& b);
Vec4 operator*(const Matrix& a, const Vec4& v);

Matrix Identity();
Matrix Translation(const Vec3& t);
Matrix Scale(const Vec3& s);
// The axis is expected to be of unit length.
Matrix AxisRotation(float angle, const Vec3& axis);
// The rotation Rz(z) * Ry(y) * Rx(x).
Quaternion EulerToQuaternion(float x, float y, float z);
Matrix QuaternionToMatrix(const Quaternion& q);
Matrix Perspective(float fovY, float nearZ, float farZ, float aspect);
Matrix Ortho(float left, float bottom, float right, float top, float nearZ, float farZ);
// A view that looks along +z with y pointing down, shifted by -eye.
Matrix LookAt(const Vec3& eye, const Vec3& target, const Vec3& up);

}  // namespace core
