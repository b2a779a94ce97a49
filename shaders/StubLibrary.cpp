#include "shaders/StubLibrary.h"

#include <vector>

#include "shaders/Pass.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace render;

namespace shaders {

StubLibrary* stubLibrary = nullptr;

StubLibrary::StubLibrary() = default;

StubLibrary::~StubLibrary() = default;

void StubLibrary::AddStub(const std::string& name, const std::string& text) {
  std::unique_ptr<StubNode>& stub = stubs_[name];
  if (!stub) {
    stub = std::make_unique<StubNode>();
    // Named after its file, so compiler messages can say which one to open.
    stub->SetName(name);
  }
  stub->source.DefaultNode().SetValue(text);
}

std::vector<StubNode*> StubLibrary::Stubs() const {
  std::vector<StubNode*> stubs;
  for (const auto& entry : stubs_) stubs.push_back(entry.second.get());
  return stubs;
}

StubNode* StubLibrary::GetStub(const std::string& name) const { return stubs_.at(name).get(); }

void StubLibrary::RebuildPassesOf(const std::string& name) {
  auto found = stubs_.find(name);
  if (found == stubs_.end()) return;
  // The solid materials' stubs read the library's text node, not its stub.
  std::vector<Node*> readers;
  Node::CollectReaders(found->second->source.GetNode(), readers);
  for (Node* reader : readers) {
    if (reader->GetType() == NodeType::Pass) reader->Update();
  }
}

}  // namespace shaders
