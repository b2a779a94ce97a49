/*
 * Turns the bytes of a glTF, GLB or OBJ model into one mesh in the engine's vertex layout, or
 * finds the encoded bytes of the base colour image its material names. The file name chooses the
 * OBJ or the glTF path; each path first loads the whole model through its library, with outside
 * files fetched by the caller's `read`, and then walks the part that a ModelSelection picks. Mesh
 * data gathers in a MeshBuilder, which makes normals and tangents the file left out and converts
 * everything in a last step, Finish. Numbers taken from the model are checked against the arrays
 * they index before use, and a refusal comes back as false with a phrase in `reason` that starts
 * with "it" or names the part concerned.
 */
#include "document/ModelFile.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "core/NearestName.h"
#include "core/ProductionFile.h"

// glTF is read with the JSON parser the loader already uses. Images are
// left encoded (the Texture node decodes the one it names) and no file is
// opened by the library itself: every buffer goes through `read`.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_RAPIDJSON
#define TINYGLTF_USE_RAPIDJSON_CRTALLOCATOR
#define TINYGLTF_NO_INCLUDE_RAPIDJSON
#define TINYOBJLOADER_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <tiny_gltf.h>
#include <tiny_obj_loader.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using namespace core;

namespace document {

namespace {

// A model's JSON nests a few levels; the parser recurses, so a file nested
// far deeper is refused before it is parsed.
constexpr int kMaxJsonNesting = 128;

// One corner as gathered, in doubles so that transforms and sums over faces keep their precision;
// Finish narrows it to floats. A normal or tangent the file does not give stays zero until
// MeshBuilder::Complete fills it.
struct Vertex {
  std::array<double, 3> position{};
  std::array<double, 2> texCoord{};
  std::array<double, 3> normal{};
  std::array<double, 3> tangent{};
};

using Vec3d = std::array<double, 3>;

Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d Cross(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Scales `v` to length 1, or returns false and leaves it as it was. The test is written as a
// negated "greater than" so that a NaN length fails it too. Callers pick their own fallback
// direction on false.
bool Normalize(Vec3d* v) {
  const double length = std::sqrt(Dot(*v, *v));
  if (!(length > 1e-20) || !std::isfinite(length)) return false;
  for (double& c : *v) c /= length;
  return true;
}

// Column-major, as glTF stores matrices.
using Matrix = std::array<double, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The product applies `b` first and `a` second, so a parent's matrix goes on the left. Element
// (row, col) stands at col * 4 + row: the translation of a matrix is therefore at 12, 13 and 14.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  }
  return r;
}

Vec3d TransformPoint(const Matrix& m, const Vec3d& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}
// Leaves out the translation in elements 12 to 14, since moving an object does not turn its
// directions. The result is not of unit length when the matrix scales.
Vec3d TransformDirection(const Matrix& m, const Vec3d& d) {
  return {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
          m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
}
// Of the upper 3x3 only. Its sign is what AddPrimitive needs: a scale of (-1, 1, 1) gives -1,
// which means the transform mirrors.
double Determinant3(const Matrix& m) {
  return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
}
// The matrix that turns normals: the inverse transpose of the upper 3x3,
// up to a scale (normals are normalised afterwards).
Matrix NormalMatrix(const Matrix& m) {
  // Cross products of the columns give the cofactors without dividing by the determinant, so a
  // flattening matrix causes no division by zero. For a scale of (2, 1, 1) they are (1, 0, 0), (0,
  // 2, 0) and (0, 0, 2): a normal (1, 1, 0) becomes (1, 2, 0), leaning away from the stretched
  // axis as it must.
  const Vec3d c0 = {m[0], m[1], m[2]}, c1 = {m[4], m[5], m[6]}, c2 = {m[8], m[9], m[10]};
  const Vec3d r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
  return {r0[0], r0[1], r0[2], 0, r1[0], r1[1], r1[2], 0, r2[0], r2[1], r2[2], 0, 0, 0, 0, 1};
}

// Vertices and triangles as gathered, turning anticlockwise as both file
// formats have them; turned to the engine's way at the end.
struct MeshBuilder {
  // Grows by one primitive after another. An index counts from the start of this whole list, not
  // from the start of its own primitive.
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  // Makes what a primitive's file left out, for its own vertices.
  void Complete(size_t firstVertex, size_t firstIndex, bool hasNormals, bool hasTangents) {
    // Normals come first because MakeTangents makes each tangent perpendicular to the vertex's
    // normal; in the other order it would work against normals that are still zero.
    if (!hasNormals) MakeNormals(firstVertex, firstIndex);
    if (!hasTangents) MakeTangents(firstVertex, firstIndex);
  }

  // Gives each vertex from `firstVertex` on the sum of the normals of the faces that use it,
  // scaled to unit length. Faces that share a vertex are thus shaded smoothly, while corners
  // stored as separate vertices keep a hard edge. Existing normals in that range are overwritten.
  void MakeNormals(size_t firstVertex, size_t firstIndex) {
    for (size_t v = firstVertex; v < vertices.size(); ++v) vertices[v].normal = {0, 0, 0};
    // Adding 2 to `i`, rather than taking 2 from the size, keeps the unsigned comparison right for
    // an empty list.
    for (size_t i = firstIndex; i + 2 < indices.size(); i += 3) {
      Vertex& a = vertices[indices[i]];
      Vertex& b = vertices[indices[i + 1]];
      Vertex& c = vertices[indices[i + 2]];
      // Its length is twice the area: larger faces weigh more.
      const Vec3d face = Cross(Sub(b.position, a.position), Sub(c.position, a.position));
      for (Vertex* corner : {&a, &b, &c}) {
        for (int k = 0; k < 3; ++k) corner->normal[k] += face[k];
      }
    }
    for (size_t v = firstVertex; v < vertices.size(); ++v) {
      // A vertex that no face uses, or whose faces have no area or cancel out, has no direction to
      // take, so it gets straight up in place of a zero vector.
      if (!Normalize(&vertices[v].normal)) vertices[v].normal = {0, 1, 0};
    }
  }

  // Solves each face for the direction of growing u, adds it to the face's three corners, and then
  // lets OrthogonalTangent turn the sums into unit vectors. It reads the texture coordinates and
  // unit normals of the vertices, so both must be in place.
  void MakeTangents(size_t firstVertex, size_t firstIndex) {
    for (size_t v = firstVertex; v < vertices.size(); ++v) vertices[v].tangent = {0, 0, 0};
    for (size_t i = firstIndex; i + 2 < indices.size(); i += 3) {
      Vertex& a = vertices[indices[i]];
      Vertex& b = vertices[indices[i + 1]];
      Vertex& c = vertices[indices[i + 2]];
      const Vec3d e1 = Sub(b.position, a.position), e2 = Sub(c.position, a.position);
      const double du1 = b.texCoord[0] - a.texCoord[0], dv1 = b.texCoord[1] - a.texCoord[1];
      const double du2 = c.texCoord[0] - a.texCoord[0], dv2 = c.texCoord[1] - a.texCoord[1];
      // Twice the signed area of the face in texture space. With edges (2, 0, 0) and (0, 0, 2)
      // whose texture steps are (1, 0) and (0, 1), it is 1 and the tangent below comes out as (2,
      // 0, 0).
      const double r = du1 * dv2 - du2 * dv1;
      // A face whose texture coordinates fall on one point or line has no u direction, and
      // dividing by its zero area would put infinities into the sums of its neighbours. It adds
      // nothing instead.
      if (!(std::fabs(r) > 1e-20)) continue;
      // The direction in which u grows across the face.
      const Vec3d t = {(e1[0] * dv2 - e2[0] * dv1) / r, (e1[1] * dv2 - e2[1] * dv1) / r,
                       (e1[2] * dv2 - e2[2] * dv1) / r};
      for (Vertex* corner : {&a, &b, &c}) {
        for (int k = 0; k < 3; ++k) corner->tangent[k] += t[k];
      }
    }
    for (size_t v = firstVertex; v < vertices.size(); ++v) OrthogonalTangent(&vertices[v]);
  }

  // Takes from the tangent its part along the normal and scales the rest to length 1. The normal
  // must already be of unit length, or the part taken away would be wrong.
  static void OrthogonalTangent(Vertex* vertex) {
    Vec3d& t = vertex->tangent;
    const Vec3d& n = vertex->normal;
    const double along = Dot(n, t);
    for (int k = 0; k < 3; ++k) t[k] -= n[k] * along;
    // Fails when the tangent was zero or ran along the normal. The axis crossed with the normal is
    // then x, unless the normal itself lies near x, where the product would shrink towards zero. A
    // normal of (0, 1, 0) gives (0, 0, -1).
    if (Normalize(&t)) return;
    // No texture coordinates to follow: any direction across the normal.
    t = std::fabs(n[0]) < 0.9 ? Cross(n, Vec3d{1, 0, 0}) : Cross(n, Vec3d{0, 1, 0});
    if (!Normalize(&t)) t = {1, 0, 0};
  }

  // Writes the gathered data into `mesh`, replacing what it held; on a refusal `mesh` is left
  // untouched. The builder keeps its own anticlockwise order, since only the copy of the indices
  // is turned.
  bool Finish(ImportedMesh* mesh, std::string* reason) const {
    if (indices.empty()) {
      *reason = "it holds no triangles";
      return false;
    }
    // Indices are 32 bits wide, so vertices past that count could not be named by them.
    if (vertices.size() > UINT32_MAX) {
      *reason = "it holds more vertices than a mesh may have";
      return false;
    }
    mesh->vertices.clear();
    mesh->vertices.reserve(vertices.size() * kImportedVertexFloats);
    for (const Vertex& v : vertices) {
      // The order of the eleven numbers is the engine's vertex layout: position, texture
      // coordinate, normal, tangent. Changing it here means changing whatever reads ImportedMesh.
      const double values[kImportedVertexFloats] = {v.position[0], v.position[1], v.position[2], v.texCoord[0],
                                                    v.texCoord[1], v.normal[0],   v.normal[1],   v.normal[2],
                                                    v.tangent[0],  v.tangent[1],  v.tangent[2]};
      for (double value : values) mesh->vertices.push_back(static_cast<float>(value));
    }
    // Seen from outside, the engine's triangles turn clockwise.
    mesh->indices = indices;
    // Swapping two corners turns a triangle's direction: (0, 1, 2) becomes (0, 2, 1).
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) std::swap(mesh->indices[i + 1], mesh->indices[i + 2]);
    return true;
  }
};

// Changes only A to Z, whatever the locale; bytes of UTF-8 names pass through as they are.
std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Turns "%20" and its like into the byte they stand for, so "my%20skin.png" names the file "my
// skin.png". A '%' without two hex digits after it is kept as it stands rather than refused.
std::string PercentDecoded(const std::string& uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    auto hex = [](char c) {
      // Setting bit 0x20 maps 'A' to 'F' onto 'a' to 'f', so one range test covers both cases; -1
      // means not a hex digit.
      return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    };
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// The deepest nesting of objects and arrays in a JSON text, strings skipped.
int JsonNesting(const char* text, size_t size) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      // The character after a backslash is skipped, so that an escaped quote does not end the
      // string and let brackets inside it be counted.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Objects and arrays count alike: {"a":[1]} reaches 2.
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// ---- glTF ------------------------------------------------------------------

struct GltfFiles {
  const ModelFileReader* read;
  std::string lastReason;
};

// Answers yes without looking, so that a file that cannot be had fails in GltfReadFile, where the
// reader's reason is known.
bool GltfFileExists(const std::string&, void*) { return true; }
std::string GltfExpandPath(const std::string& path, void*) { return path; }
// Passes a buffer's path on to the caller's reader, so the rules for which files may be opened
// stay in one place. The reason goes both to `lastReason` and to the loader's error text.
bool GltfReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* files = static_cast<GltfFiles*>(user);
  std::string reason;
  if ((*files->read)(path, out, &reason)) return true;
  files->lastReason = "'" + path + "': " + reason;
  if (err) *err += files->lastReason + "\n";
  return false;
}
// Importing only reads, so a request to write is refused.
bool GltfWriteFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Images stay encoded. Those in a buffer view are read from it later, with
// its bounds checked; a data URI's decoded bytes are kept here.
bool KeepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
  // An empty `image` later tells GltfImage that the picture is in a file of its own, named by the
  // URI.
  if (image->bufferView < 0 && bytes && size > 0) image->image.assign(bytes, bytes + size);
  return true;
}

bool LoadGltf(const std::string& name, const std::vector<uint8_t>& bytes, const ModelFileReader& read,
              tinygltf::Model* model, std::string* reason) {
  // The first four bytes decide between binary and text, not the file's extension, so a binary
  // model named ".gltf" still loads.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  if (binary) {
    uint32_t jsonLength = 0;
    // A binary glTF starts with a 12-byte header and then the JSON chunk's 4-byte length and
    // 4-byte type, so the length stands at 12 and the JSON begins at 20.
    if (bytes.size() >= 20) std::memcpy(&jsonLength, bytes.data() + 12, 4);
    // The order of the tests matters: the size is known to be at least 20 before 20 is taken from
    // it, and the length is known to fit before JsonNesting reads that many bytes.
    if (bytes.size() < 20 || jsonLength > bytes.size() - 20 ||
        JsonNesting(reinterpret_cast<const char*>(bytes.data()) + 20, jsonLength) > kMaxJsonNesting) {
      *reason = "it is not a glTF binary file the player can read (its JSON chunk is cut off or nested too deeply)";
      return false;
    }
  } else if (JsonNesting(reinterpret_cast<const char*>(bytes.data()), bytes.size()) > kMaxJsonNesting) {
    *reason = "its JSON is nested more than " + std::to_string(kMaxJsonNesting) + " levels deep";
    return false;
  }
  // Declared ahead of the loader, which holds its address for the callbacks, and read again below
  // for the reason of a failure.
  GltfFiles files{&read, {}};
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&GltfFileExists, &GltfExpandPath, &GltfReadFile, &GltfWriteFile, &files});
  loader.SetImageLoader(&KeepEncodedImage, nullptr);
  loader.SetStoreOriginalJSONForExtrasAndExtensions(false);
  std::string error, warning;
  std::string folder = ProductionFile::FolderOf(name);
  // Elsewhere the folder is put straight in front of a file name, so it carries its own separator;
  // the loader joins folder and file itself and is given it without the last character.
  if (!folder.empty()) folder.pop_back();
  bool loaded;
  if (binary) {
    loaded =
        loader.LoadBinaryFromMemory(model, &error, &warning, bytes.data(), static_cast<unsigned>(bytes.size()), folder);
  } else {
    const std::string text(bytes.begin(), bytes.end());
    loaded =
        loader.LoadASCIIFromString(model, &error, &warning, text.c_str(), static_cast<unsigned>(text.size()), folder);
  }
  if (loaded) return true;
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  // The loader may report several problems on separate lines; they are joined so that the reason
  // stays on one line.
  std::replace(error.begin(), error.end(), '\n', ';');
  *reason = "it is not a glTF file the player can read: " + (!files.lastReason.empty() ? files.lastReason
                                                             : error.empty()           ? std::string("no reason given")
                                                                                       : error);
  return false;
}

// The bytes of a buffer view, or null when it lies outside its buffer.
const uint8_t* ViewBytes(const tinygltf::Model& model, int viewIndex, size_t* length) {
  // Each index is tested for being negative before the cast to size_t, which would turn -1 into a
  // huge number.
  if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= model.bufferViews.size()) return nullptr;
  const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(viewIndex)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) return nullptr;
  const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
  // The offset is compared first, so the subtraction cannot wrap, and the length is compared with
  // what remains instead of being added to the offset, where a huge value could overflow. The
  // pointer returned is into the model's own buffer and lasts only as long as the model.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) return nullptr;
  *length = view.byteLength;
  return data.data() + view.byteOffset;
}

// Reads one number of an accessor. Wider types are copied out with memcpy because `at` may stand
// at any byte, where a direct read through a cast pointer is not allowed. The caller has already
// checked that the bytes are there.
double ComponentValue(const uint8_t* at, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float value;
      std::memcpy(&value, at, 4);
      return value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *at / 255.0 : *at;
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const auto value = static_cast<int8_t>(*at);
      // Signed types have one value more below zero than above: -128 / 127 is about -1.008, and is
      // held at -1. The 16-bit case does the same for -32768.
      return normalized ? std::max(value / 127.0, -1.0) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t value;
      std::memcpy(&value, at, 2);
      return normalized ? value / 65535.0 : value;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t value;
      std::memcpy(&value, at, 2);
      return normalized ? std::max(value / 32767.0, -1.0) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t value;
      std::memcpy(&value, at, 4);
      return value;
    }
    default: return 0;
  }
}

// The elements of an accessor as doubles, `components` each; checked
// against its buffer view and buffer, whatever the file claims.
bool ReadAccessor(const tinygltf::Model& model, int index, int components, std::vector<double>* out,
                  std::string* reason) {
  // Begins each message, so that a reason names the accessor it is about.
  const std::string what = "accessor " + std::to_string(index);
  if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
    *reason = what + " does not exist";
    return false;
  }
  const tinygltf::Accessor& accessor = model.accessors[static_cast<size_t>(index)];
  if (accessor.sparse.isSparse) {
    *reason = what + " is sparse, which the player does not read";
    return false;
  }
  const int componentBytes = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
  const int given = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  // Nothing is converted between shapes: a file with three-component texture coordinates is
  // refused where two are wanted, because the loop below steps by `components`.
  if (componentBytes <= 0 || given != components) {
    *reason = what + " has the wrong type (" + std::to_string(given) + " components of " +
              std::to_string(componentBytes) + " bytes; " + std::to_string(components) + " components wanted)";
    return false;
  }
  size_t viewLength = 0;
  const uint8_t* view = ViewBytes(model, accessor.bufferView, &viewLength);
  if (!view) {
    *reason = what + "'s buffer view lies outside its buffer";
    return false;
  }
  const uint64_t elementBytes = static_cast<uint64_t>(componentBytes) * static_cast<uint64_t>(components);
  const tinygltf::BufferView& bufferView = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
  // A stride of 0 means the elements are packed one after another. A larger one leaves room for
  // other attributes stored between them.
  const uint64_t stride = bufferView.byteStride ? bufferView.byteStride : elementBytes;
  const uint64_t count = accessor.count;
  // The last element needs only its own bytes, not a full stride. Twelve-byte elements packed in
  // 36 bytes: a count of 3 gives 2 * 12 + 12 = 36 and fits, while 4 gives 48 and is refused. The
  // division comes first so that a huge count is turned away before the multiplication could
  // overflow.
  if (stride < elementBytes || accessor.byteOffset > viewLength ||
      (count > 0 && (count - 1 > (viewLength - accessor.byteOffset) / stride ||
                     (count - 1) * stride + elementBytes > viewLength - accessor.byteOffset))) {
    *reason = what + " holds " + std::to_string(count) + " elements, more than its buffer view's " +
              std::to_string(viewLength) + " bytes";
    return false;
  }
  // Sized only after the check above, so a count the buffer cannot back never leads to an
  // allocation. A count of 0 gives an empty list and is no error.
  out->resize(static_cast<size_t>(count) * static_cast<size_t>(components));
  const uint8_t* start = view + accessor.byteOffset;
  for (uint64_t e = 0; e < count; ++e) {
    for (int c = 0; c < components; ++c) {
      (*out)[static_cast<size_t>(e) * components + c] = ComponentValue(
          start + e * stride + static_cast<uint64_t>(c) * componentBytes, accessor.componentType, accessor.normalized);
    }
  }
  return true;
}

// One walk over a glTF model. It borrows the model, which must outlive it, and `visited` needs one
// entry per node before AddNode is called; ImportGltf sees to that. After a failure the builder
// may hold part of the mesh, so its contents are not to be used.
struct GltfImport {
  const tinygltf::Model& model;
  MeshBuilder builder;
  std::vector<bool> visited;

  // Adds the mesh's primitives, placed by `transform`. `meshIndex` must be in range: AddNode and
  // ImportGltf check it before calling.
  bool AddMesh(int meshIndex, const Matrix& transform, std::string* reason) {
    const tinygltf::Mesh& mesh = model.meshes[static_cast<size_t>(meshIndex)];
    for (size_t p = 0; p < mesh.primitives.size(); ++p) {
      if (!AddPrimitive(mesh.primitives[p], transform, reason)) {
        *reason = "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(p) + ": " + *reason;
        return false;
      }
    }
    return true;
  }

  // Reads the primitive's attributes and index list, appends its transformed vertices, then its
  // triangles, and has the builder make what was not given. The checks that can fail come before
  // the first vertex is appended.
  bool AddPrimitive(const tinygltf::Primitive& primitive, const Matrix& transform, std::string* reason) {
    const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN) {
      return true;  // points and lines have no faces to draw
    }
    // Gives the number of the accessor for an attribute, or -1 when the primitive does not have
    // it.
    auto attribute = [&](const char* key) {
      auto found = primitive.attributes.find(key);
      return found == primitive.attributes.end() ? -1 : found->second;
    };
    std::vector<double> positions, normals, texCoords, tangents;
    if (attribute("POSITION") < 0) {
      *reason = "it has no POSITION";
      return false;
    }
    if (!ReadAccessor(model, attribute("POSITION"), 3, &positions, reason)) return false;
    const size_t count = positions.size() / 3;
    // An attribute that is absent succeeds and leaves its list empty, which is how the code below
    // tells given from not given. One that is present must have as many elements as POSITION,
    // because the vertex loop reads the lists side by side.
    auto optional = [&](const char* key, int components, std::vector<double>* values) {
      if (attribute(key) < 0) return true;
      if (!ReadAccessor(model, attribute(key), components, values, reason)) return false;
      if (values->size() / components == count) return true;
      *reason = std::string(key) + " has a different number of elements than POSITION";
      return false;
    };
    if (!optional("NORMAL", 3, &normals) || !optional("TEXCOORD_0", 2, &texCoords) ||
        !optional("TANGENT", 4, &tangents)) {
      return false;
    }
    std::vector<uint32_t> order;
    if (primitive.indices >= 0) {
      std::vector<double> indices;
      if (!ReadAccessor(model, primitive.indices, 1, &indices, reason)) return false;
      order.reserve(indices.size());
      for (double index : indices) {
        // Doubles hold every 32-bit index exactly. The negated test also refuses NaN, which an
        // accessor of floats could contain.
        if (!(index >= 0 && index < static_cast<double>(count))) {
          *reason = "an index is not one of its " + std::to_string(count) + " vertices";
          return false;
        }
        order.push_back(static_cast<uint32_t>(index));
      }
    } else {
      // Without an index list the vertices are used in the order they are stored.
      order.resize(count);
      for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
    }
    // Taken before anything is appended: `firstVertex` moves the primitive's own indices to their
    // place in the shared list, and both mark where Complete starts.
    const size_t firstVertex = builder.vertices.size(), firstIndex = builder.indices.size();
    const Matrix normalMatrix = NormalMatrix(transform);
    for (size_t v = 0; v < count; ++v) {
      Vertex vertex;
      vertex.position = TransformPoint(transform, {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]});
      if (!normals.empty()) {
        vertex.normal = TransformDirection(normalMatrix, {normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]});
        if (!Normalize(&vertex.normal)) vertex.normal = {0, 1, 0};
      }
      if (!texCoords.empty()) {
        // glTF counts v from the image's top; a texture's v = 0 is its bottom row.
        vertex.texCoord = {texCoords[v * 2], 1.0 - texCoords[v * 2 + 1]};
      }
      if (!tangents.empty()) {
        // A tangent lies in the surface, so it turns with the positions' matrix and not with the
        // normals' one. The fourth number of each element is not used.
        vertex.tangent = TransformDirection(transform, {tangents[v * 4], tangents[v * 4 + 1], tangents[v * 4 + 2]});
      }
      builder.vertices.push_back(vertex);
    }
    // A mirroring transform turns every face over.
    const bool mirrored = Determinant3(transform) < 0;
    // Adds a triangle given in the primitive's own numbering. Swapping two corners for a mirroring
    // transform keeps it anticlockwise, as Finish and MakeNormals expect.
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
      if (mirrored) std::swap(b, c);
      for (uint32_t i : {a, b, c}) builder.indices.push_back(static_cast<uint32_t>(firstVertex + i));
    };
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      // One or two indices left over at the end make no triangle and are dropped.
      for (size_t i = 0; i + 2 < order.size(); i += 3) triangle(order[i], order[i + 1], order[i + 2]);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      for (size_t i = 0; i + 2 < order.size(); ++i) {
        // In a strip each triangle shares two corners with the one before and would turn the other
        // way, so every second one has its first two swapped: corners 0, 1, 2, 3 give (0, 1, 2)
        // and (2, 1, 3).
        if (i % 2 == 0) {
          triangle(order[i], order[i + 1], order[i + 2]);
        } else {
          triangle(order[i + 1], order[i], order[i + 2]);
        }
      }
    } else {
      // All triangles of a fan share its first corner: 0, 1, 2, 3 give (0, 1, 2) and (0, 2, 3).
      for (size_t i = 1; i + 1 < order.size(); ++i) triangle(order[0], order[i], order[i + 1]);
    }
    builder.Complete(firstVertex, firstIndex, !normals.empty(), !tangents.empty());
    // Given tangents are put right only after Complete, since the normals they must be
    // perpendicular to may have been made there.
    if (!tangents.empty()) {
      for (size_t v = firstVertex; v < builder.vertices.size(); ++v)
        MeshBuilder::OrthogonalTangent(&builder.vertices[v]);
    }
    return true;
  }

  // The node's placement relative to its parent. A matrix in the file is used as it is; otherwise
  // translation, rotation and scale are combined, each staying the identity when the file leaves
  // it out.
  static Matrix LocalTransform(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
      Matrix m;
      std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
      return m;
    }
    Matrix t = kIdentity, r = kIdentity, s = kIdentity;
    if (node.translation.size() == 3) {
      t[12] = node.translation[0];
      t[13] = node.translation[1];
      t[14] = node.translation[2];
    }
    if (node.rotation.size() == 4) {
      // glTF stores a quaternion as x, y, z, w, and the formula below expects unit length. A
      // quarter turn about z, (0, 0, 0.7071, 0.7071), gives a first column of about (0, 1, 0): the
      // x axis turns onto y.
      const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
      r = {1 - 2 * (y * y + z * z),
           2 * (x * y + z * w),
           2 * (x * z - y * w),
           0,
           2 * (x * y - z * w),
           1 - 2 * (x * x + z * z),
           2 * (y * z + x * w),
           0,
           2 * (x * z + y * w),
           2 * (y * z - x * w),
           1 - 2 * (x * x + y * y),
           0,
           0,
           0,
           0,
           1};
    }
    if (node.scale.size() == 3) {
      s[0] = node.scale[0];
      s[5] = node.scale[1];
      s[10] = node.scale[2];
    }
    // Scale acts first, then rotation, then translation. In another order a scale would also
    // stretch the offset, or shear a rotated node.
    return Multiply(t, Multiply(r, s));
  }

  // Adds a node's mesh and then its children, depth first, each placed by the product of the
  // matrices above it.
  bool AddNode(int nodeIndex, const Matrix& parent, std::string* reason) {
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= model.nodes.size()) {
      *reason = "node " + std::to_string(nodeIndex) + " does not exist";
      return false;
    }
    // The nodes of a glTF form trees; one reached twice would be drawn once
    // per path to it, or forever in a cycle.
    if (visited[static_cast<size_t>(nodeIndex)]) {
      *reason = "node " + std::to_string(nodeIndex) + " is reached twice; a glTF's nodes form trees";
      return false;
    }
    // Marked before the children are walked, so that a cycle leading back here is caught on its
    // second arrival.
    visited[static_cast<size_t>(nodeIndex)] = true;
    const tinygltf::Node& node = model.nodes[static_cast<size_t>(nodeIndex)];
    const Matrix transform = Multiply(parent, LocalTransform(node));
    if (node.mesh >= 0) {
      if (static_cast<size_t>(node.mesh) >= model.meshes.size()) {
        *reason = "node " + std::to_string(nodeIndex) + "'s mesh does not exist";
        return false;
      }
      if (!AddMesh(node.mesh, transform, reason)) return false;
    }
    for (int child : node.children) {
      if (!AddNode(child, transform, reason)) return false;
    }
    return true;
  }

  // The default scene, else the first, else every node no other holds.
  bool AddScene(std::string* reason) {
    int scene = model.defaultScene >= 0 ? model.defaultScene : model.scenes.empty() ? -1 : 0;
    if (scene >= static_cast<int>(model.scenes.size())) {
      *reason = "its default scene does not exist";
      return false;
    }
    std::vector<int> roots;
    if (scene >= 0) {
      roots = model.scenes[static_cast<size_t>(scene)].nodes;
    } else {
      // Marks each node that some other lists as a child; the ones left unmarked are the roots.
      // Child numbers out of range are passed over here, and AddNode refuses them if the walk gets
      // to them.
      std::vector<bool> held(model.nodes.size());
      for (const tinygltf::Node& node : model.nodes) {
        for (int child : node.children) {
          if (child >= 0 && static_cast<size_t>(child) < held.size()) held[static_cast<size_t>(child)] = true;
        }
      }
      for (size_t n = 0; n < held.size(); ++n) {
        if (!held[n]) roots.push_back(static_cast<int>(n));
      }
    }
    for (int root : roots) {
      if (!AddNode(root, kIdentity, reason)) return false;
    }
    return true;
  }
};

std::vector<std::string> GltfNames(const tinygltf::Model& model) {
  std::vector<std::string> names;
  for (const tinygltf::Node& node : model.nodes) {
    if (!node.name.empty()) names.push_back(node.name);
  }
  for (const tinygltf::Mesh& mesh : model.meshes) {
    if (!mesh.name.empty()) names.push_back(mesh.name);
  }
  return names;
}

// Adds the selected part to the import's builder. A mesh chosen by index or by its own name keeps
// its own coordinates; a node chosen by name brings its children and its own transform, but not
// those of the nodes above it.
bool ImportGltf(const tinygltf::Model& model, const ModelSelection& selection, GltfImport* import,
                std::string* reason) {
  import->visited.assign(model.nodes.size(), false);
  switch (selection.by) {
    case ModelSelection::By::kEverything: return import->AddScene(reason);
    case ModelSelection::By::kIndex:
      if (selection.index < 0 || static_cast<uint64_t>(selection.index) >= model.meshes.size()) {
        *reason = "it has no mesh " + std::to_string(selection.index) + " (it has " +
                  std::to_string(model.meshes.size()) + ")";
        return false;
      }
      return import->AddMesh(static_cast<int>(selection.index), kIdentity, reason);
    case ModelSelection::By::kName:
      // Nodes are tried before meshes, and the first with the name wins, so a node and a mesh of
      // the same name resolve to the node.
      for (size_t n = 0; n < model.nodes.size(); ++n) {
        if (model.nodes[n].name == selection.name) return import->AddNode(static_cast<int>(n), kIdentity, reason);
      }
      for (size_t m = 0; m < model.meshes.size(); ++m) {
        if (model.meshes[m].name == selection.name) return import->AddMesh(static_cast<int>(m), kIdentity, reason);
      }
      *reason = "it has no node or mesh named '" + selection.name + "'" + DidYouMean(selection.name, GltfNames(model));
      return false;
  }
  return false;
}

// The first material the selection's primitives use.
int GltfMaterial(const tinygltf::Model& model, const ModelSelection& selection) {
  std::vector<int> meshes;
  if (selection.by == ModelSelection::By::kIndex) {
    meshes.push_back(static_cast<int>(selection.index));
  } else {
    for (size_t m = 0; m < model.meshes.size(); ++m) {
      if (selection.by == ModelSelection::By::kEverything || model.meshes[m].name == selection.name) {
        meshes.push_back(static_cast<int>(m));
      }
    }
    for (const tinygltf::Node& node : model.nodes) {
      if (selection.by == ModelSelection::By::kName && node.name == selection.name && node.mesh >= 0) {
        // Put in front of the meshes that carry the name themselves, since ImportGltf also prefers
        // nodes to meshes.
        meshes.insert(meshes.begin(), node.mesh);
      }
    }
  }
  for (int m : meshes) {
    // The selected index and the nodes' mesh numbers arrive here unchecked, so they are tested
    // before the mesh is read.
    if (m < 0 || static_cast<size_t>(m) >= model.meshes.size()) continue;
    for (const tinygltf::Primitive& primitive : model.meshes[static_cast<size_t>(m)].primitives) {
      if (primitive.material >= 0 && static_cast<size_t>(primitive.material) < model.materials.size()) {
        return primitive.material;
      }
    }
  }
  return -1;
}

// Follows material, base colour texture and image to the picture's encoded bytes. These stand in
// one of three places, tried in turn: a buffer view, the decoded data URI that KeepEncodedImage
// kept, or a file beside the model.
bool GltfImage(const std::string& name, const tinygltf::Model& model, const ModelSelection& selection,
               const ModelFileReader& read, std::vector<uint8_t>* image, std::string* reason) {
  const int material = GltfMaterial(model, selection);
  if (material < 0) {
    *reason = "it has no material for " + selection.Describe();
    return false;
  }
  // The number is negative when the material has no such texture, which the test below turns into
  // a reason.
  const int texture = model.materials[static_cast<size_t>(material)].pbrMetallicRoughness.baseColorTexture.index;
  if (texture < 0 || static_cast<size_t>(texture) >= model.textures.size() ||
      model.textures[static_cast<size_t>(texture)].source < 0 ||
      static_cast<size_t>(model.textures[static_cast<size_t>(texture)].source) >= model.images.size()) {
    *reason = "its material " + std::to_string(material) + " has no base colour texture";
    return false;
  }
  const tinygltf::Image& source =
      model.images[static_cast<size_t>(model.textures[static_cast<size_t>(texture)].source)];
  if (source.bufferView >= 0) {
    size_t length = 0;
    const uint8_t* bytes = ViewBytes(model, source.bufferView, &length);
    if (!bytes) {
      *reason = "its image's buffer view lies outside its buffer";
      return false;
    }
    // Copied, because the view points into the model, which the caller drops after the import.
    image->assign(bytes, bytes + length);
    return true;
  }
  if (!source.image.empty()) {
    image->assign(source.image.begin(), source.image.end());
    return true;
  }
  // A URI in glTF is percent-encoded and relative to the model's folder, while `read` wants a
  // plain file name.
  const std::string file = ProductionFile::FolderOf(name) + PercentDecoded(source.uri);
  if (read(file, image, reason)) return true;
  *reason = "its image '" + file + "': " + *reason;
  return false;
}

// ---- OBJ -------------------------------------------------------------------

// Material libraries come through the same checked reads as the model.
class ObjMaterials : public tinyobj::MaterialReader {
 public:
  // Keeps a reference to `read`, which must outlive the object; the folder is copied.
  ObjMaterials(const std::string& folder, const ModelFileReader& read) : folder_(folder), read_(read) {}

  bool operator()(const std::string& library, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* names, std::string* warning, std::string* error) override {
    std::vector<uint8_t> bytes;
    std::string reason;
    const std::string file = folder_ + library;
    if (!read_(file, &bytes, &reason)) {
      // A model without its materials still has its shape.
      if (warning) *warning += "material library '" + file + "': " + reason + "\n";
      return false;
    }
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    tinyobj::LoadMtl(names, materials, &stream, warning, error);
    return true;
  }

 private:
  std::string folder_;
  const ModelFileReader& read_;
};

// What the OBJ reader yields: shared lists of positions, texture coordinates and normals, shapes
// whose faces index them, and the materials those faces name by number.
struct ObjModel {
  tinyobj::attrib_t attributes;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
};

// The OBJ text without its "vw" lines: skin weights draw nothing here, and
// the reader turns their joint numbers to int unchecked. A line ends where
// the reader ends one, at '\n' or '\r', and each ending stays, so line
// numbers in its messages stay the file's.
std::string WithoutSkinWeights(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    // Spaces and tabs may stand before the keyword, so they are skipped for the test alone; a line
    // that is kept is copied whole, indentation included.
    size_t first = start;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t')) ++first;
    const bool weights = end - first >= 3 && bytes[first] == 'v' && bytes[first + 1] == 'w' &&
                         (bytes[first + 2] == ' ' || bytes[first + 2] == '\t');
    if (!weights) text.append(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
    if (end < bytes.size()) text += static_cast<char>(bytes[end]);
    // Steps over the line ending. With "\r\n" the '\n' then forms an empty line of its own, and
    // both characters are kept.
    start = end + 1;
  }
  return text;
}

bool LoadObj(const std::string& name, const std::vector<uint8_t>& bytes, const ModelFileReader& read, ObjModel* model,
             std::string* reason) {
  ObjMaterials materials(ProductionFile::FolderOf(name), read);
  // The filtered text is what gets parsed, and the material reader is passed along so that
  // libraries are fetched while the file is read. The `true` asks for faces split into triangles,
  // so ImportObj can take the indices in threes.
  std::istringstream stream(WithoutSkinWeights(bytes));
  std::string warning, error;
  if (!tinyobj::LoadObj(&model->attributes, &model->shapes, &model->materials, &warning, &error, &stream, &materials,
                        true, false)) {
    while (!error.empty() && error.back() == '\n') error.pop_back();
    *reason = "it is not an OBJ file the player can read: " + (error.empty() ? std::string("no reason given") : error);
    return false;
  }
  return true;
}

// The numbers of the shapes the selection picks; several may share a name, and all of them are
// taken. `reason` is set only when an index or name matches nothing: a whole model without shapes
// gives an empty list and leaves `reason` alone.
std::vector<size_t> ObjShapes(const ObjModel& model, const ModelSelection& selection, std::string* reason) {
  std::vector<size_t> chosen;
  for (size_t s = 0; s < model.shapes.size(); ++s) {
    if (selection.by == ModelSelection::By::kEverything ||
        (selection.by == ModelSelection::By::kIndex && static_cast<int64_t>(s) == selection.index) ||
        (selection.by == ModelSelection::By::kName && model.shapes[s].name == selection.name)) {
      chosen.push_back(s);
    }
  }
  if (chosen.empty() && selection.by != ModelSelection::By::kEverything) {
    std::vector<std::string> names;
    for (const tinyobj::shape_t& shape : model.shapes) names.push_back(shape.name);
    *reason = selection.by == ModelSelection::By::kIndex
                  ? "it has no object " + std::to_string(selection.index) + " (it has " +
                        std::to_string(model.shapes.size()) + ")"
                  : "it has no object or group named '" + selection.name + "'" + DidYouMean(selection.name, names);
  }
  return chosen;
}

// Merges OBJ's separate numbering of positions, texture coordinates and normals into single
// vertices. An empty whole model passes here and is refused by Finish for holding no triangles.
bool ImportObj(const ObjModel& model, const ModelSelection& selection, MeshBuilder* builder, std::string* reason) {
  const std::vector<size_t> shapes = ObjShapes(model, selection, reason);
  if (shapes.empty() && selection.by != ModelSelection::By::kEverything) return false;
  const tinyobj::attrib_t& a = model.attributes;
  const size_t positions = a.vertices.size() / 3, texCoords = a.texcoords.size() / 2, normals = a.normals.size() / 3;
  // Maps each combination of the three numbers to the vertex made for it. Corners 1/1/1 and 1/1/2
  // share a position but differ in normal, so they become two vertices; a second 1/1/1 reuses the
  // first.
  std::map<std::tuple<int, int, int>, uint32_t> made;
  bool allNormals = true;
  for (size_t s : shapes) {
    for (const tinyobj::index_t& index : model.shapes[s].mesh.indices) {
      const auto key = std::make_tuple(index.vertex_index, index.texcoord_index, index.normal_index);
      auto found = made.find(key);
      if (found != made.end()) {
        builder->indices.push_back(found->second);
        continue;
      }
      // -1 is "none" for the texture coordinate and the normal.
      auto outside = [](int number, size_t count, bool optional) {
        // The reader's numbers count from 0. A position is required, so for it even -1 is out of
        // range.
        return number < (optional ? -1 : 0) || (number >= 0 && static_cast<size_t>(number) >= count);
      };
      if (outside(index.vertex_index, positions, false) || outside(index.texcoord_index, texCoords, true) ||
          outside(index.normal_index, normals, true)) {
        *reason = "a face names a vertex, texture coordinate or normal the file does not have";
        return false;
      }
      Vertex vertex;
      const auto p = static_cast<size_t>(index.vertex_index) * 3;
      vertex.position = {a.vertices[p], a.vertices[p + 1], a.vertices[p + 2]};
      if (index.texcoord_index >= 0) {
        const auto t = static_cast<size_t>(index.texcoord_index) * 2;
        // Taken as it stands, unlike glTF's: v in an OBJ file already counts from the bottom of
        // the image.
        vertex.texCoord = {a.texcoords[t], a.texcoords[t + 1]};
      }
      if (index.normal_index >= 0) {
        const auto n = static_cast<size_t>(index.normal_index) * 3;
        vertex.normal = {a.normals[n], a.normals[n + 1], a.normals[n + 2]};
        if (!Normalize(&vertex.normal)) vertex.normal = {0, 1, 0};
      } else {
        // One corner without a normal is enough to have the normals of the whole selection made
        // afresh in Complete, which replaces those the file gave.
        allNormals = false;
      }
      const auto number = static_cast<uint32_t>(builder->vertices.size());
      made.emplace(key, number);
      builder->vertices.push_back(vertex);
      builder->indices.push_back(number);
    }
  }
  // The builder was empty at the start, so completing runs from its first vertex and index. OBJ
  // has no tangents, so they are always made.
  builder->Complete(0, 0, allNormals, false);
  return true;
}

// Takes the first face material, in the order of the selected shapes, that names a diffuse
// texture. If that file cannot be read the search ends there, so the reason speaks of the texture
// the model really asks for.
bool ObjImage(const std::string& name, const ObjModel& model, const ModelSelection& selection,
              const ModelFileReader& read, std::vector<uint8_t>* image, std::string* reason) {
  for (size_t s : ObjShapes(model, selection, reason)) {
    for (int material : model.shapes[s].mesh.material_ids) {
      // A face without a material has a negative number here.
      if (material < 0 || static_cast<size_t>(material) >= model.materials.size()) continue;
      const std::string& texture = model.materials[static_cast<size_t>(material)].diffuse_texname;
      if (texture.empty()) continue;
      const std::string file = ProductionFile::FolderOf(name) + texture;
      if (read(file, image, reason)) return true;
      *reason = "its map_Kd '" + file + "': " + *reason;
      return false;
    }
  }
  // ObjShapes may already have said that the selection matches nothing, and that reason is kept.
  // The test relies on `reason` being empty on entry, which ImportModelImage ensures.
  if (reason->empty()) *reason = "no material of " + selection.Describe() + " has a map_Kd";
  return false;
}

// A name that does not end in ".obj" is read as glTF by both import functions.
bool IsObj(const std::string& name) { return EndsWith(Lowercase(name), ".obj"); }

}  // namespace

// Words the selection for use in the middle of a message, such as "it has no material for mesh 2".
std::string ModelSelection::Describe() const {
  switch (by) {
    case By::kName: return "'" + name + "'";
    case By::kIndex: return "mesh " + std::to_string(index);
    default: return "the whole model";
  }
}

bool IsModelFileName(const std::string& name) {
  const std::string lower = Lowercase(name);
  return EndsWith(lower, ".gltf") || EndsWith(lower, ".glb") || EndsWith(lower, ".obj");
}

// Loads the model, gathers the selection and converts it. `mesh` changes only when the import
// succeeds, since Finish is the one step that writes it.
bool ImportModelMesh(const std::string& name, const std::vector<uint8_t>& bytes, const ModelSelection& selection,
                     const ModelFileReader& read, ImportedMesh* mesh, std::string* reason) {
  MeshBuilder builder;
  if (IsObj(name)) {
    ObjModel model;
    if (!LoadObj(name, bytes, read, &model, reason) || !ImportObj(model, selection, &builder, reason)) return false;
  } else {
    tinygltf::Model model;
    if (!LoadGltf(name, bytes, read, &model, reason)) return false;
    // The import refers to `model`, so both stay in this block; only the gathered data is moved
    // out to be finished below.
    GltfImport import{model, {}, {}};
    if (!ImportGltf(model, selection, &import, reason)) return false;
    builder = std::move(import.builder);
  }
  return builder.Finish(mesh, reason);
}

bool ImportModelImage(const std::string& name, const std::vector<uint8_t>& bytes, const ModelSelection& selection,
                      const ModelFileReader& read, std::vector<uint8_t>* image, std::string* reason) {
  // Cleared first because ObjImage takes a reason that is not empty as one already given; text
  // left from an earlier call would hide its own.
  reason->clear();
  if (IsObj(name)) {
    ObjModel model;
    return LoadObj(name, bytes, read, &model, reason) && ObjImage(name, model, selection, read, image, reason);
  }
  tinygltf::Model model;
  return LoadGltf(name, bytes, read, &model, reason) && GltfImage(name, model, selection, read, image, reason);
}

}  // namespace document
