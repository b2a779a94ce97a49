#include "scene/MeshNode.h"

#include "core/NodeClass.h"
#include "core/ValueNode.h"
#include "render/ResourceManager.h"

void MeshNode::SetMesh(Mesh* mesh) {
  if (mesh_ && resourceManager) resourceManager->DeleteMesh(mesh_);
  mesh_ = mesh;
  Notify(MessageKind::ValueChanged);
}

StaticMeshNode::~StaticMeshNode() {
  if (mesh_ && resourceManager) resourceManager->DeleteMesh(mesh_);
}

static NodeClassOf<StaticMeshNode> NodeClass_StaticMeshNode("Static Mesh");

namespace {

// A document's texture: the node owns the GPU texture its payload made, so
// the texture goes when the document does.
class LoadedTextureNode : public TextureNode {
 public:
  ~LoadedTextureNode() override {
    if (resourceManager) resourceManager->DeleteTexture(*GetValue());
  }
};

}  // namespace

static NodeClassOf<LoadedTextureNode> NodeClass_TextureNode("Texture");
