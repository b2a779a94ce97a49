#include "shaders/StubLibrary.h"

#include "shaders/StubNode.h"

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

StubNode* StubLibrary::GetStub(const std::string& name) const { return stubs_.at(name).get(); }
