#include "shaders/StubNode.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/Logger.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "shaders/StubAnalyzer.h"
#include "shaders/StubPayload.h"

using namespace core;

namespace shaders {

namespace {

const SlotName kSource = MakeSlotName("Source");
// Parameter slots carry a range for editing tools only.
constexpr float kParamMinimum = 0.0f;
constexpr float kParamMaximum = 1.0f;
// Expired analyses are swept out whenever the cache has doubled.
constexpr size_t kFirstSweep = 64;

// Every solid material carries the same two stub texts, so an analysis is
// shared by all stub nodes of one text while any of them holds it. Only an
// analysis that logged nothing is shared: a text with problems reports
// them each time it is analysed.
std::shared_ptr<const StubMetadata> Analyse(const std::string& text) {
  static auto* cache = new std::unordered_map<std::string, std::weak_ptr<const StubMetadata>>();
  static size_t nextSweep = kFirstSweep;
  auto found = cache->find(text);
  if (found != cache->end()) {
    if (std::shared_ptr<const StubMetadata> shared = found->second.lock()) return shared;
  }
  std::shared_ptr<const StubMetadata> analysed = StubAnalyzer::FromText(text);
  if (!analysed || analysed->reportedProblems) return analysed;
  if (cache->size() >= nextSweep) {
    std::erase_if(*cache, [](const auto& entry) { return entry.second.expired(); });
    nextSweep = std::max(kFirstSweep, 2 * cache->size());
  }
  (*cache)[text] = analysed;
  return analysed;
}

}  // namespace

StubNode::StubNode() : Node(NodeType::Stub), source(this, kSource, false, kParamMinimum, kParamMaximum) {}

StubNode::~StubNode() {
  paramSlotSet_.clear();
  paramSlots_.clear();
}

std::string StubNode::SourceName() const {
  if (IsFromDocument()) return GetName().empty() ? Describe() : Describe() + " '" + GetName() + "'";
  if (!GetName().empty()) return GetName();
  return metadata_ ? metadata_->name : std::string();
}

Slot* StubNode::GetParamSlot(const StubMetadata::Param* param) const {
  auto found = slotsByParam_.find(param);
  if (found == slotsByParam_.end()) throw std::out_of_range("StubNode::GetParamSlot");
  return found->second;
}

std::unique_ptr<Slot> StubNode::MakeParamSlot(const StubMetadata::Param& param) {
  switch (param.type) {
    case NodeType::Float:
      return std::make_unique<ValueStubSlot<NodeType::Float>>(this, param.name, true, kParamMinimum, kParamMaximum);
    case NodeType::Vec2:
      return std::make_unique<ValueStubSlot<NodeType::Vec2>>(this, param.name, true, kParamMinimum, kParamMaximum);
    case NodeType::Vec3:
      return std::make_unique<ValueStubSlot<NodeType::Vec3>>(this, param.name, true, kParamMinimum, kParamMaximum);
    case NodeType::Vec4:
      return std::make_unique<ValueStubSlot<NodeType::Vec4>>(this, param.name, true, kParamMinimum, kParamMaximum);
    case NodeType::Texture: return std::make_unique<TextureSlot>(this, param.name, true, kParamMinimum, kParamMaximum);
    default: return nullptr;
  }
}

void StubNode::Operate() {
  std::optional<LogSubjectScope> subject;
  if (logSubject_) subject.emplace(nullptr, logSubject_);
  std::shared_ptr<const StubMetadata> analysed = Analyse(source.GetValue());
  if (!analysed) return;
  MessageQueue::Batch batch;
  // Unregister the old parameter slots but keep them alive to carry over.
  std::vector<std::unique_ptr<Slot>> previous;
  for (auto& entry : paramSlots_) {
    if (entry.second) previous.push_back(std::move(entry.second));
  }
  paramSlots_.clear();
  ClearSlots();
  AddSlot(&source, false, true);
  // Carried over by name: a stub of many parameters must not compare each
  // with every old slot.
  std::unordered_multimap<std::string, std::unique_ptr<Slot>*> previousByName;
  for (auto& candidate : previous) previousByName.emplace(*candidate->GetName(), &candidate);
  for (const auto& param : analysed->params) {
    std::unique_ptr<Slot> slot;
    auto [first, last] = previousByName.equal_range(*param->name);
    for (auto found = first; found != last; ++found) {
      std::unique_ptr<Slot>& candidate = *found->second;
      if (candidate && candidate->Accepts(param->type)) {
        slot = std::move(candidate);
        AddSlot(slot.get(), true, true);
        break;
      }
    }
    if (!slot) slot = MakeParamSlot(*param);
    paramSlots_.emplace_back(param.get(), std::move(slot));
  }
  slotsByParam_.clear();
  paramSlotSet_.clear();
  for (const auto& [param, slot] : paramSlots_) {
    slotsByParam_[param] = slot.get();
    if (slot) paramSlotSet_.insert(slot.get());
  }
  // The new metadata must be in place before the old slots die: their
  // disconnection notifies readers that may look at it.
  metadata_ = std::move(analysed);
  previousByName.clear();
  previous.clear();
  // Nodes that list our slots as their own (a solid material) must hear
  // that the set changed, also when slots only went away.
  MessageQueue::Get().Post(nullptr, this, MessageKind::InputChanged, nullptr);
}

bool StubNode::IsParamSlot(const Slot* slot) const { return paramSlotSet_.contains(slot); }

void StubNode::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ConnectionChanged) {
    if (message.slot == &source) ClearUpToDate();
    Notify(MessageKind::ValueChanged);
  } else if (message.kind == MessageKind::ValueChanged) {
    if (message.slot == &source) {
      ClearUpToDate();
      Notify(MessageKind::ValueChanged);
    } else if (IsParamSlot(message.slot)) {
      Node* node = message.slot->GetNode();
      // A stub argument may change the shader's structure; a value never does.
      Notify(node && node->GetType() == NodeType::Stub ? MessageKind::ValueChanged : MessageKind::OutputChanged);
    }
  }
}

static NodeClassOf<StubNode> NodeClass_StubNode(
    "Stub",
    {"A shader stub held in the document or read from a file. Its slots are the parameters its text declares.",
     {},
     {{"source", NodeClassDoc::Json::String, "string: the stub's whole text, metadata lines and GLSL", true},
      {"file", NodeClassDoc::Json::String,
       "string: a \".shader\" file of the production holding the stub's text, by its path from the "
       "production's folder with '/' between folders",
       false, true}},
     true,
     true},
    &ReadStubPayload);

}  // namespace shaders
