#include "scene/Material.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "pipeline/RenderPipeline.h"
#include "scene/SolidMaterial.h"
#include "shaders/StubLibrary.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace pipeline;

namespace scene {

namespace {

const SlotName kSolidPass = MakeSlotName("Solid Pass");
const SlotName kShadowPass = MakeSlotName("Shadow Pass");
constexpr const char* kSolidVertexStub = "material/solid/solidPass-vertex";
constexpr const char* kSolidFragmentStub = "material/solid/solidPass-fragment";
constexpr float kNoBlending = 1.0f;
constexpr float kCullFrontFaces = 0.0f;

// The library stub's text node, shared rather than copied.
Node* LibraryText(const char* name) {
  if (!stubLibrary || !stubLibrary->HasStub(name)) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"SolidMaterial::SolidMaterial"),
                  "The stub library holds no \"%s\"; the solid material draws nothing.", name);
    return nullptr;
  }
  return stubLibrary->GetStub(name)->source.GetNode();
}

}  // namespace

Material::Material()
    : Node(NodeType::Material), solidPass(this, kSolidPass, false), shadowPass(this, kShadowPass, false) {}

Pass* Material::GetPass(RenderStage stage) const {
  if (stage == RenderStage::Shadow) return shadowPass.Get();
  if (stage == RenderStage::Solid) return solidPass.Get();
  return nullptr;
}

void Material::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ConnectionChanged) {
    MessageQueue::Get().Post(nullptr, this, MessageKind::OutputChanged, nullptr);
  }
}

SolidMaterial::SolidMaterial()
    : Node(NodeType::Material), ownerLink_(NodeType::Any, this, nullptr, false, false, false) {
  if (renderPipeline) material_.shadowPass.Connect(&renderPipeline->GetShadowPass());
  // Named as the library's stubs of the same text, so a compiler message
  // names the file to open, not the text's own name that other stubs share.
  vertexStub_.SetName(kSolidVertexStub);
  fragmentStub_.SetName(kSolidFragmentStub);
  vertexStub_.SetLogSubject(this);
  fragmentStub_.SetLogSubject(this);
  pass_.SetLogSubject(this);
  if (Node* text = LibraryText(kSolidVertexStub)) vertexStub_.source.Connect(text);
  if (Node* text = LibraryText(kSolidFragmentStub)) fragmentStub_.source.Connect(text);
  pass_.vertexShader.Connect(&vertexStub_);
  pass_.fragmentShader.Connect(&fragmentStub_);
  pass_.renderState.depthTest = true;
  pass_.blending.DefaultNode().SetValue(kNoBlending);
  pass_.faceMode.DefaultNode().SetValue(kCullFrontFaces);
  material_.solidPass.Connect(&pass_);
  ownerLink_.Connect(&material_);
  fragmentStub_.Update();
  ExposeFragmentParameters();
}

SolidMaterial::~SolidMaterial() {
  // Our lists hold the stub's slots, which die with the stub before us.
  ClearSlots();
}

Node* SolidMaterial::Resolve() { return &material_; }

void SolidMaterial::ExposeFragmentParameters() {
  // No update here: the stub re-analyses when its pass next builds, and then
  // tells us again. Updating from this handler would analyse a text that is
  // only passing through, such as the empty one left when the library goes.
  // Every change below the stub passes through here; most leave its slots
  // as they were, and listing the same slots again is news to no one.
  if (std::ranges::equal(GetInputSlots(), fragmentStub_.GetInputSlots())) return;
  ClearSlots();
  for (Slot* slot : fragmentStub_.GetInputSlots()) AddSlot(slot, true, true);
}

void SolidMaterial::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::InputChanged) ExposeFragmentParameters();
}

static NodeClassOf<Material> NodeClass_Material(
    "Material", {"How a drawable is drawn: one pass for each of a scene's two stages.",
                 {{"Solid Pass", "the pass of the solid stage, seen by the camera"},
                  {"Shadow Pass", "the pass of the shadow stage, seen by the skylight; without it no shadow is cast"}},
                 {}});
static NodeClassOf<SolidMaterial> NodeClass_SolidMaterial(
    "Solid Material",
    {"A ready-made material: the engine's solid stubs with a shadow. Its slots are the parameters of the stub "
     "engine/main/material/solid/solidPass-fragment.shader.",
     {},
     {},
     false,
     true});

}  // namespace scene
