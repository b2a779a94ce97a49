#include "core/Node.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "core/CycleProof.h"
#include "core/GraphWalk.h"
#include "core/Logger.h"
#include "core/LookAhead.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "core/NodeDeletion.h"
#include "core/Slot.h"

namespace core {

namespace {

// Updates recurse once per level of the graph; far deeper than any real
// production, this bound keeps a hostile document from exhausting the stack.
constexpr int kMaxUpdateDepth = 10000;
int updateDepth = 0;
// Room for the slots of most node classes at once.
constexpr uint32_t kUsualSlotCount = 8;

const std::string& NoName() {
  static const std::string* const none = new std::string();
  return *none;
}

}  // namespace

// One block for all three lists: a node keeps them as long as it lives.
struct Node::SlotLists {
  SmallList<Slot*, kUsualSlotCount> all;  // our own slots and the ones we offer as ours
  SmallList<Slot*, kUsualSlotCount> inputs;
  SmallList<Slot*, kUsualSlotCount> dependencies;
};

Node::Node(int32_t type) : type_(type) {}

Node::~Node() {
  DropSlotLists();
  MessageQueue::Get().RemoveMessagesTo(this);
  // Readers going in our deletion forget us as they go, and may be gone.
  NodeDeletion::ForgetReadersWithin(this);
  while (!referrers_.empty()) {
    Slot* slot = referrers_.back().slot;
    size_t before = referrers_.size();
    slot->Disconnect(this);
    if (referrers_.size() >= before && !referrers_.empty() && referrers_.back().slot == slot) referrers_.pop_back();
  }
}

bool Node::IsReadBy(const Slot* slot) const {
  return std::any_of(referrers_.begin(), referrers_.end(),
                     [slot](const Referrer& referrer) { return referrer.slot == slot; });
}

Node* Node::Resolve() { return this; }

void Node::Operate() {}

void Node::HandleMessage(const NodeMessage&) {}

void Node::SetName(const std::string& name) {
  if (name.empty()) {
    name_.reset();
  } else if (name_) {
    *name_ = name;
  } else {
    name_ = std::make_unique<std::string>(name);
  }
  Notify(MessageKind::NameChanged);
}

const std::string& Node::GetName() const { return name_ ? *name_ : NoName(); }

SlotSpan Node::GetInputSlots() const { return slotLists_ ? slotLists_->inputs.Span() : SlotSpan(); }

SlotSpan Node::OwnAndOfferedSlots() const { return slotLists_ ? slotLists_->all.Span() : SlotSpan(); }

// Its own fields only: a node's class keeps its slots after them.
void Node::AskForNode() const { AskMemoryFor(this, sizeof(Node)); }

void Node::AskForSlotLists() const {
  if (slotLists_) AskMemoryFor(slotLists_.get(), sizeof(SlotLists));
}

void Node::AskForSlots() const { AskForSlots(sizeof(Slot)); }

void Node::AskForSlots(size_t bytesEach) const {
  for (const Slot* slot : OwnAndOfferedSlots()) AskMemoryFor(slot, bytesEach);
}

SlotSpan Node::GetDependencySlots() const { return slotLists_ ? slotLists_->dependencies.Span() : SlotSpan(); }

const Node::Origin* Node::InternOrigin(const NodeClass* nodeClass, const std::string* file) {
  // Never freed: nodes keep pointing at their origin to the end. The last
  // one asked for is nearly always the next: a load asks once per node.
  static auto* origins = new std::set<Origin>();
  static const Origin* last = nullptr;
  const Origin wanted{nodeClass, file};
  if (last && *last == wanted) return last;
  last = &*origins->insert(wanted).first;
  return last;
}

void Node::SetOrigin(const NodeClass* nodeClass, int32_t documentId, const std::string* file) {
  origin_ = InternOrigin(nodeClass, file);
  documentId_ = documentId;
}

void Node::SetFile(const std::string* file) { origin_ = InternOrigin(GetNodeClass(), file); }

std::string Node::Describe() const {
  if (IsFromDocument()) return origin_->nodeClass->GetName() + " " + std::to_string(documentId_);
  if (name_) return "'" + *name_ + "'";
  return "a node of type " + std::to_string(type_);
}

void Node::SetPosition(float x, float y) { position_ = {std::floor(x), std::floor(y)}; }

Vec2 Node::GetPosition() const { return position_; }

uint64_t Node::operationCount = 0;

void Node::Update() {
  if (upToDate_ || updating_ || !IsReady()) return;
  if (updateDepth >= kMaxUpdateDepth) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Node::Update"),
                  "Node graph deeper than %d levels; '%s' is not updated.", kMaxUpdateDepth, GetName().c_str());
    return;
  }
  ++updateDepth;
  updating_ = true;
  // Asked again at every slot: an update upstream may change our slots.
  for (size_t s = 0; s < GetInputSlots().size(); ++s) {
    Slot* slot = GetInputSlots()[s];
    if (slot->IsMulti()) {
      for (size_t i = 0; i < slot->GetNodeCount(); ++i) {
        if (Node* node = slot->GetNode(i)) node->Update();
      }
    } else if (Node* node = slot->GetNode()) {
      node->Update();
    }
  }
  ++operationCount;
  {
    // What it logs as it operates is about this node, where it has an
    // origin to name; a node of the engine's own speaks for its reader.
    std::optional<LogSubjectScope> subject;
    if (origin_) subject.emplace(nullptr, this);
    Operate();
  }
  upToDate_ = true;
  updating_ = false;
  --updateDepth;
}

void Node::Notify(int32_t kind) {
  // Handlers may connect or disconnect while we post, so walk by index.
  for (size_t i = 0; i < referrers_.size(); ++i) {
    const Referrer referrer = referrers_[i];
    MessageQueue::Get().Post(this, referrer.owner, kind, referrer.slot);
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
    const SlotSpan slots = mode == CollectMode::Inputs ? frame.node->GetInputSlots() : frame.node->GetDependencySlots();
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

void Node::CollectReaders(Node* root, std::vector<Node*>& out) {
  const uint32_t mark = NextGraphWalkMark();
  const size_t first = out.size();
  root->walkMark_ = mark;
  out.push_back(root);
  for (size_t next = first; next < out.size(); ++next) {
    for (const Referrer& referrer : out[next]->referrers_) {
      Node* reader = referrer.owner;
      if (!reader || reader->walkMark_ == mark) continue;
      reader->walkMark_ = mark;
      out.push_back(reader);
    }
  }
}

void Node::AddSlot(Slot* slot, bool input, bool dependency) {
  if (!slotLists_) {
    slotLists_ = std::make_unique<SlotLists>();
  }
  // Our own slots stay on the list from their making until they die, and a
  // slot we offer while it names us as the node offering it: no search, so
  // a node of many slots is given them in time proportional to their number.
  const bool own = slot->owner_ == this;
  const bool listed = own ? slot->listedByOwner_ : slot->offeredBy_ == this;
  if (!listed) {
    slotLists_->all.push_back(slot);
    CycleProof::SlotAdded();
  }
  // Listed here while owned elsewhere: its going must take it off our lists.
  if (own) {
    slot->listedByOwner_ = true;
  } else {
    slot->offeredBy_ = this;
  }
  if (input) slotLists_->inputs.push_back(slot);
  if (dependency) slotLists_->dependencies.push_back(slot);
}

void Node::ClearSlots() {
  // Our own slots stay known until they die: the cycle check walks them.
  if (!slotLists_) return;
  auto& all = slotLists_->all;
  for (Slot* slot : all) {
    if (slot->offeredBy_ == this) slot->offeredBy_ = nullptr;
  }
  all.RemoveIf([this](const Slot* slot) { return slot->GetOwner() != this; });
  slotLists_->inputs.clear();
  slotLists_->dependencies.clear();
}

void Node::RecomputeReadiness() {
  readinessStale_ = false;
  ready_ = true;
  for (Slot* slot : GetInputSlots()) {
    if (slot->IsMulti()) continue;
    Node* node = slot->GetConnectedNode();
    if (!node || !node->Resolve()) {
      ready_ = false;
      return;
    }
  }
}

void Node::DropSlotLists() {
  // Our own slots go with the rest of us, or have gone; what is left was
  // offered, and outlives us.
  if (!slotLists_) return;
  for (Slot* slot : slotLists_->all) {
    if (slot->offeredBy_ == this) slot->offeredBy_ = nullptr;
  }
  slotLists_.reset();
}

void Node::ForgetSlot(const Slot* slot) {
  if (!slotLists_) return;
  slotLists_->all.Remove(slot);
  slotLists_->inputs.Remove(slot);
  slotLists_->dependencies.Remove(slot);
}

bool Node::IsDownstream(Node* from, Node* target) {
  // Walks down from `from` (through the slots that refer to each node) and
  // up from `target` (through each node's own connections) in turns, so the
  // cost follows the smaller of the two sides: a long chain being connected
  // one link at a time stays linear whichever end it grows from.
  if (from == target) return true;
  const uint32_t down = NextGraphWalkMark();
  const uint32_t up = NextGraphWalkMark();
  std::vector<Node*> downward{from}, upward{target};
  from->walkMark_ = down;
  target->walkMark_ = up;
  auto reach = [&](Node* node, uint32_t mark, uint32_t other, std::vector<Node*>& stack) {
    if (!node || node->walkMark_ == mark) return false;
    if (node->walkMark_ == other) return true;
    node->walkMark_ = mark;
    stack.push_back(node);
    return false;
  };
  while (!downward.empty() && !upward.empty()) {
    Node* lower = downward.back();
    downward.pop_back();
    for (const Referrer& referrer : lower->referrers_) {
      if (reach(referrer.owner, down, up, downward)) return true;
    }
    Node* upper = upward.back();
    upward.pop_back();
    for (Slot* slot : upper->OwnAndOfferedSlots()) {
      if (slot->IsMulti()) {
        for (size_t i = 0; i < slot->GetNodeCount(); ++i) {
          if (reach(slot->GetConnection(i), up, down, upward)) return true;
        }
      } else if (reach(slot->GetConnectedNode(), up, down, upward)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace core
