#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace docbuilder {

struct V2 {
  float x, y;
};
struct V3 {
  float x, y, z;
};
struct V4 {
  float x, y, z, w;
};

// Vertices with position, texture coordinate, normal and tangent (mask 15),
// front faces clockwise seen from outside, as the engine's passes expect.
struct MeshData {
  static constexpr uint32_t kMask = 15;
  static constexpr int kFloatsPerVertex = 11;
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / kFloatsPerVertex); }
};

MeshData Box(V3 halfSize);
MeshData Sphere(float radius, int slices, int stacks);
MeshData Torus(float majorRadius, float minorRadius, int segments, int sides);
// A grid over x and z, lifted by height(x, z).
MeshData Terrain(float halfSize, int cells, const std::function<float(float, float)>& height);
// A unit square from (0, 0) to (1, 1) in the xy plane, facing +z.
MeshData Quad();

// Pixels as RGBA floats, first row at texture coordinate v = 0.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;
  float* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// One of the four formats the documents name, bytes in blue, green, red,
// alpha order.
struct TextureData {
  int width = 0;
  int height = 0;
  std::string format;  // "RGBA8", "RGBA16", "RGBA16F" or "RGBA32F"
  std::vector<uint8_t> bytes;
};

TextureData Encode(const Image& image, const std::string& format);
Image NoiseImage(int size, int octaves, float scale, V3 dark, V3 light, uint32_t seed);
Image CheckerImage(int size, int squares, V3 a, V3 b);
Image GradientImage(int width, int height, V3 bottom, V3 top);
Image GridGlowImage(int size, int lines, V3 color, float intensity);
// White text on transparent black, with a soft glow, in a 5 x 7 pixel font.
Image TextImage(const std::string& text, int scale, int padding);
uint16_t ToHalf(float value);

}  // namespace docbuilder
