#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"
#include "scene/Material.h"

class Material;
class MeshNode;
struct GlobalUniforms;

// One object of a scene: a mesh with a material, placed relative to its
// parent, drawn with instancing, and the parent of further drawables.
class Drawable : public Node {
 public:
  Drawable();

  TypedSlot<NodeType::Mesh, MeshNode> mesh;
  TypedSlot<NodeType::Material, Material> material;
  TypedSlot<NodeType::Drawable, Drawable> children;
  Vec3Slot move;
  Vec3Slot rotate;
  // "Scale": the size as a power of two, so 0 keeps it, 1 doubles it and
  // -1 halves it.
  FloatSlot log2Scale;
  FloatSlot instances;

  // `globals` is read and copied; the copy is what the children inherit.
  // Counts the drawables it draws, children and theirs included, and
  // draws none past 65,536, or once a stop is asked.
  void Draw(const GlobalUniforms& globals, RenderStage stage, int32_t primitive);
  void HandleMessage(const NodeMessage& message) override;

  // "Instances" as a draw call's count: truncated, never negative.
  static uint32_t InstanceCount(float instances);

 private:
  // False once the tree being drawn may draw no more.
  bool TakeDraw();

  bool reportedOverBudget_ = false;
};
