/*
 * Registers the "Static Mesh" and "Texture" node classes and settles who releases the GPU objects
 * they hold. Each registration ties a class to the description of its document entry and to the
 * function that reads the entry. That reader builds a mesh or texture through the resource manager
 * and stores it in the node with SetMesh or SetValue. From then on the node owns it, and its
 * destructor hands it back to the resource manager.
 */
#include "scene/MeshNode.h"

#include "core/NodeClass.h"
#include "core/ValueNode.h"
#include "render/ResourceManager.h"
#include "scene/MeshPayload.h"
#include "scene/TexturePayload.h"

using namespace core;
using namespace render;

namespace scene {

// Takes over the new mesh and deletes the one held before, so it must not be called with the mesh
// the node already holds. Null is allowed and leaves the node empty. Readers are notified last,
// when GetMesh already returns the new pointer.
void MeshNode::SetMesh(Mesh* mesh) {
  if (mesh_ && resourceManager) resourceManager->DeleteMesh(mesh_);
  mesh_ = mesh;
  Notify(MessageKind::ValueChanged);
}

// MeshNode has no destructor that releases the mesh, so ownership at the end of life lies here. A
// class derived from MeshNode directly has to release its own. The test of resourceManager lets a
// node be destroyed when there is no manager.
StaticMeshNode::~StaticMeshNode() {
  if (mesh_ && resourceManager) resourceManager->DeleteMesh(mesh_);
}

// The bits of "format" add up: 5 is position and normal, 3 + 3 = 6 floats a vertex, so 4 vertices
// take 24 numbers in "vertices". This text describes what ReadMeshPayload accepts, so the two have
// to change together.
static NodeClassOf<StaticMeshNode> NodeClass_StaticMeshNode(
    "Static Mesh",
    {"Geometry held in the document, or read from a model file: triangles of interleaved vertices. Seen from "
     "outside, a triangle's corners turn clockwise.",
     {},
     {{"format", NodeClassDoc::Json::Integer,
       "integer: the vertex format mask; bit 0 position (3 floats, aPosition), bit 1 texture coordinate (2 floats, "
       "aTexCoord), bit 2 normal (3 floats, aNormal), bit 3 tangent (3 floats, aTangent), interleaved in bit order: "
       "15 is 11 floats a vertex",
       true},
      {"vertexcount", NodeClassDoc::Json::Integer, "integer: the number of vertices", true},
      {"vertices", NodeClassDoc::Json::Numbers,
       "array of numbers: vertexcount times the floats of one vertex; missing ones are 0", true},
      {"indexcount", NodeClassDoc::Json::Integer, "integer: the number of indices; needed with \"indices\""},
      {"indices", NodeClassDoc::Json::Indices,
       "array of unsigned integers: three per triangle; without it the vertices are drawn in order, three a "
       "triangle"},
      {"file", NodeClassDoc::Json::String,
       "string: a model file of the production (\".gltf\" with its buffers, \".glb\" or \".obj\"), by its path from "
       "the production's folder with '/' between folders; read as format 15, with normals and tangents made where "
       "the file has none and its anticlockwise faces turned",
       false, true},
      {"mesh", NodeClassDoc::Json::NameOrIndex,
       "string or integer, with \"file\": the glTF node or mesh, or OBJ object or group, of that name, or the mesh "
       "(OBJ object) of that number from 0; without it the file's whole scene is merged, node transforms applied"}}},
    &ReadMeshPayload);

namespace {

// A document's texture: the node owns the GPU texture its payload made, so
// the texture goes when the document does.
class LoadedTextureNode : public TextureNode {
 public:
  ~LoadedTextureNode() override {
    // GetValue returns the address of the stored texture pointer, hence the dereference.
    if (resourceManager) resourceManager->DeleteTexture(*GetValue());
  }
};

}  // namespace

// Registered with LoadedTextureNode, not with plain TextureNode, whose textures this destructor
// would not release. Rows in "base64" start at the bottom, while a file's top row is the texture's
// top.
static NodeClassOf<LoadedTextureNode> NodeClass_TextureNode(
    "Texture",
    {"A 2D image held in the document or read from an image file, repeating, with mipmaps.",
     {},
     {{"width", NodeClassDoc::Json::Integer, "integer: width in pixels", true},
      {"height", NodeClassDoc::Json::Integer, "integer: height in pixels", true},
      {"type", NodeClassDoc::Json::String,
       "string: \"RGBA8\" (4 bytes a pixel), \"RGBA16\" (8, unsigned 16-bit), \"RGBA16F\" (8, half floats) or "
       "\"RGBA32F\" (16, floats); channels in the order blue, green, red, alpha, little-endian",
       true},
      {"base64", NodeClassDoc::Json::String,
       "string: the pixel bytes in standard Base64 without line breaks; rows packed, the bottom row (v = 0) first",
       true},
      {"file", NodeClassDoc::Json::String,
       "string: a PNG (8 or 16 bits a channel, any colour type) or JPEG file of the production, by its path from the "
       "production's folder with '/' between folders; or a model file (\".gltf\", \".glb\", \".obj\"), whose base "
       "colour image (glTF baseColorTexture, OBJ map_Kd) is read. \"type\" is then optional: without it a 16-bit "
       "PNG is RGBA16 and any other image RGBA8. The file's top row is the texture's top (v = 1)",
       false, true},
      {"mesh", NodeClassDoc::Json::NameOrIndex,
       "string or integer, with a model \"file\": whose material's image, as a Static Mesh's \"mesh\" picks; without "
       "it the first material of the file"}}},
    &ReadTexturePayload);

}  // namespace scene
