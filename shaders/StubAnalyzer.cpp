#include "shaders/StubAnalyzer.h"

#include "core/Logger.h"
#include "core/NearestName.h"
#include "render/GlobalUniforms.h"

using Shaders::Token;
using Shaders::TokenLine;
namespace TokenType = Shaders::TokenType;

namespace {

constexpr size_t kNameTokens = 3;
constexpr size_t kDeclarationTokens = 4;

}  // namespace

std::unique_ptr<StubMetadata> StubAnalyzer::FromText(const char* text) {
  StubAnalyzer analyzer;
  {
    std::vector<std::unique_ptr<TokenLine>> lines = Shaders::Tokenize(text);
    for (const auto& line : lines) {
      analyzer.lineNumber_ = line->number;
      if (line->tokens.front().type == TokenType::Colon) {
        analyzer.AnalyzeMetadataLine(*line);
      } else {
        analyzer.source_.append(line->text.start, line->text.length);
        analyzer.source_ += '\n';
        analyzer.sourceLines_.push_back(line->number);
      }
    }
  }
  if (!analyzer.name_) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::FromText():7]: ", "Shader stub has no name.");
    Logger::Print(LogLevel::Warning, L"[StubAnalyzer::FromText():8]: ", "source:\n%s", text);
    return nullptr;
  }
  auto metadata = std::make_unique<StubMetadata>();
  metadata->name = std::move(*analyzer.name_);
  metadata->returnType = analyzer.returnType_;
  metadata->source = std::move(analyzer.source_);
  metadata->sourceLines = std::move(analyzer.sourceLines_);
  metadata->params = std::move(analyzer.params_);
  metadata->globals = std::move(analyzer.globals_);
  metadata->inputs = std::move(analyzer.inputs_);
  metadata->outputs = std::move(analyzer.outputs_);
  return metadata;
}

const std::vector<StubAnalyzer::LineDoc>& StubAnalyzer::MetadataLines() {
  static const std::vector<LineDoc> lines = {
      {":name \"<name>\"", "the stub's name, for messages; every stub needs one"},
      {":returns <type>",
       "the type the entry function returns: void, float, vec2, vec3, vec4 or mat4; void when not given"},
      {":param <type> <name>",
       "a parameter: a slot of the stub's node. float, vec2, vec3 and vec4 become uniforms fed by the value "
       "connected; sampler2D a texture (then <name>_CONNECTED is defined when one is connected); a stub's result "
       "of that type may be connected too"},
      {":input <type> <name>", "a value the stage before passes in (an interpolated vertex output, say)"},
      {":output <type> <name>",
       "a value the stage passes on; a fragment stage writes GBufferTargetA (colour) to GBufferTargetD"},
      {":global <type> <name>", "one of the global uniforms below, by its name and type"},
  };
  return lines;
}

void StubAnalyzer::AnalyzeMetadataLine(const TokenLine& line) {
  if (line.tokens.size() < 2) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeMetadataLine():37]: ", "line %d: Line empty.", lineNumber_);
    return;
  }
  switch (line.tokens[1].type) {
    case TokenType::Name: AnalyzeName(line); break;
    case TokenType::Returns: AnalyzeReturns(line); break;
    case TokenType::Param: AnalyzeParam(line); break;
    case TokenType::Input: AnalyzeVariable(line, inputs_); break;
    case TokenType::Output: AnalyzeVariable(line, outputs_); break;
    case TokenType::Global: AnalyzeGlobal(line); break;
    default:
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeMetadataLine():62]: ",
                    "line %d: unknown metadata type '%s'.", lineNumber_, line.tokens[1].GetText().c_str());
  }
}

void StubAnalyzer::AnalyzeName(const TokenLine& line) {
  if (line.tokens.size() != kNameTokens || line.tokens[2].type != TokenType::Quoted) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeName():69]: ",
                  "line %d: Wrong syntax, use ':name \"<name>\"'", lineNumber_);
    return;
  }
  name_ = line.tokens[2].GetText();
}

void StubAnalyzer::AnalyzeReturns(const TokenLine& line) {
  if (line.tokens.size() != kNameTokens) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeReturns():79]: ",
                  "line %d: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'", lineNumber_);
    return;
  }
  returnType_ = TokenToType(line.tokens[2]);
}

void StubAnalyzer::AnalyzeParam(const TokenLine& line) {
  if (line.tokens.size() < kDeclarationTokens) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeParam():89]: ",
                  "line %d: Wrong syntax, use ':param <type> <name>'", lineNumber_);
    return;
  }
  int32_t type = TokenToType(line.tokens[2]);
  params_.push_back(
      std::make_unique<StubMetadata::Param>(StubMetadata::Param{type, MakeSlotName(line.tokens[3].GetText().c_str())}));
}

void StubAnalyzer::AnalyzeVariable(const TokenLine& line, std::vector<std::unique_ptr<StubMetadata::Variable>>& list) {
  if (line.tokens.size() < kDeclarationTokens) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeVariable():102]: ", "line %d: Wrong syntax", lineNumber_);
    return;
  }
  int32_t type = TokenToType(line.tokens[2]);
  list.push_back(std::make_unique<StubMetadata::Variable>(StubMetadata::Variable{type, line.tokens[3].GetText()}));
}

void StubAnalyzer::AnalyzeGlobal(const TokenLine& line) {
  if (line.tokens.size() < kDeclarationTokens) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeGlobal():115]: ", "line %d: Wrong syntax", lineNumber_);
    return;
  }
  std::string name = line.tokens[3].GetText();
  const GlobalUniformEntry* entry = GlobalUniformTable::Find(name);
  if (!entry) {
    std::vector<std::string> names;
    for (const GlobalUniformEntry* row = GlobalUniformTable::Rows(); row->id != -1; ++row) names.push_back(row->name);
    const std::string suggestion = DidYouMean(name, names);
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeGlobal():124]: ",
                  "line %d: Unrecognized global uniform '%s'.%s The globals are listed in docs/reference.md.",
                  lineNumber_, name.c_str(), suggestion.c_str());
    return;
  }
  const Token& typeToken = line.tokens[2];
  int32_t type = TokenToType(typeToken);
  if (type != entry->type) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeGlobal():132]: ",
                  "line %d: wrong type for global uniform '%s'.", lineNumber_, entry->name);
    return;
  }
  globals_.push_back(std::make_unique<StubMetadata::Global>(StubMetadata::Global{
      type, name, entry->id, typeToken.type == TokenType::Sampler2DMS, typeToken.type == TokenType::Sampler2DShadow}));
}

int32_t StubAnalyzer::TokenToType(const Token& token) {
  switch (token.type) {
    case TokenType::Float: return NodeType::Float;
    case TokenType::Vec2: return NodeType::Vec2;
    case TokenType::Vec3: return NodeType::Vec3;
    case TokenType::Vec4: return NodeType::Vec4;
    case TokenType::Mat4: return NodeType::Mat4;
    case TokenType::Sampler2D:
    case TokenType::Sampler2DMS:
    case TokenType::Sampler2DShadow: return NodeType::Texture;
    case TokenType::Void: return NodeType::Void;
    default:
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::TokenToType():159]: ", "line %d: Wrong type '%s'", lineNumber_,
                    token.GetText().c_str());
      return NodeType::Void;
  }
}
