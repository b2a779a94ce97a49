/*
 * Two value nodes: one takes over the time a per-frame callback hands it, the other packs three
 * float slots into a vec3. The vector is pulled, not pushed: a message from an input only marks
 * the result out of date and passes the change on, and GetValue calls Update before handing out
 * the stored result.
 */
#include "core/FrameCallbacks.h"
#include "core/NodeClass.h"
#include "timeline/FloatsToVec3Node.h"
#include "timeline/GlobalTimeNode.h"

using namespace core;

namespace timeline {

namespace {
const SlotName kX = MakeSlotName("X");
const SlotName kY = MakeSlotName("Y");
const SlotName kZ = MakeSlotName("Z");
}  // namespace

GlobalTimeNode::GlobalTimeNode() { FrameCallbacks().insert(FrameCallback(this, &GlobalTimeNode::OnFrame)); }

// Must name the same object and function as the constructor's insert; an entry left behind would
// be called with a dangling pointer.
GlobalTimeNode::~GlobalTimeNode() { FrameCallbacks().erase(FrameCallback(this, &GlobalTimeNode::OnFrame)); }

void GlobalTimeNode::OnFrame(void* target, float time) { static_cast<GlobalTimeNode*>(target)->SetValue(time); }

FloatsToVec3Node::FloatsToVec3Node() : x(this, kX, true, 0, 1), y(this, kY, true, 0, 1), z(this, kZ, true, 0, 1) {}

const Vec3* FloatsToVec3Node::GetValue() {
  // The returned pointer aims into this node, so it lives no longer than the node does.
  Update();
  return &result_;
}

void FloatsToVec3Node::Operate() { result_ = {x.GetValue(), y.GetValue(), z.GetValue()}; }

void FloatsToVec3Node::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ConnectionChanged || message.kind == MessageKind::ValueChanged) {
    ClearUpToDate();
    Notify(MessageKind::ValueChanged);
  }
}

static NodeClassOf<GlobalTimeNode> NodeClass_GlobalTimeNode(
    "Global Time", {"The movie's time, in beats since the music started.", {}, {}});
static NodeClassOf<FloatsToVec3Node> NodeClass_FloatsToVec3Node(
    "Floats To Vec3", {"A vec3 made of three floats, to drive a vec3 slot with splines.",
                       {{"X", "the first component"}, {"Y", "the second component"}, {"Z", "the third component"}},
                       {}});

}  // namespace timeline
