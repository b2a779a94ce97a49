#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/OpenGLAPI.h"

namespace core {
class Node;
}

namespace shaders {

// The generated GLSL of one pass and where each uniform and sampler it
// declares gets its value: a global (by identifier) or a value node.
struct ShaderSource {
  struct Uniform {
    std::string name;
    core::Node* node;  // null for a global
    int32_t globalId;
    int32_t type;
  };
  struct Sampler {
    std::string name;
    core::Node* node;  // null for a global
    int32_t globalId;
    bool isMultisample;
    bool isShadow;
  };

  std::vector<Uniform> uniforms;
  std::vector<Sampler> samplers;
  std::string vertexText;
  std::string fragmentText;
  // Where each stub's lines sit in the texts, for compiler messages.
  std::vector<render::SourcePart> vertexParts;
  std::vector<render::SourcePart> fragmentParts;
};

}  // namespace shaders
