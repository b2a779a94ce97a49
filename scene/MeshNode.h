#pragma once

#include "core/Node.h"

namespace render {
class Mesh;
}

namespace scene {

// Holds one mesh for the drawables that use it.
class MeshNode : public core::Node {
 public:
  MeshNode() : core::Node(core::NodeType::Mesh) {}

  render::Mesh* GetMesh() const { return mesh_; }
  // Releases the previous mesh through the resource manager and tells the
  // readers of this node.
  void SetMesh(render::Mesh* mesh);

 protected:
  render::Mesh* mesh_ = nullptr;
};

// The document's "Static Mesh": owns its mesh.
class StaticMeshNode : public MeshNode {
 public:
  ~StaticMeshNode() override;
};

}  // namespace scene
