/*
 * Generates the meshes and images that documents embed. Each mesh builder appends interleaved
 * vertices and triangle indices, then passes the mesh through Clockwise, so it need not care about
 * the winding it produces. The image functions paint float RGBA pixels, and Encode turns those
 * into the bytes of a named format. Nothing here keeps state or draws on a random source: noise
 * comes from hashing coordinates with a seed, so equal arguments give equal results.
 */
#include "tools/docbuilder/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Font.h"

namespace docbuilder {

namespace {

constexpr float kPi = 3.14159265358979f;

V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalize(V3 v) {
  float length = std::sqrt(Dot(v, v));
  // A zero vector has no direction; it becomes straight up instead of dividing by zero.
  return length > 0 ? V3{v.x / length, v.y / length, v.z / length} : V3{0, 1, 0};
}

void AddVertex(MeshData& mesh, V3 p, V2 uv, V3 n, V3 t) {
  // This order fixes the offsets within a vertex: position 0, texture coordinate 3, normal 5,
  // tangent 8. Clockwise reads by these offsets, and the total must stay kFloatsPerVertex.
  mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, p.z, uv.x, uv.y, n.x, n.y, n.z, t.x, t.y, t.z});
}

V3 Field(const MeshData& mesh, uint32_t vertex, int offset) {
  const float* v = &mesh.vertices[static_cast<size_t>(vertex) * MeshData::kFloatsPerVertex + offset];
  return {v[0], v[1], v[2]};
}

// Two triangles per grid cell of a (columns + 1) x (rows + 1) vertex grid.
void GridIndices(MeshData& mesh, uint32_t first, int columns, int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // A row holds columns + 1 vertices, so that is the step to the next row. With 2 columns and
      // first = 0, the first cell of row 1 has a = 3, b = 4, d = 6, e = 7, giving the triangles 3
      // 4 7 and 3 7 6.
      uint32_t a = first + r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, e, a, e, d});
    }
  }
}

// Turns every triangle clockwise as seen from the side its normals face:
// the solid and shadow passes cull the other side.
MeshData Clockwise(MeshData mesh) {
  constexpr int kPosition = 0, kNormal = 5;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    V3 face = Cross(Sub(Field(mesh, b, kPosition), Field(mesh, a, kPosition)),
                    Sub(Field(mesh, c, kPosition), Field(mesh, a, kPosition)));
    // The sum of the three corner normals stands for the outward side; only its direction matters,
    // so it is not normalized.
    V3 normal = Field(mesh, a, kNormal);
    normal = {normal.x + Field(mesh, b, kNormal).x + Field(mesh, c, kNormal).x,
              normal.y + Field(mesh, b, kNormal).y + Field(mesh, c, kNormal).y,
              normal.z + Field(mesh, b, kNormal).z + Field(mesh, c, kNormal).z};
    // A cross product along the normal means counter-clockwise, and swapping two corners reverses
    // that. Triangles without area, as at a sphere's top pole, give zero and stay as they are.
    if (Dot(face, normal) > 0) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  }
  return mesh;
}

uint32_t Hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so overflow is harmless here and negative coordinates
  // convert in a defined way.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Lattice(int x, int y, int period, uint32_t seed) {
  // The remainder of a negative number is negative in C++, hence the second step: with period 4, x
  // = -1 gives -1, then 3. Wrapping makes the noise repeat, and the period must be at least 1.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return (Hash(x, y, seed) & 0xFFFF) / 65535.0f;
}

// Tileable value noise.
float ValueNoise(float x, float y, int period, uint32_t seed) {
  // Rounds down rather than towards zero, so -0.5 belongs to cell -1 and the fractions below stay
  // from 0 to 1.
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Eases the blend weights so that their slope is zero at lattice points, which hides the cell
  // edges: 0.25 becomes about 0.156, while 0, 0.5 and 1 stay put.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
  float c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  // Everything starts at zero, alpha included; TextImage relies on that for its mask.
  image.rgba.assign(static_cast<size_t>(width) * height * 4, 0.0f);
  return image;
}

void Put(float* pixel, V3 color, float alpha) {
  pixel[0] = color.x;
  pixel[1] = color.y;
  pixel[2] = color.z;
  pixel[3] = alpha;
}

V3 Mix(V3 a, V3 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

template <typename T>
void AppendLittleEndian(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

}  // namespace

// Takes half extents. Each face gets four vertices of its own, 24 in all, because corners shared
// between faces could not carry a flat normal for each.
MeshData Box(V3 h) {
  MeshData mesh;
  const V3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const V3& n : normals) {
    // Any axis not parallel to the normal will do as tangent; the cross product then gives the
    // second edge direction. For +x, u is +y and w is +z.
    V3 u = n.y != 0 ? V3{1, 0, 0} : V3{0, 1, 0};
    V3 w = Cross(n, u);
    uint32_t first = static_cast<uint32_t>(mesh.VertexCount());
    for (int corner = 0; corner < 4; ++corner) {
      // Walks round the face: (-1, -1), (1, -1), (1, 1), (-1, 1), so the two triangles can fan out
      // from the first corner.
      float a = corner == 1 || corner == 2 ? 1.0f : -1.0f, b = corner >= 2 ? 1.0f : -1.0f;
      V3 p{(n.x + u.x * a + w.x * b) * h.x, (n.y + u.y * a + w.y * b) * h.y, (n.z + u.z * a + w.z * b) * h.z};
      AddVertex(mesh, p, {(a + 1) / 2, (b + 1) / 2}, n, u);
    }
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  return Clockwise(std::move(mesh));
}

MeshData Sphere(float radius, int slices, int stacks) {
  MeshData mesh;
  for (int i = 0; i <= stacks; ++i) {
    float theta = kPi * i / stacks;
    // Runs to slices inclusive: the last column repeats the first position with u = 1, so the
    // texture does not run backwards across the seam. With 8 slices and 4 stacks this makes 9 x 5
    // = 45 vertices.
    for (int j = 0; j <= slices; ++j) {
      float phi = 2 * kPi * j / slices;
      V3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      AddVertex(mesh, {n.x * radius, n.y * radius, n.z * radius},
                {static_cast<float>(j) / slices, static_cast<float>(i) / stacks}, n,
                {-std::sin(phi), 0, std::cos(phi)});
    }
  }
  GridIndices(mesh, 0, slices, stacks);
  return Clockwise(std::move(mesh));
}

MeshData Torus(float majorRadius, float minorRadius, int segments, int sides) {
  MeshData mesh;
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * i / segments;
    for (int j = 0; j <= sides; ++j) {
      float b = 2 * kPi * j / sides;
      V3 n{std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
      V3 p{majorRadius * std::cos(a) + minorRadius * n.x, minorRadius * n.y,
           majorRadius * std::sin(a) + minorRadius * n.z};
      // The texture repeats four times along the ring and once around the tube, so it needs a
      // sampler that wraps.
      AddVertex(mesh, p, {static_cast<float>(i) / segments * 4, static_cast<float>(j) / sides}, n,
                {-std::sin(a), 0, std::cos(a)});
    }
  }
  // The inner loop ran over the sides, so they are the columns of the grid.
  GridIndices(mesh, 0, sides, segments);
  return Clockwise(std::move(mesh));
}

MeshData Terrain(float halfSize, int cells, const std::function<float(float, float)>& height) {
  MeshData mesh;
  const float step = 2 * halfSize / cells, delta = step * 0.5f;
  for (int r = 0; r <= cells; ++r) {
    for (int c = 0; c <= cells; ++c) {
      float x = -halfSize + c * step, z = -halfSize + r * step;
      // Slopes come from samples half a cell to either side. At the border these lie outside the
      // grid, so height must accept values up to half a cell beyond halfSize.
      float dx = (height(x + delta, z) - height(x - delta, z)) / (2 * delta);
      float dz = (height(x, z + delta) - height(x, z - delta)) / (2 * delta);
      AddVertex(mesh, {x, height(x, z), z}, {static_cast<float>(c) / cells * 8, static_cast<float>(r) / cells * 8},
                Normalize({-dx, 1, -dz}), Normalize({1, dx, 0}));
    }
  }
  GridIndices(mesh, 0, cells, cells);
  return Clockwise(std::move(mesh));
}

MeshData Quad() {
  MeshData mesh;
  for (V2 corner : {V2{0, 0}, V2{1, 0}, V2{1, 1}, V2{0, 1}}) {
    AddVertex(mesh, {corner.x, corner.y, 0}, corner, {0, 0, 1}, {1, 0, 0});
  }
  // Counter-clockwise as seen from +z, so Clockwise turns these into 0 2 1 0 3 2.
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return Clockwise(std::move(mesh));
}

uint16_t ToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint32_t sign = (bits >> 16) & 0x8000;
  // Moves the exponent from the float bias of 127 to the half bias of 15. For 1.0 it goes from 127
  // to 15, which yields 0x3C00.
  int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
  uint32_t mantissa = bits & 0x7FFFFF;
  // Values below 2^-14 become zero with their sign kept, as no subnormal halves are made.
  if (exponent <= 0) return static_cast<uint16_t>(sign);
  // From 65536 up the result is infinity, and a NaN ends up here too.
  if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  // Drops the low 13 mantissa bits, so it rounds towards zero.
  return static_cast<uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

TextureData Encode(const Image& image, const std::string& format) {
  TextureData texture{image.width, image.height, format, {}};
  constexpr int kOrder[4] = {2, 1, 0, 3};  // blue, green, red, alpha
  for (size_t p = 0; p < image.rgba.size(); p += 4) {
    for (int channel : kOrder) {
      float v = image.rgba[p + channel];
      // Only the integer formats use the clamped value; the float formats take v itself and keep
      // light brighter than 1. In RGBA8, 0.5 becomes 128 and 3.0 becomes 255.
      float unit = std::clamp(v, 0.0f, 1.0f);
      if (format == "RGBA8") {
        texture.bytes.push_back(static_cast<uint8_t>(std::lround(unit * 255)));
      } else if (format == "RGBA16") {
        AppendLittleEndian(texture.bytes, static_cast<uint16_t>(std::lround(unit * 65535)));
      } else if (format == "RGBA16F") {
        AppendLittleEndian(texture.bytes, ToHalf(v));
      } else {
        // Any other format name ends up here as 32-bit floats.
        AppendLittleEndian(texture.bytes, v);
      }
    }
  }
  return texture;
}

Image NoiseImage(int size, int octaves, float scale, V3 dark, V3 light, uint32_t seed) {
  Image image = Blank(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float sum = 0, amplitude = 0.5f, total = 0;
      // The fraction of scale is dropped, and what remains must be at least 1. A whole number of
      // lattice cells across the image is what makes it tile.
      int period = static_cast<int>(scale);
      for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the frequency, halves the weight and shifts the seed, so the layers
        // do not repeat one another's pattern.
        sum +=
            ValueNoise(x * period / static_cast<float>(size), y * period / static_cast<float>(size), period, seed + o) *
            amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        period *= 2;
      }
      // Dividing by the weights used keeps the mix from 0 to 1: three octaves sum to 0.5 + 0.25 +
      // 0.125 = 0.875. At least one octave is needed.
      Put(image.At(x, y), Mix(dark, light, sum / total), 1);
    }
  }
  return image;
}

Image CheckerImage(int size, int squares, V3 a, V3 b) {
  Image image = Blank(size, size);
  const float cell = size / static_cast<float>(squares);
  // The light seams between squares fall off over a few texels: a hard
  // one-texel line shimmers into moire on a distant floor under trilinear
  // filtering, and the seam hides the hard step between the squares.
  const float seamWidth = cell / 10.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float u = (x + 0.5f) / cell, v = (y + 0.5f) / cell;
      // Distance in texels to the nearest square edge. With size 256 and 8 squares a cell is 32
      // texels, and the first texel centre lies 0.5 from the edge.
      float du = std::fabs(u - std::round(u)) * cell, dv = std::fabs(v - std::round(v)) * cell;
      float seam = std::exp(-std::pow(std::min(du, dv) / seamWidth, 2.0f));
      // The square at the origin has an even sum and takes b.
      V3 color = (static_cast<int>(u) + static_cast<int>(v)) % 2 ? a : b;
      Put(image.At(x, y), Mix(color, Mix(color, V3{1, 1, 1}, 0.5f), seam), 1);
    }
  }
  return image;
}

Image GradientImage(int width, int height, V3 bottom, V3 top) {
  Image image = Blank(width, height);
  for (int y = 0; y < height; ++y) {
    // Dividing by height - 1 lets the last row reach top exactly; the height must be at least 2.
    for (int x = 0; x < width; ++x) Put(image.At(x, y), Mix(bottom, top, y / float(height - 1)), 1);
  }
  return image;
}

Image GridGlowImage(int size, int lines, V3 color, float intensity) {
  Image image = Blank(size, size);
  float spacing = size / static_cast<float>(lines);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Measures from the middle of a cell, so spacing / 2 - dx below is the distance to the
      // nearest line. With spacing 16, the first texel has dx = 7.5 and lies 0.5 from its line.
      float dx = std::fabs(std::fmod(x + 0.5f, spacing) - spacing / 2);
      float dy = std::fabs(std::fmod(y + 0.5f, spacing) - spacing / 2);
      float line =
          std::max(std::exp(-std::pow(spacing / 2 - dx, 2) * 0.5f), std::exp(-std::pow(spacing / 2 - dy, 2) * 0.5f));
      // The small constant keeps the cells between the lines faintly lit. An intensity above 1
      // gives values that only the float formats of Encode preserve.
      float glow = line * intensity + 0.05f;
      Put(image.At(x, y), {color.x * glow, color.y * glow, color.z * glow}, 1);
    }
  }
  return image;
}

Image TextImage(const std::string& text, int scale, int padding) {
  using core::font::kAdvance;
  using core::font::kGlyphHeight;
  using core::font::kGlyphWidth;
  int width = static_cast<int>(text.size()) * kAdvance * scale + 2 * padding;
  int height = kGlyphHeight * scale + 2 * padding;
  Image mask = Blank(width, height);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* rows = core::font::Glyph(text[i]);
    // A character without a glyph leaves a gap of one advance, since positions come from the index
    // i.
    if (!rows) continue;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Bit 4 is column 0, bit 3 is column 1, and so on to the right.
        if (!(rows[row] & (0x10 >> column))) continue;
        for (int sy = 0; sy < scale; ++sy) {
          for (int sx = 0; sx < scale; ++sx) {
            int x = padding + (static_cast<int>(i) * kAdvance + column) * scale + sx;
            int y = padding + (kGlyphHeight - 1 - row) * scale + sy;  // first row at v = 0: flip
            mask.At(x, y)[3] = 1;
          }
        }
      }
    }
  }
  // A soft glow around the letters, then white letters on top.
  Image image = Blank(width, height);
  // Half the padding lets the glow fade out before the image border; the minimum of 1 prevents a
  // division by zero when the padding is below 2.
  int radius = std::max(1, padding / 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float glow = 0;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
          float d2 = static_cast<float>(dx * dx + dy * dy) / (radius * radius);
          // Falls from 1 on a letter to 0 at the radius. Taking the maximum instead of a sum keeps
          // the glow at 1 or less where several letter pixels are near.
          if (d2 <= 1) glow = std::max(glow, mask.At(sx, sy)[3] * (1 - d2));
        }
      }
      float letter = mask.At(x, y)[3];
      float alpha = std::max(letter, glow * 0.6f);
      // Transparent pixels are white as well, so filtering at the letter edges does not blend in
      // black.
      Put(image.At(x, y), {1, 1, 1}, alpha);
    }
  }
  return image;
}

}  // namespace docbuilder
