#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "scene/Material.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"

namespace scene {

// A ready-made material: its own solid pass from the library's solid stubs,
// the pipeline's shared shadow pass, and the fragment stub's parameters
// offered as its own slots.
class SolidMaterial : public core::Node {
 public:
  SolidMaterial();
  ~SolidMaterial() override;

  core::Node* Resolve() override;
  void HandleMessage(const core::NodeMessage& message) override;

  Material& GetMaterial() { return material_; }
  shaders::Pass& GetPass() { return pass_; }
  shaders::StubNode& GetFragmentStub() { return fragmentStub_; }

 private:
  void ExposeFragmentParameters();

  Material material_;
  shaders::Pass pass_;
  shaders::StubNode vertexStub_;
  shaders::StubNode fragmentStub_;
  core::Slot ownerLink_;
};

}  // namespace scene
