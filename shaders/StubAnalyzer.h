#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shaders/StubMetadata.h"
#include "shaders/Tokenizer.h"

namespace shaders {

// Reads a stub's metadata lines once; every problem is logged with its line.
class StubAnalyzer {
 public:
  // Null when the stub has no valid ":name" line, or is no text a shader
  // compiler can take (a NUL byte, an expression too deep).
  static std::unique_ptr<StubMetadata> FromText(const std::string& text);

  // The metadata lines the analyser reads, as a maker writes them.
  struct LineDoc {
    const char* syntax;
    const char* meaning;
  };
  static const std::vector<LineDoc>& MetadataLines();

 private:
  void AnalyzeMetadataLine(const Shaders::TokenLine& line);
  void AnalyzeName(const Shaders::TokenLine& line);
  void AnalyzeReturns(const Shaders::TokenLine& line);
  void AnalyzeParam(const Shaders::TokenLine& line);
  void AnalyzeVariable(const Shaders::TokenLine& line, std::vector<std::unique_ptr<StubMetadata::Variable>>& list);
  void AnalyzeGlobal(const Shaders::TokenLine& line);
  int32_t TokenToType(const Shaders::Token& token);
  // Counts a problem; false past those listed one by one.
  bool Counted();

  int32_t lineNumber_ = -1;
  int problems_ = 0;
  std::optional<std::string> name_;
  std::string source_;
  std::vector<int32_t> sourceLines_;
  int32_t returnType_ = core::NodeType::Void;
  std::vector<std::unique_ptr<StubMetadata::Param>> params_;
  std::vector<std::unique_ptr<StubMetadata::Global>> globals_;
  std::vector<std::unique_ptr<StubMetadata::Variable>> inputs_;
  std::vector<std::unique_ptr<StubMetadata::Variable>> outputs_;
};

}  // namespace shaders
