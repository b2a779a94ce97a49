#include "core/Node.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "core/MessageQueue.h"
#include "core/Slot.h"
#include "core/GraphWalk.h"

namespace {

// Updates recurse once per level of the graph; far deeper than any real
// production, this bound keeps a hostile document from exhausting the stack.
constexpr int kMaxUpdateDepth = 10000;
int updateDepth = 0;

void RemoveAll(std::vector<Slot*>& list, const Slot* slot) {
  list.erase(std::remove(list.begin(), list.end(), slot), list.end());
}

}  // namespace

Node::Node(int32_t type) : type_(type) {}

Node::~Node() {
  MessageQueue::Get().RemoveMessagesTo(this);
  while (!referrers_.empty()) {
    Slot* slot = referrers_.back();
    size_t before = referrers_.size();
    slot->Disconnect(this);
    if (referrers_.size() >= before && !referrers_.empty() && referrers_.back() == slot) referrers_.pop_back();
  }
}

Node* Node::Resolve() { return this; }

void Node::Operate() {}

void Node::HandleMessage(const NodeMessage&) {}

void Node::SetName(const std::string& name) {
  name_ = name;
  Notify(MessageKind::NameChanged);
}

const std::string& Node::GetName() const { return name_; }

void Node::SetOrigin(const std::string* className, int32_t documentId) {
  className_ = className;
  documentId_ = documentId;
}

std::string Node::Describe() const {
  if (className_) return *className_ + " " + std::to_string(documentId_);
  if (!name_.empty()) return "'" + name_ + "'";
  return "a node of type " + std::to_string(type_);
}

void Node::SetPosition(float x, float y) { position_ = {std::floor(x), std::floor(y)}; }

Vec2 Node::GetPosition() const { return position_; }

uint64_t Node::operationCount = 0;

void Node::Update() {
  if (upToDate_ || !ready_ || updating_) return;
  if (updateDepth >= kMaxUpdateDepth) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Node::Update"),
                  "Node graph deeper than %d levels; '%s' is not updated.", kMaxUpdateDepth, name_.c_str());
    return;
  }
  ++updateDepth;
  updating_ = true;
  for (size_t s = 0; s < inputSlots_.size(); ++s) {
    Slot* slot = inputSlots_[s];
    if (slot->IsMulti()) {
      for (size_t i = 0; i < slot->GetNodeCount(); ++i) {
        if (Node* node = slot->GetNode(i)) node->Update();
      }
    } else if (Node* node = slot->GetNode()) {
      node->Update();
    }
  }
  ++operationCount;
  Operate();
  upToDate_ = true;
  updating_ = false;
  --updateDepth;
}

void Node::Notify(int32_t kind) {
  // Handlers may connect or disconnect while we post, so walk by index.
  for (size_t i = 0; i < referrers_.size(); ++i) {
    Slot* slot = referrers_[i];
    MessageQueue::Get().Post(this, slot->GetOwner(), kind, slot);
  }
}

void Node::CollectNodes(Node* root, std::vector<Node*>& out, int32_t mode) {
  struct Frame {
    Node* node;
    size_t slot;
    size_t connection;
  };
  uint32_t mark = NextGraphWalkMark();
  std::vector<Frame> stack;
  auto visit = [&](Node* node) {
    if (!node || node->walkMark_ == mark) return;
    node->walkMark_ = mark;
    stack.push_back({node, 0, 0});
  };
  visit(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const std::vector<Slot*>& slots =
        mode == CollectMode::Inputs ? frame.node->inputSlots_ : frame.node->dependencySlots_;
    if (frame.slot >= slots.size()) {
      out.push_back(frame.node);
      stack.pop_back();
      continue;
    }
    Slot* slot = slots[frame.slot];
    if (slot->IsMulti()) {
      if (frame.connection < slot->GetNodeCount()) {
        visit(slot->GetConnection(frame.connection++));
      } else {
        ++frame.slot;
        frame.connection = 0;
      }
      continue;
    }
    ++frame.slot;
    if (!slot->IsDefault()) visit(slot->GetConnectedNode());
  }
}

void Node::AddSlot(Slot* slot, bool input, bool dependency) {
  if (input) inputSlots_.push_back(slot);
  if (dependency) dependencySlots_.push_back(slot);
}

void Node::ClearSlots() {
  inputSlots_.clear();
  dependencySlots_.clear();
}

void Node::RecomputeReadiness() {
  ready_ = true;
  for (Slot* slot : inputSlots_) {
    if (slot->IsMulti()) continue;
    Node* node = slot->GetConnectedNode();
    if (!node || !node->Resolve()) {
      ready_ = false;
      return;
    }
  }
}

void Node::ForgetSlot(const Slot* slot) {
  RemoveAll(inputSlots_, slot);
  RemoveAll(dependencySlots_, slot);
}

bool Node::IsDownstream(Node* from, Node* target) {
  // Walks the nodes that depend on `from`, through every slot that refers to it.
  uint32_t mark = NextGraphWalkMark();
  std::vector<Node*> stack{from};
  from->walkMark_ = mark;
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (node == target) return true;
    for (Slot* slot : node->referrers_) {
      Node* owner = slot->GetOwner();
      if (owner->walkMark_ == mark) continue;
      owner->walkMark_ = mark;
      stack.push_back(owner);
    }
  }
  return false;
}
