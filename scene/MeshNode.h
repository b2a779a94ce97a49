#pragma once

#include "core/Node.h"

class Mesh;

// Holds one mesh for the drawables that use it.
class MeshNode : public Node {
 public:
  MeshNode() : Node(NodeType::Mesh) {}

  Mesh* GetMesh() const { return mesh_; }
  // Releases the previous mesh through the resource manager and tells the
  // readers of this node.
  void SetMesh(Mesh* mesh);

 protected:
  Mesh* mesh_ = nullptr;
};

// The document's "Static Mesh": owns its mesh.
class StaticMeshNode : public MeshNode {
 public:
  ~StaticMeshNode() override;
};
