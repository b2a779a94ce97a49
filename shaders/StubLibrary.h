#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shaders {

class StubNode;

// The stubs under "engine/main/" by name ("uber", "postprocess/...").
class StubLibrary {
 public:
  StubLibrary();
  ~StubLibrary();
  StubLibrary(const StubLibrary&) = delete;
  StubLibrary& operator=(const StubLibrary&) = delete;

  // Stores the text; a changed text makes the stub re-analyse on next use.
  void AddStub(const std::string& name, const std::string& text);
  // Builds again, now, every pass that reads the stub's text, so none is
  // left on a program older than the last text that built.
  void RebuildPassesOf(const std::string& name);
  // Throws std::out_of_range for a name never added.
  StubNode* GetStub(const std::string& name) const;
  bool HasStub(const std::string& name) const { return stubs_.count(name) != 0; }
  // Every stub, in name order.
  std::vector<StubNode*> Stubs() const;

 private:
  std::map<std::string, std::unique_ptr<StubNode>> stubs_;
};

// Created by the player before the shader folder scan; null otherwise.
extern StubLibrary* stubLibrary;

}  // namespace shaders
