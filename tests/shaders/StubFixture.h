#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

// A stub library holding a plain "uber" stub, and stub nodes made from text.
class StubFixture : public ::testing::Test {
 protected:
  static constexpr const char* kUber = ":name \"uber\"\nSHADER {}\n";

  void SetUp() override {
    shaders::stubLibrary = new shaders::StubLibrary();
    shaders::stubLibrary->AddStub("uber", kUber);
  }
  void TearDown() override {
    stubs_.clear();
    delete shaders::stubLibrary;
    shaders::stubLibrary = nullptr;
  }

  shaders::StubNode* MakeStub(const std::string& text) {
    stubs_.push_back(std::make_unique<shaders::StubNode>());
    stubs_.back()->source.DefaultNode().SetValue(text);
    stubs_.back()->Update();
    return stubs_.back().get();
  }

  // The parameter slot named `name`, cast to its slot class.
  template <class SlotClass>
  static SlotClass& Param(shaders::StubNode* stub, const std::string& name) {
    for (const auto& [param, slot] : stub->GetParamSlots()) {
      if (*param->name == name) return *dynamic_cast<SlotClass*>(slot.get());
    }
    throw std::out_of_range(name);
  }

  std::vector<std::unique_ptr<shaders::StubNode>> stubs_;
};
