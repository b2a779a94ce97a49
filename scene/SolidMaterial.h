#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "scene/Material.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"

// A ready-made material: its own solid pass from the library's solid stubs,
// the pipeline's shared shadow pass, and the fragment stub's parameters
// offered as its own slots.
class SolidMaterial : public Node {
 public:
  SolidMaterial();
  ~SolidMaterial() override;

  Node* Resolve() override;
  void HandleMessage(const NodeMessage& message) override;

  Material& GetMaterial() { return material_; }
  Pass& GetPass() { return pass_; }
  StubNode& GetFragmentStub() { return fragmentStub_; }

 private:
  void ExposeFragmentParameters();

  Material material_;
  Pass pass_;
  StubNode vertexStub_;
  StubNode fragmentStub_;
  Slot ownerLink_;
};
