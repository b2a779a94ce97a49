#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"
#include "scene/Material.h"

namespace render {
struct GlobalUniforms;
}

namespace scene {

class Material;
class MeshNode;

// One object of a scene: a mesh with a material, placed relative to its
// parent, drawn with instancing, and the parent of further drawables.
class Drawable : public core::Node {
 public:
  Drawable();

  core::TypedSlot<core::NodeType::Mesh, MeshNode> mesh;
  core::TypedSlot<core::NodeType::Material, Material> material;
  core::TypedSlot<core::NodeType::Drawable, Drawable> children;
  core::Vec3Slot move;
  core::Vec3Slot rotate;
  // "Scale": the size as a power of two, so 0 keeps it, 1 doubles it and
  // -1 halves it.
  core::FloatSlot log2Scale;
  core::FloatSlot instances;

  // `globals` is read and copied; the copy is what the children inherit.
  // Counts the drawables it draws, children and theirs included, and
  // draws none past 65,536, or once a stop is asked.
  void Draw(const render::GlobalUniforms& globals, RenderStage stage, int32_t primitive);
  void HandleMessage(const core::NodeMessage& message) override;

  // "Instances" as a draw call's count: truncated, never negative.
  static uint32_t InstanceCount(float instances);

 private:
  // False once the tree being drawn may draw no more.
  bool TakeDraw();

  bool reportedOverBudget_ = false;
};

}  // namespace scene
