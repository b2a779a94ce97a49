/*
 * Draws one scene in two stages and feeds clip time to the time nodes it depends on. Operate
 * gathers those nodes into sceneTimes, and SetTime writes the time into them. Render first draws
 * the drawables into the shadow map as the skylight sees them, then draws them again from the
 * camera, to the screen or to the G-buffer. The stages share one GlobalUniforms, whose camera and
 * projection are replaced between them, so the order of the assignments matters. Render does not
 * set the time itself, so SetTime has to come before it.
 */
#include "scene/SceneNode.h"

#include <typeinfo>

#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "render/GlobalUniforms.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "scene/CameraNode.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/SceneTimeNode.h"

using namespace core;
using namespace render;

namespace scene {

namespace {

const SlotName kDrawables = MakeSlotName("Drawables");
const SlotName kCamera = MakeSlotName("Camera");
const SlotName kShadowMapSize = MakeSlotName("Shadow map size");
const SlotName kSkylightDirection = MakeSlotName("Skylight direction");
const SlotName kSkylightColor = MakeSlotName("Skylight color");
const SlotName kAmbientFactor = MakeSlotName("Ambient factor");
const SlotName kShadowSpread = MakeSlotName("Shadow spread");
const SlotName kSampleSpread = MakeSlotName("Sample spread");
const SlotName kDofEnabled = MakeSlotName("DOF enabled");
const SlotName kDofFocusDistance = MakeSlotName("DOF focus distance");
const SlotName kDofBlur = MakeSlotName("DOF blur");
// The shadow map's clear colour; only its depth is read.
constexpr uint32_t kShadowClearColor = 0xFF00FF80;
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kOrigin{0, 0, 0};

}  // namespace

SceneNode::SceneNode()
    : Node(NodeType::Scene),
      drawables(this, kDrawables, true),
      camera(this, kCamera, false),
      shadowHalfExtent(this, kShadowMapSize, true, 0, 100),
      skylightDirection(this, kSkylightDirection, true, 0, 1),
      skylightColor(this, kSkylightColor, true, 0, 1),
      ambientFactor(this, kAmbientFactor, true, 0, 1),
      shadowSpread(this, kShadowSpread, true, 0, 30),
      sampleSpread(this, kSampleSpread, true, 0, 20),
      dofEnabled(this, kDofEnabled, true, 0, 1),
      dofFocusDistance(this, kDofFocusDistance, true, 0, 100),
      dofBlur(this, kDofBlur, true, 0, 30),
      sceneTimes(NodeType::Float, this, nullptr, true, false, false) {
  // Half extents: the default box is 60 by 60 units across and 100 along the light.
  shadowHalfExtent.DefaultNode().SetValue({30, 30, 50});
  skylightDirection.DefaultNode().SetValue({0.5f, 0.5f, 0.5f});
  skylightColor.DefaultNode().SetValue({1, 1, 1});
  ambientFactor.DefaultNode().SetValue(0.2f);
  shadowSpread.DefaultNode().SetValue(10);
  sampleSpread.DefaultNode().SetValue(5);
  dofFocusDistance.DefaultNode().SetValue(50);
  dofBlur.DefaultNode().SetValue(10);
}

// Rebuilds the list from nothing, so a time node the scene no longer reaches stops receiving the
// time. The typeid test accepts exactly SceneTimeNode. A class derived from it would be passed
// over.
void SceneNode::Operate() {
  sceneTimes.DisconnectAll(false);
  std::vector<Node*> nodes;
  CollectNodes(this, nodes, CollectMode::Dependencies);
  for (Node* node : nodes) {
    if (typeid(*node) == typeid(SceneTimeNode)) sceneTimes.Connect(node);
  }
}

void SceneNode::SetTime(float time) {
  // Brings sceneTimes up to date first, so that a time node connected since the last call gets its
  // value too.
  Update();
  // By index: what the new values set off may change the list, and copying
  // it would allocate every frame.
  for (size_t i = 0; i < sceneTimes.GetNodeCount(); ++i) {
    static_cast<SceneTimeNode*>(sceneTimes.GetNode(i))->SetValue(time);
  }
}

void SceneNode::Render(RenderTarget& target, GlobalUniforms& globals) {
  // The flag is a float because it sits among the shader globals. It is read once, so both later
  // tests agree.
  const bool direct = globals.gDirectToScreen > 0.5f;
  CameraNode* viewer = camera.Get();
  // Returns before anything is bound or cleared, so the target keeps its contents.
  if (!viewer) return;
  target.BindShadowMap(globals);
  openGLAPI->Clear(true, true, kShadowClearColor);
  Vec3 box = shadowHalfExtent.GetValue();
  // Only this local copy has unit length. gSkylightDirection below receives the slot's value as it
  // stands: the default (0.5, 0.5, 0.5) has length 0.87, and d is about (0.58, 0.58, 0.58).
  Vec3 d = Normalize(skylightDirection.GetValue());
  // The translation brings the camera's target to the origin, around which the light's view is
  // built, so the shadow box follows what the camera looks at.
  globals.gCamera = LookAt(-d, kOrigin, kUp) * Translation(-viewer->GetTarget());
  // The box is centred: a half extent of 30 covers -30 to 30.
  globals.gProjection = Ortho(-box.x, -box.y, box.x, box.y, -box.z, box.z);
  globals.gWorld = Identity();
  // The solid stage needs the light's matrices beside the camera's to look up shadows, so they are
  // copied before viewer->Setup is called.
  globals.gSkylightProjection = globals.gProjection;
  globals.gSkylightCamera = globals.gCamera;
  globals.gSkylightDirection = skylightDirection.GetValue();
  globals.gSkylightColor = skylightColor.GetValue();
  globals.gSkylightAmbient = ambientFactor.GetValue();
  globals.gSkylightSpread = shadowSpread.GetValue();
  globals.gSkylightSampleSpread = sampleSpread.GetValue();
  // Must run while gCamera and gProjection still hold the light's matrices.
  for (size_t i = 0; i < drawables.GetNodeCount(); ++i) {
    drawables.Get(i)->Draw(globals, RenderStage::Shadow, PrimitiveType::Triangles);
  }
  if (direct) {
    target.BindScreen(globals);
  } else {
    target.BindGBuffer(globals);
  }
  // The camera takes over the globals here, after the last shadow draw and before the first solid
  // one.
  viewer->Setup(globals);
  // Handed over once drawing into the shadow map has ended and another target is bound: OpenGL
  // gives no defined result for sampling a texture that is being drawn to.
  globals.gSkylightTexture = target.shadowDepth;
  for (size_t i = 0; i < drawables.GetNodeCount(); ++i) {
    drawables.Get(i)->Draw(globals, RenderStage::Solid, PrimitiveType::Triangles);
  }
  // These settings are for the path through the G-buffer. Drawing direct to the screen leaves
  // their previous values in the globals.
  if (!direct) {
    globals.gPPDofEnabled = dofEnabled.GetValue();
    globals.gPPDofFocusDistance = dofFocusDistance.GetValue();
    globals.gPPDofBlur = dofBlur.GetValue();
  }
}

// A changed connection or value is announced through the queue, not handled at once. Of the
// messages handled here, InputChanged is the one that clears the up-to-date mark, so that the next
// Update gathers the time nodes again.
void SceneNode::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ConnectionChanged || message.kind == MessageKind::ValueChanged) {
    MessageQueue::Get().Post(this, this, MessageKind::OutputChanged, nullptr);
  } else if (message.kind == MessageKind::InputChanged) {
    ClearUpToDate();
  }
}

static NodeClassOf<SceneNode> NodeClass_SceneNode(
    "Scene", {"Drawables seen by a camera under a skylight that casts shadows.",
              {{"Drawables", "the top-level drawables, drawn in order"},
               {"Camera", "the viewer; a scene without one is not drawn"},
               {"Shadow map size", "half extents of the box the skylight's shadows cover: x and y across, z along"},
               {"Skylight direction", "the direction the light comes from, of any length"},
               {"Skylight color", "the light's colour"},
               {"Ambient factor", "the share of ambient light"},
               {"Shadow spread", "shadow softness, for the stubs"},
               {"Sample spread", "shadow sample spacing, for the stubs"},
               {"DOF enabled", "depth of field is on at 0.5 or more"},
               {"DOF focus distance", "the distance in focus, in world units"},
               {"DOF blur", "how much out-of-focus parts blur"}},
              {}});
// SetTime overwrites the value of these nodes, so a value stored in one lasts only until the scene
// next sets the time.
static NodeClassOf<SceneTimeNode> NodeClass_SceneTimeNode(
    "Scene Time", {"The time inside the clip that shows the scene: beats since the clip's start.", {}, {}});

}  // namespace scene
