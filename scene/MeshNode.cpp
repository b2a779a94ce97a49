#include "scene/MeshNode.h"

#include "core/NodeClass.h"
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
