/*
 * Draws a tree of objects, each placed relative to its parent. Draw works on its own copy of the
 * uniforms, adds its transform, draws its mesh with the material's pass for the stage, then hands
 * the copy to its children. The recursion shares three file-wide variables for depth, remaining
 * draws and stopping, which TakeDraw resets when an outermost drawable begins. They have no lock,
 * so trees must be drawn one at a time.
 */
#include "scene/Drawable.h"

#include <cmath>

#include "core/Logger.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "platform/StopRequest.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "scene/Material.h"
#include "scene/MeshNode.h"
#include "shaders/Pass.h"

using namespace core;
using namespace render;
using namespace shaders;

namespace scene {

namespace {

const SlotName kMesh = MakeSlotName("Mesh");
const SlotName kMaterial = MakeSlotName("Material");
const SlotName kChildren = MakeSlotName("Children");
const SlotName kMove = MakeSlotName("Move");
const SlotName kRotate = MakeSlotName("Rotate");
const SlotName kScale = MakeSlotName("Scale");
const SlotName kInstances = MakeSlotName("Instances");
constexpr float kMoveRange = 100.0f;
constexpr float kPi = 3.14159265f;
constexpr float kUnitMinimum = 0.0f;
constexpr float kUnitMaximum = 1.0f;
constexpr float kDefaultInstances = 1.0f;
// Far beyond any real production; keeps a hostile count from stalling a frame.
constexpr float kMaxInstances = 1048576.0f;
// Children nest a few levels; this bounds the recursion of a hostile document.
constexpr int kMaxChildDepth = 256;
// How deep the running Draw is nested. Zero marks the outermost drawable, which is how TakeDraw
// recognises a new tree.
int childDepth = 0;
// A drawable is drawn once for every path to it through "Children", so a
// few dozen nodes listing each other twice over make millions of paths.
// Counted from each drawable a scene lists; far beyond any real scene, and
// keeps every frame finite.
constexpr int64_t kMaxDrawsPerTree = 65536;
int64_t drawsLeft = kMaxDrawsPerTree;
// A stop request ends a long frame too, not only the next one.
constexpr int64_t kDrawsBetweenStopChecks = 256;
// Once set, every further Draw of this tree returns at once, so the recursion unwinds quickly.
bool stopped = false;

bool IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

Drawable::Drawable()
    : Node(NodeType::Drawable),
      mesh(this, kMesh, false),
      material(this, kMaterial, false),
      children(this, kChildren, true),
      move(this, kMove, true, -kMoveRange, kMoveRange),
      rotate(this, kRotate, true, -kPi, kPi),
      log2Scale(this, kScale, true, kUnitMinimum, kUnitMaximum),
      instances(this, kInstances, true, kUnitMinimum, kUnitMaximum) {
  instances.DefaultNode().SetValue(kDefaultInstances);
}

uint32_t Drawable::InstanceCount(float value) {
  // Written as a negation so that NaN gives 0 as well. 0.5 gives 0 and 2.9 gives 2.
  if (!(value >= 1.0f)) return 0;
  // The limit comes before the cast, because converting a float too large for the integer type is
  // undefined.
  if (value > kMaxInstances) return static_cast<uint32_t>(kMaxInstances);
  return static_cast<uint32_t>(value);
}

// Takes one draw from the tree's budget. Draw calls it first, so a drawable with nothing to show
// is counted too.
bool Drawable::TakeDraw() {
  if (childDepth == 0) {
    drawsLeft = kMaxDrawsPerTree;
    stopped = false;
  }
  if (stopped) return false;
  // 65536 is a multiple of 256, so the first draw of a tree asks for a stop, and then every 256th
  // after it.
  if (drawsLeft % kDrawsBetweenStopChecks == 0 && platform::StopRequested()) {
    stopped = true;
    return false;
  }
  if (drawsLeft > 0) {
    --drawsLeft;
    return true;
  }
  stopped = true;
  // Once for the node, not once a frame.
  if (!reportedOverBudget_) {
    reportedOverBudget_ = true;
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Drawable::Draw"),
                  "A drawable and its children are drawn at most %lld times a frame, each path through "
                  "\"Children\" counted; %s and the drawables after it are not drawn.",
                  static_cast<long long>(kMaxDrawsPerTree), Describe().c_str());
  }
  return false;
}

void Drawable::Draw(const GlobalUniforms& globals, RenderStage stage, int32_t primitive) {
  if (!TakeDraw()) return;
  // A copy, so that siblings and the caller do not see this drawable's transform.
  GlobalUniforms local = globals;
  Material* materialNode = material.Get();
  MeshNode* meshNode = mesh.Get();
  if (children.GetNodeCount() == 0 && (!materialNode || !meshNode)) return;
  Matrix world = local.gWorld;
  Vec3 m = move.GetValue();
  // A move of zero would multiply by the identity, so it is skipped. The same goes for rotation
  // and scale below.
  if (!IsZero(m)) world = world * Translation(m);
  Vec3 r = rotate.GetValue();
  // Each matrix is multiplied on the right, so a vertex is scaled first, then rotated, then moved,
  // and the parent's transform comes last.
  if (!IsZero(r)) world = world * QuaternionToMatrix(EulerToQuaternion(r.x, r.y, r.z));
  float s = log2Scale.GetValue();
  if (s != 0) {
    // A slot value of 3 gives a factor of 8, and -1 gives 0.5. The factor is never negative, so
    // scaling cannot mirror the mesh.
    float k = powf(2.0f, s);
    world = world * Scale({k, k, k});
  }
  local.gWorld = world;
  // These three depend on gWorld and on each other, so they are worked out after it and in this
  // order.
  local.gView = local.gCamera * local.gWorld;
  local.gTransformation = local.gProjection * local.gView;
  local.gSkylightTransformation = local.gSkylightProjection * (local.gSkylightCamera * local.gWorld);
  if (materialNode && meshNode) {
    meshNode->Update();
    Mesh* geometry = meshNode->GetMesh();
    Pass* pass = materialNode->GetPass(stage);
    if (!pass) return;
    // The pass is updated before it is asked for a program, so the answer reflects its current
    // state.
    pass->Update();
    if (pass->HasProgram() && geometry) {
      pass->Apply(local);
      geometry->Draw(pass->GetAttributes(), InstanceCount(instances.GetValue()), primitive);
    }
  }
  // The outermost drawable has depth 0, so one at depth 256 is still drawn but its children are
  // not. This also ends a cycle in which a drawable is its own descendant.
  if (childDepth >= kMaxChildDepth) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Drawable::Draw"),
                  "Drawables nest deeper than %d levels; the children of '%s' are not drawn.", kMaxChildDepth,
                  GetName().c_str());
    return;
  }
  ++childDepth;
  // Children are drawn as triangles whatever `primitive` was given: it applies to this drawable's
  // own mesh only.
  for (size_t i = 0; i < children.GetNodeCount(); ++i) children.Get(i)->Draw(local, stage, PrimitiveType::Triangles);
  // Must balance the increment above. If a return slipped in between, the next tree would not
  // count as new and would inherit the old budget.
  --childDepth;
}

void Drawable::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ConnectionChanged || message.kind == MessageKind::ValueChanged) {
    // A change to a slot's value or connection is passed on as a change of this node's output,
    // through the message queue. Other kinds of message stop here.
    MessageQueue::Get().Post(nullptr, this, MessageKind::OutputChanged, nullptr);
  }
}

static NodeClassOf<Drawable> NodeClass_Drawable(
    "Drawable", {"One object of a scene: a mesh with a material, placed relative to its parent.",
                 {{"Mesh", "the geometry; without it only the children are drawn"},
                  {"Material", "the passes it is drawn with; without one it is not drawn"},
                  {"Children",
                   "drawables placed relative to this one, drawn after it; one listed by several is drawn once for "
                   "each path to it, and a drawable a scene lists is drawn with all below it at most 65,536 times a "
                   "frame"},
                  {"Move", "translation relative to the parent, in world units"},
                  {"Rotate", "rotation about x, y and z, in radians"},
                  {"Scale", "a power of two: 0 keeps the size, 1 doubles it, -1 halves it"},
                  {"Instances", "how many copies one draw makes, truncated; the stubs tell them apart"}},
                 {}});

}  // namespace scene
