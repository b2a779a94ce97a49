/*
 * Turns the values of a camera's slots into the matrices a scene is drawn with. Setup reads the
 * slots afresh on each call and writes world, projection and view into the uniforms it is given,
 * where the render target's size must already be set. Nothing is cached here, so a changed slot
 * needs no recalculation, only the message that HandleMessage passes on.
 */
#include "scene/CameraNode.h"

#include <cmath>

#include "core/NodeClass.h"
#include "render/GlobalUniforms.h"

using namespace core;
using namespace render;

namespace scene {

namespace {

const SlotName kFieldOfView = MakeSlotName("Field of view");
const SlotName kFarZ = MakeSlotName("Far Z");
const SlotName kNearZ = MakeSlotName("Near Z");
const SlotName kDistance = MakeSlotName("Distance");
const SlotName kTarget = MakeSlotName("Target");
const SlotName kOrientation = MakeSlotName("Orientation");
const SlotName kShake = MakeSlotName("Shake");
const SlotName kShakeTime = MakeSlotName("ShakeTime");
const SlotName kShakeSpeed = MakeSlotName("ShakeSpeed");
constexpr float kPi = 3.14159265f;
// A third of pi, which is 60 degrees.
constexpr float kDefaultFieldOfView = 1.0471976f;
constexpr float kDefaultFarZ = 1000.0f;
constexpr float kDefaultNearZ = 1.0f;
constexpr float kDefaultDistance = 50.0f;
constexpr float kDistanceMaximum = 150.0f;
constexpr float kShakeScale = 0.1f;
constexpr Vec3 kAxisX{1, 0, 0}, kAxisY{0, 1, 0}, kAxisZ{0, 0, 1};

}  // namespace

CameraNode::CameraNode()
    : Node(NodeType::Camera),
      fieldOfView(this, kFieldOfView, true, 0, 1),
      farZ(this, kFarZ, true, 0, 1),
      nearZ(this, kNearZ, true, 0, 1),
      distance(this, kDistance, true, 0, kDistanceMaximum),
      target(this, kTarget, true, 0, kDistanceMaximum),
      orientation(this, kOrientation, true, -kPi, kPi),
      shake(this, kShake, true, 0, 1),
      shakeTime(this, kShakeTime, true, 0, 1),
      shakeSpeed(this, kShakeSpeed, true, 0, 1) {
  fieldOfView.DefaultNode().SetValue(kDefaultFieldOfView);
  farZ.DefaultNode().SetValue(kDefaultFarZ);
  nearZ.DefaultNode().SetValue(kDefaultNearZ);
  distance.DefaultNode().SetValue(kDefaultDistance);
}

void CameraNode::Setup(GlobalUniforms& globals) {
  // The height is the divisor and must not be 0. A target of 1920 by 1080 gives about 1.78.
  float aspect = globals.gRenderTargetSize.x / globals.gRenderTargetSize.y;
  globals.gWorld = Identity();
  globals.gProjection = Perspective(fieldOfView.GetValue(), nearZ.GetValue(), farZ.GetValue(), aspect);
  Vec3 o = orientation.GetValue();
  // Read from the right: the target moves to the origin, the world turns about y and then x, and
  // is pushed back along z. The target itself thus lands at (0, 0, -50) with the default distance.
  Matrix view = Translation({0, 0, -distance.GetValue()}) * AxisRotation(o.x, kAxisX) * AxisRotation(o.y, kAxisY) *
                Translation(-target.GetValue());
  // Each sum below has three waves and stays within 3 either way, so a shake of 1 turns the view
  // by at most 0.3 radians about each axis.
  float amount = shake.GetValue() * kShakeScale;
  if (amount > 0) {
    float t = shakeTime.GetValue() * shakeSpeed.GetValue();
    // The waves run at unequal speeds, so the three axes do not swing in step. At t = 0 the view
    // is already turned: ax is (1 + 0 + sin 0.3) * amount, about 0.13 for a shake of 1.
    float ax = (cosf(2.53f * t) + sinf(t) + sinf(3.91f * t + 0.3f)) * amount;
    float ay = (sinf(0.87f * t) + cosf(2.23f * t) + cosf(3.71f * t + 0.8f)) * amount;
    float az = (sinf(0.67f * t) + cosf(2.43f * t) + cosf(3.81f * t + 0.5f)) * amount;
    // Applied after the orbit, the shake turns the view about the eye and does not move the eye.
    view = AxisRotation(ax, kAxisX) * AxisRotation(ay, kAxisY) * AxisRotation(az, kAxisZ) * view;
  }
  globals.gCamera = view;
}

void CameraNode::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ConnectionChanged || message.kind == MessageKind::ValueChanged) {
    Notify(MessageKind::OutputChanged);
  }
}

static NodeClassOf<CameraNode> NodeClass_CameraNode(
    "Camera", {"The viewer of a scene: an eye orbiting a target.",
               {{"Field of view", "vertical field of view, in radians"},
                {"Far Z", "far clipping distance, in world units"},
                {"Near Z", "near clipping distance, in world units"},
                {"Distance", "distance of the eye from the target, in world units"},
                {"Target", "the point the camera looks at"},
                {"Orientation", "x: angle about the x axis, y: about the y axis, in radians; z is not used"},
                {"Shake", "shake strength; 0 is still"},
                {"ShakeTime", "the shake's clock"},
                {"ShakeSpeed", "factor on the shake's clock"}},
               {}});

}  // namespace scene
