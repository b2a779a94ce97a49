#pragma once

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shaders/ShaderSource.h"

namespace core {
class Node;
}

namespace shaders {

class StubNode;
struct StubMetadata;

// Turns a vertex and a fragment stub graph into GLSL 4.30 texts. Each stub
// becomes a function; main() calls them in dependency order.
class ShaderBuilder {
 public:
  // Null when either stub is missing. A failed build still returns a source,
  // whose texts then fail to compile.
  static std::shared_ptr<ShaderSource> FromStubs(StubNode* vertex, StubNode* fragment);
  static const std::string& GetTypeString(int32_t type, bool isMultisample, bool isShadow);

 private:
  struct StubReference {
    std::string variableName;
    std::string functionName;
    int32_t returnType;
  };
  struct ValueReference {
    std::string name;
    int32_t type;
  };
  struct InOutVariable {
    int32_t type;
    std::string name;
    int32_t location;
  };
  struct Stage {
    std::vector<core::Node*> dependencies;
    std::unordered_map<core::Node*, std::shared_ptr<StubReference>> stubReferences;
    bool isVertex = false;
    std::vector<std::string> defines;
    std::ostringstream text;
    std::vector<render::SourcePart> parts;
    std::map<std::string, std::shared_ptr<InOutVariable>> inputs;
    std::vector<std::shared_ptr<InOutVariable>> outputs;
  };
  // Value nodes in the order they were first met, so names are stable.
  struct ValueReferences {
    std::vector<std::pair<core::Node*, std::shared_ptr<ValueReference>>> entries;
    std::unordered_map<core::Node*, size_t> index;
    void Add(core::Node* node, int32_t type);
    const ValueReference& At(core::Node* node) const;
  };

  ShaderBuilder(StubNode* vertex, StubNode* fragment);
  void TraverseStage(StubNode* root, Stage& stage);
  void TraverseDependencies(core::Node* node, Stage& stage, std::unordered_set<core::Node*>& visited);
  void AddGlobalsToDependencies(Stage& stage);
  void AssignNames();
  void CollectValueUniforms();
  void BuildStage(Stage& stage);
  void CollectInputsAndOutputs(StubNode* stub, Stage& stage);
  void GenerateSourceHeader(Stage& stage);
  void GenerateSourceFunctions(Stage& stage);
  void WriteStubSource(Stage& stage, const StubMetadata& metadata, const std::string& name, int32_t signatureLength);
  void GenerateSourceMain(Stage& stage);

  Stage vertexStage_;
  Stage fragmentStage_;
  bool built_ = false;
  ValueReferences valueReferences_;
  ValueReferences textureReferences_;
  std::set<int32_t> usedGlobals_;
  std::vector<ShaderSource::Uniform> uniforms_;
  std::vector<ShaderSource::Sampler> samplers_;
  int traversalDepth_ = 0;
};

}  // namespace shaders
