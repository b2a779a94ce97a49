#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Node.h"
#include "core/ValueSlot.h"
#include "shaders/StubMetadata.h"

namespace shaders {

// A stub parameter slot: takes a value of its type or another stub's result.
template <int32_t N>
class ValueStubSlot : public core::ValueSlot<N> {
 public:
  using core::ValueSlot<N>::ValueSlot;
  bool Accepts(int32_t type) const override { return type == N || type == core::NodeType::Stub; }
};

// Carries one shader stub: its text, the metadata analysed from it, and one
// input slot per parameter, carried over by name when the text changes.
class StubNode : public core::Node {
 public:
  using ParamSlots = std::vector<std::pair<const StubMetadata::Param*, std::unique_ptr<core::Slot>>>;

  StubNode();
  ~StubNode() override;

  // The stub's text; not an input, so documents cannot address it.
  core::StringSlot source;

  const StubMetadata* GetMetadata() const { return metadata_.get(); }
  // Where the maker finds the text: a library stub's name, which is its
  // file's path below the stub folder, or a document's stub node ("Stub 7",
  // with its name); the text's own ":name" only for a stub of neither.
  std::string SourceName() const;
  // The slot of a parameter of the current metadata (null for parameter
  // types without a slot); throws std::out_of_range for any other.
  core::Slot* GetParamSlot(const StubMetadata::Param* param) const;
  const ParamSlots& GetParamSlots() const { return paramSlots_; }

  void Operate() override;
  void HandleMessage(const core::NodeMessage& message) override;
  // A stub inside another node (a solid material's) speaks for it in
  // messages.
  void SetLogSubject(const core::Node* subject) { logSubject_ = subject; }

 private:
  std::unique_ptr<core::Slot> MakeParamSlot(const StubMetadata::Param& param);
  bool IsParamSlot(const core::Slot* slot) const;

  // Shared with every stub node of the same text.
  std::shared_ptr<const StubMetadata> metadata_;
  ParamSlots paramSlots_;
  // Looked up per parameter and per message: a stub may declare thousands.
  std::unordered_map<const StubMetadata::Param*, core::Slot*> slotsByParam_;
  std::unordered_set<const core::Slot*> paramSlotSet_;
  const core::Node* logSubject_ = nullptr;
};

}  // namespace shaders
