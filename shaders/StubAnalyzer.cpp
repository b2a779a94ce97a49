/*
 * Reads the text of a shader stub and splits it into metadata lines, which start with a colon, and
 * GLSL source, which is everything else. FromText drives a local analyzer whose fields collect the
 * results line by line and then moves them into a StubMetadata. A faulty metadata line is counted,
 * logged up to a limit and skipped, and the stub is still returned. Only a NUL byte, a missing
 * name, or a statement or nesting too large for a shader compiler makes the result null. Source
 * lines keep their numbers from the text, so later messages can point at them.
 */
#include "shaders/StubAnalyzer.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/NearestName.h"
#include "render/GlobalUniforms.h"

using namespace core;
using namespace render;

namespace shaders {

using Shaders::Token;
using Shaders::TokenLine;
namespace TokenType = Shaders::TokenType;

namespace {

// The colon, the keyword and one value, as in ":returns vec4". Both users demand exactly this
// many.
constexpr size_t kNameTokens = 3;
// A stub of thousands of bad lines is no stub; its first problems say so.
constexpr int kMaxProblemsListed = 20;
// The colon, the keyword, a type and a name. This is a minimum; tokens after the name are ignored.
constexpr size_t kDeclarationTokens = 4;

// Shader compilers take an expression apart recursively, one level for
// each operator of a chain and each bracket, on the stack of the thread
// that compiles: Mesa's ends the process a little past 10,000 terms with
// an 8 MB stack, and Windows gives 1 MB. No hand-written stub comes near.
constexpr size_t kMaxOperatorsInAStatement = 1000;
// Round, square and curly brackets count together, so a function's own braces use up one level.
constexpr int kMaxBracketDepth = 128;

// Works on single characters, so "<=" counts as two operators. The count errs on the high side,
// which suits a limit far above normal code.
bool IsOperator(char c) {
  switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '<':
    case '>':
    case '=':
    case '!':
    case '&':
    case '|':
    case '^':
    case '~':
    case '?':
    case ':':
    case ',': return true;
    default: return false;
  }
}

// Where in the stub's source a statement (or a preprocessor line) or a
// bracket grows past what a compiler can take, as the line of the stub's
// text it is on, or -1. Comments are not counted.
int32_t LineTooDeepForTheCompiler(const std::string& source, const std::vector<int32_t>& sourceLines,
                                  std::string* what) {
  // The line counts from 0 and serves as an index into sourceLines.
  size_t operators = 0, line = 0;
  int depth = 0;
  bool lineStart = true, directive = false;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\n') {
      ++line;
      // A directive ends with its line, while an ordinary statement runs on and keeps its count.
      if (directive) operators = 0;
      lineStart = true;
      directive = false;
      continue;
    }
    // A macro's text is an expression where it is used.
    if (lineStart && c == '#') {
      // Operators of a statement begun on earlier lines are not charged to the directive.
      operators = 0;
      directive = true;
    }
    // Blanks leave the flag set, so an indented # still starts a directive. This has to follow the
    // test above, which needs the flag as it was before this character.
    if (c != ' ' && c != '\t') lineStart = false;
    // Stops just short of the newline, so the next round handles the line's end as usual.
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i + 1 < source.size() && source[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      for (i += 2; i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/'); ++i) line += source[i] == '\n';
      ++i;
      continue;
    }
    if (c == ';' || c == '{' || c == '}') operators = 0;
    if (c == '(' || c == '[' || c == '{') ++depth;
    // Held at zero, because a stray closing bracket would otherwise let later nesting go deeper
    // than the limit unnoticed.
    if (c == ')' || c == ']' || c == '}') depth = std::max(0, depth - 1);
    if (IsOperator(c)) ++operators;
    // Exactly 1000 operators or 128 levels still pass; one more of either does not.
    const bool tooMany = operators > kMaxOperatorsInAStatement, tooDeep = depth > kMaxBracketDepth;
    if (!tooMany && !tooDeep) continue;
    *what = tooMany ? "a statement of more than " + std::to_string(kMaxOperatorsInAStatement) + " operators"
                    : "brackets nested more than " + std::to_string(kMaxBracketDepth) + " deep";
    // The problem is signalled by the text in what, not by the line, which can be -1 here as well.
    return line < sourceLines.size() ? sourceLines[line] : -1;
  }
  return -1;
}

}  // namespace

// Call it once for each problem, since it counts as well as answers. With 23 problems the first 20
// are logged and FromText reports 3 more.
bool StubAnalyzer::Counted() { return ++problems_ <= kMaxProblemsListed; }

std::unique_ptr<StubMetadata> StubAnalyzer::FromText(const std::string& text) {
  // Checked first because the tokenizer receives a C string, for which a NUL marks the end; the
  // rest of the stub would be dropped silently.
  if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(nul), '\n');
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"StubAnalyzer::FromText"),
                  "line %td: a NUL byte; a stub is text. The stub is not used.", line);
    return nullptr;
  }
  StubAnalyzer analyzer;
  // Quote problems are counted apart from problems_ and only matter for reportedProblems at the
  // end.
  int quoteProblems = 0;
  {
    std::vector<std::unique_ptr<TokenLine>> lines = Shaders::Tokenize(text.c_str(), &quoteProblems);
    for (const auto& line : lines) {
      analyzer.lineNumber_ = line->number;
      // Relies on the tokenizer giving no line without tokens.
      if (line->tokens.front().type == TokenType::Colon) {
        analyzer.AnalyzeMetadataLine(*line);
      } else {
        analyzer.source_.append(line->text.start, line->text.length);
        analyzer.source_ += '\n';
        analyzer.sourceLines_.push_back(line->number);
      }
    }
  }
  if (analyzer.problems_ > kMaxProblemsListed) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"StubAnalyzer::FromText"),
                  "%d more problems in this stub are not listed.", analyzer.problems_ - kMaxProblemsListed);
  }
  // A malformed :name line ends up here too, since AnalyzeName then leaves the name unset.
  if (!analyzer.name_) {
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::FromText():7]: ", "Shader stub has no name.");
    Logger::Print(LogLevel::Warning, L"[StubAnalyzer::FromText():8]: ", "source:\n%s", text.c_str());
    return nullptr;
  }
  std::string tooDeep;
  // The initializer runs the check and fills tooDeep, which then decides; the line alone would not
  // tell.
  if (const int32_t line = LineTooDeepForTheCompiler(analyzer.source_, analyzer.sourceLines_, &tooDeep);
      !tooDeep.empty()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"StubAnalyzer::FromText"),
                  "line %d: %s, more than a shader compiler can take; split it up. The stub is not used.", line,
                  tooDeep.c_str());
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
  // Lets the holder of the metadata know that something was logged, even though the stub is
  // usable.
  metadata->reportedProblems = analyzer.problems_ > 0 || quoteProblems > 0;
  return metadata;
}

// Describes the metadata lines for readers. Nothing ties it to the switch in AnalyzeMetadataLine,
// so a new keyword has to be added in both places.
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

// Token 0 is the colon and token 1 the keyword; a lone colon has no keyword and is reported.
void StubAnalyzer::AnalyzeMetadataLine(const TokenLine& line) {
  if (line.tokens.size() < 2) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeMetadataLine():37]: ", "line %d: Line empty.",
                    lineNumber_);
    return;
  }
  switch (line.tokens[1].type) {
    case TokenType::Name: AnalyzeName(line); break;
    case TokenType::Returns: AnalyzeReturns(line); break;
    case TokenType::Param: AnalyzeParam(line); break;
    // Inputs and outputs have the same form and differ only in the list they go to.
    case TokenType::Input: AnalyzeVariable(line, inputs_); break;
    case TokenType::Output: AnalyzeVariable(line, outputs_); break;
    case TokenType::Global: AnalyzeGlobal(line); break;
    default:
      if (Counted())
        Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeMetadataLine():62]: ",
                      "line %d: unknown metadata type '%s'.", lineNumber_, line.tokens[1].GetText().c_str());
  }
}

void StubAnalyzer::AnalyzeName(const TokenLine& line) {
  if (line.tokens.size() != kNameTokens || line.tokens[2].type != TokenType::Quoted) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeName():69]: ",
                    "line %d: Wrong syntax, use ':name \"<name>\"'", lineNumber_);
    return;
  }
  // A later :name line replaces an earlier one.
  name_ = line.tokens[2].GetText();
}

void StubAnalyzer::AnalyzeReturns(const TokenLine& line) {
  if (line.tokens.size() != kNameTokens) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeReturns():79]: ",
                    "line %d: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'", lineNumber_);
    return;
  }
  // A word that is no type is reported by TokenToType and makes the return type void.
  returnType_ = TokenToType(line.tokens[2]);
}

void StubAnalyzer::AnalyzeParam(const TokenLine& line) {
  if (line.tokens.size() < kDeclarationTokens) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeParam():89]: ",
                    "line %d: Wrong syntax, use ':param <type> <name>'", lineNumber_);
    return;
  }
  int32_t type = TokenToType(line.tokens[2]);
  // The order of these lines is the order of the parameters in the function ShaderBuilder writes.
  params_.push_back(
      std::make_unique<StubMetadata::Param>(StubMetadata::Param{type, MakeSlotName(line.tokens[3].GetText().c_str())}));
}

void StubAnalyzer::AnalyzeVariable(const TokenLine& line, std::vector<std::unique_ptr<StubMetadata::Variable>>& list) {
  if (line.tokens.size() < kDeclarationTokens) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeVariable():102]: ", "line %d: Wrong syntax", lineNumber_);
    return;
  }
  int32_t type = TokenToType(line.tokens[2]);
  list.push_back(std::make_unique<StubMetadata::Variable>(StubMetadata::Variable{type, line.tokens[3].GetText()}));
}

// Accepts a global only if the table has its name with the same type. The identifier comes from
// the table, and ShaderBuilder uses it to declare a global once however many stubs ask for it.
void StubAnalyzer::AnalyzeGlobal(const TokenLine& line) {
  if (line.tokens.size() < kDeclarationTokens) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeGlobal():115]: ", "line %d: Wrong syntax", lineNumber_);
    return;
  }
  std::string name = line.tokens[3].GetText();
  const GlobalUniformEntry* entry = GlobalUniformTable::Find(name);
  if (!entry) {
    // Past the listed problems, no suggestion is worth working out.
    if (!Counted()) return;
    std::vector<std::string> names;
    // The table ends with a row whose id is -1.
    for (const GlobalUniformEntry* row = GlobalUniformTable::Rows(); row->id != -1; ++row) names.push_back(row->name);
    const std::string suggestion = DidYouMean(name, names);
    Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeGlobal():124]: ",
                  "line %d: Unrecognized global uniform '%s'.%s The globals are listed in docs/reference.md.",
                  lineNumber_, name.c_str(), suggestion.c_str());
    return;
  }
  const Token& typeToken = line.tokens[2];
  int32_t type = TokenToType(typeToken);
  // The three sampler types all become Texture, so this comparison cannot tell them apart.
  if (type != entry->type) {
    if (Counted())
      Logger::Print(LogLevel::Error, L"[StubAnalyzer::AnalyzeGlobal():132]: ",
                    "line %d: wrong type for global uniform '%s'.", lineNumber_, entry->name);
    return;
  }
  // The token's kind is kept as two flags because the type alone has lost it; GetTypeString picks
  // sampler2DMS or sampler2DShadow from them.
  globals_.push_back(std::make_unique<StubMetadata::Global>(StubMetadata::Global{
      type, name, entry->id, typeToken.type == TokenType::Sampler2DMS, typeToken.type == TokenType::Sampler2DShadow}));
}

// An unknown word counts as a problem and becomes Void, so callers always get a type and go on
// with the line.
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
      if (Counted())
        Logger::Print(LogLevel::Error, L"[StubAnalyzer::TokenToType():159]: ", "line %d: Wrong type '%s'", lineNumber_,
                      token.GetText().c_str());
      return NodeType::Void;
  }
}

}  // namespace shaders
