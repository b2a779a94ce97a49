#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/NodeType.h"
#include "core/Slot.h"

namespace shaders {

// What a stub declares: its name, result type, parameters, globals, inputs
// and outputs, and its GLSL body without the metadata lines.
struct StubMetadata {
  struct Param {
    int32_t type;
    core::SlotName name;  // shared with the stub node's parameter slot
  };
  struct Global {
    int32_t type;
    std::string name;
    int32_t globalId;
    bool isMultisample;
    bool isShadow;
  };
  struct Variable {
    int32_t type;
    std::string name;
  };

  std::string name;
  int32_t returnType = core::NodeType::Void;
  std::string source;
  // The line of the stub text each line of `source` came from.
  std::vector<int32_t> sourceLines;
  std::vector<std::unique_ptr<Param>> params;
  std::vector<std::unique_ptr<Global>> globals;
  std::vector<std::unique_ptr<Variable>> inputs;
  std::vector<std::unique_ptr<Variable>> outputs;
  // Whether analysing it reported a problem, which a text that is analysed
  // again reports again.
  bool reportedProblems = false;
};

}  // namespace shaders
