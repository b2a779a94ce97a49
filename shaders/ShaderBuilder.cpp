/*
 * Turns a vertex and a fragment stub graph into two GLSL texts, along with lists saying where each
 * uniform and sampler gets its value. The constructor runs the whole build in a fixed order: walk
 * both graphs, gather globals, give names, list the value uniforms, then write the texts. Each
 * stage keeps its own dependency list, inputs first, and the later steps loop over it. The uniform
 * and sampler lists belong to both stages and must be complete before either text is written. A
 * step that fails throws, and the constructor turns that into a build that FromStubs answers with
 * null.
 */
#include "shaders/ShaderBuilder.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/Logger.h"
#include "core/NodeType.h"
#include "core/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace render;

namespace shaders {

namespace {

// Stub graphs are a few levels deep; a longer chain is a hostile document.
constexpr int kMaxStubDepth = 1000;
// This stub is looked up in the library and walked ahead of the root in both stages; without it
// the build fails.
constexpr const char* kUberStub = "uber";
// The position in this array is the output's layout location, so the order matters.
const char* const kOutputNames[] = {"GBufferTargetA", "GBufferTargetB", "GBufferTargetC", "GBufferTargetD"};

// GBufferTargetC gives 2. Other names give -1, which the header writer takes to mean no layout
// qualifier.
int32_t OutputLocation(const std::string& name) {
  for (int32_t i = 0; i < 4; ++i) {
    if (name == kOutputNames[i]) return i;
  }
  return -1;
}

// Gives null for a null node as well as for a value node, so callers use it both as a cast and as
// the test for a stub.
StubNode* AsStub(Node* node) {
  return node && node->GetType() == NodeType::Stub ? static_cast<StubNode*>(node) : nullptr;
}

// Only ASCII letters, digits and the underscore count, whatever the locale.
bool IsIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where `name` first stands alone in `text`, not inside a longer word.
size_t MacroAt(const std::string& text, const std::string& name) {
  // A rejected match moves the search on by one character. In "MY_SHADER SHADER" the match at 3
  // fails because an underscore precedes it, and the one at 10 is returned.
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool startsWord = at == 0 || !IsIdentifierCharacter(text[at - 1]);
    const size_t end = at + name.size();
    if (startsWord && (end == text.size() || !IsIdentifierCharacter(text[end]))) return at;
  }
  return std::string::npos;
}

// Needs a stub that has metadata and tests neither condition. CollectInputsAndOutputs has thrown
// for a stub without metadata before the writers get here.
const StubMetadata& MetadataOf(Node* node) { return *AsStub(node)->GetMetadata(); }

// A texture node whose value is empty counts as not holding one. It still gets a sampler, but no
// _CONNECTED define.
bool HoldsTexture(Node* node) {
  return node->GetType() == NodeType::Texture && *static_cast<ValueNode<NodeType::Texture>*>(node)->GetValue();
}

}  // namespace

// Adding a node twice keeps the first entry. The index stores positions rather than pointers, so
// it stays right when the vector grows. The name stays empty until AssignNames fills it in.
void ShaderBuilder::ValueReferences::Add(Node* node, int32_t type) {
  if (index.count(node)) return;
  index[node] = entries.size();
  entries.emplace_back(node, std::make_shared<ValueReference>(ValueReference{"", type}));
}

// Throws std::out_of_range for a node that was never added, which ends the build in the
// constructor's handler.
const ShaderBuilder::ValueReference& ShaderBuilder::ValueReferences::At(Node* node) const {
  return *entries[index.at(node)].second;
}

// Null stands for a missing stub and for a failed build alike, so the caller has one result to
// test.
std::shared_ptr<ShaderSource> ShaderBuilder::FromStubs(StubNode* vertex, StubNode* fragment) {
  if (!vertex) {
    Logger::Print(LogLevel::Error, L"[ShaderBuilder::FromStubs():8]: ", "vertex stub is nullptr");
    return nullptr;
  }
  if (!fragment) {
    Logger::Print(LogLevel::Error, L"[ShaderBuilder::FromStubs():12]: ", "fragment stub is nullptr");
    return nullptr;
  }
  ShaderBuilder builder(vertex, fragment);
  // A failed build has said why; its empty texts would only make the
  // compiler say "unexpected end of file" for every pass of the stub.
  if (!builder.built_) return nullptr;
  // The lists are moved out, since the builder ends with this call.
  auto source = std::make_shared<ShaderSource>();
  source->uniforms = std::move(builder.uniforms_);
  source->samplers = std::move(builder.samplers_);
  source->vertexText = builder.vertexStage_.text.str();
  source->fragmentText = builder.fragmentStage_.text.str();
  source->vertexParts = builder.vertexStage_.parts;
  source->fragmentParts = builder.fragmentStage_.parts;
  return source;
}

// Returning early or catching an exception leaves built_ false, which is how FromStubs learns of
// the failure.
ShaderBuilder::ShaderBuilder(StubNode* vertex, StubNode* fragment) {
  vertexStage_.isVertex = true;
  if (!vertex->GetMetadata()) {
    Logger::Print(LogLevel::Error, L"[ShaderBuilder::ShaderBuilder():37]: ", "Vertex stub has no metadata.");
    return;
  }
  if (!fragment->GetMetadata()) {
    Logger::Print(LogLevel::Error, L"[ShaderBuilder::ShaderBuilder():42]: ", "Fragment stub has no metadata.");
    return;
  }
  Logger::Print(LogLevel::Info, L"[ShaderBuilder::ShaderBuilder():48]: ", "Analyzing stubs, vs: '%s', fs: '%s' ...",
                vertex->GetMetadata()->name.c_str(), fragment->GetMetadata()->name.c_str());
  // The order matters: naming needs the finished dependency lists, CollectValueUniforms copies the
  // names, and BuildStage writes all uniforms into both texts, so the fragment graph has to be
  // walked before the vertex text is begun.
  try {
    TraverseStage(vertex, vertexStage_);
    TraverseStage(fragment, fragmentStage_);
    AddGlobalsToDependencies(vertexStage_);
    AddGlobalsToDependencies(fragmentStage_);
    AssignNames();
    CollectValueUniforms();
    Logger::Print(LogLevel::Info, L"[ShaderBuilder::ShaderBuilder():65]: ", "Building vertex shader source for '%s'...",
                  vertex->GetMetadata()->name.c_str());
    BuildStage(vertexStage_);
    Logger::Print(LogLevel::Info, L"[ShaderBuilder::ShaderBuilder():68]: ",
                  "Building fragment shader source for '%s'...", fragment->GetMetadata()->name.c_str());
    BuildStage(fragmentStage_);
    built_ = true;
  } catch (const std::exception&) {
    Logger::Print(LogLevel::Error, L"[ShaderBuilder::ShaderBuilder():71]: ", "Shader source creation failed");
  }
}

// The uber stub is walked first, so its function stands ahead of the root's in the text and main()
// calls it earlier.
void ShaderBuilder::TraverseStage(StubNode* root, Stage& stage) {
  StubNode* uber = stubLibrary ? stubLibrary->GetStub(kUberStub) : nullptr;
  if (!uber) throw std::out_of_range(kUberStub);
  std::unordered_set<Node*> uberVisited;
  TraverseDependencies(uber, stage, uberVisited);
  std::unordered_set<Node*> visited;
  TraverseDependencies(root, stage, visited);
}

// Walks depth first and lists a node only after its inputs. If A reads B and value v, and B reads
// v too, the list becomes v, B, A, so a variable in main() is set before a later call uses it.
void ShaderBuilder::TraverseDependencies(Node* node, Stage& stage, std::unordered_set<Node*>& visited) {
  // Bounds the recursion. A throw leaves the count raised, which does no harm because it also ends
  // the build.
  if (++traversalDepth_ > kMaxStubDepth) throw std::length_error("stub graph too deep");
  // Marked before the inputs are walked, so a graph that loops back to this node does not recurse
  // forever.
  visited.insert(node);
  if (StubNode* stub = AsStub(node)) {
    stub->Update();
    // Void is only a placeholder for a stub without metadata; AddGlobalsToDependencies stops the
    // build for it.
    int32_t returnType = stub->GetMetadata() ? stub->GetMetadata()->returnType : NodeType::Void;
    stage.stubReferences[stub] = std::make_shared<StubReference>(StubReference{"", "", returnType});
    for (const auto& [param, slot] : stub->GetParamSlots()) {
      Node* input = slot ? slot->GetNode() : nullptr;
      if (!input) {
        Logger::Print(LogLevel::Warning, L"[ShaderBuilder::TraverseDependencies():129]: ", "Incomplete shader graph.");
        throw std::exception();
      }
      // A parameter named Albedo gives Albedo_CONNECTED. This comes before the visited test, so a
      // texture feeding two parameters defines both names.
      if (param->type == NodeType::Texture && HoldsTexture(input)) stage.defines.push_back(*param->name + "_CONNECTED");
      if (!visited.count(input)) TraverseDependencies(input, stage, visited);
    }
  } else {
    // These lists serve the whole program rather than one stage, so a value node read by both
    // stages becomes a single uniform.
    int32_t type = node->GetType();
    (type == NodeType::Texture ? textureReferences_ : valueReferences_).Add(node, type);
  }
  stage.dependencies.push_back(node);
  --traversalDepth_;
}

// Adds the globals the stage's stubs ask for to the shared lists, and stops the build at a stub
// without metadata.
void ShaderBuilder::AddGlobalsToDependencies(Stage& stage) {
  for (Node* node : stage.dependencies) {
    StubNode* stub = AsStub(node);
    if (!stub) continue;
    if (!stub->GetMetadata()) {
      Logger::Print(LogLevel::Error, L"[ShaderBuilder::AddGlobalsToDependencies():219]: ",
                    "Can't build shader source.");
      throw std::exception();
    }
    for (const auto& global : stub->GetMetadata()->globals) {
      // The set spans both stages, so a global wanted by several stubs is declared once. A second
      // declaration of the name would not compile.
      if (!usedGlobals_.insert(global->globalId).second) continue;
      if (global->type == NodeType::Texture) {
        // The null node marks a global; its identifier says which one.
        samplers_.push_back({global->name, nullptr, global->globalId, global->isMultisample, global->isShadow});
      } else {
        uniforms_.push_back({global->name, nullptr, global->globalId, global->type});
      }
    }
  }
}

// Stub numbers restart in each stage because the stages are separate texts. The third stub listed
// gets _var_3 and _func_3; value nodes in between use up no number.
void ShaderBuilder::AssignNames() {
  for (Stage* stage : {&vertexStage_, &fragmentStage_}) {
    int number = 0;
    for (Node* node : stage->dependencies) {
      if (!AsStub(node)) continue;
      StubReference& reference = *stage->stubReferences.at(node);
      std::string suffix = std::to_string(++number);
      reference.variableName = "_var_" + suffix;
      reference.functionName = "_func_" + suffix;
    }
  }
  // Uniforms and samplers are numbered across the program, each from 1, so both texts call a
  // shared value by the same name.
  int number = 0;
  for (auto& entry : valueReferences_.entries) entry.second->name = "_uniform_" + std::to_string(++number);
  number = 0;
  for (auto& entry : textureReferences_.entries) entry.second->name = "_sampler_" + std::to_string(++number);
}

// Runs after AssignNames because it copies the names. Globals are in the lists already, so value
// nodes follow them.
void ShaderBuilder::CollectValueUniforms() {
  for (const auto& [node, reference] : valueReferences_.entries) {
    uniforms_.push_back({reference->name, node, kNotGlobal, reference->type});
  }
  for (const auto& [node, reference] : textureReferences_.entries) {
    samplers_.push_back({reference->name, node, kNotGlobal, false, false});
  }
}

// Inputs and outputs of all the stage's stubs are gathered first, since the header declares them
// ahead of the functions.
void ShaderBuilder::BuildStage(Stage& stage) {
  for (Node* node : stage.dependencies) {
    if (StubNode* stub = AsStub(node)) CollectInputsAndOutputs(stub, stage);
  }
  GenerateSourceHeader(stage);
  GenerateSourceFunctions(stage);
  GenerateSourceMain(stage);
}

// Inputs are merged by name, so several stubs can read the same one; the type given by the first
// stub met is kept.
void ShaderBuilder::CollectInputsAndOutputs(StubNode* stub, Stage& stage) {
  const StubMetadata* metadata = stub->GetMetadata();
  if (!metadata) {
    Logger::Print(LogLevel::Error, L"[ShaderBuilder::CollectInputsAndOutputs():89]: ", "Can't build shader source.");
    throw std::exception();
  }
  for (const auto& input : metadata->inputs) {
    if (!stage.inputs.count(input->name)) {
      stage.inputs[input->name] = std::make_shared<InOutVariable>(InOutVariable{input->type, input->name, -1});
    }
  }
  for (const auto& output : metadata->outputs) {
    stage.outputs.push_back(
        std::make_shared<InOutVariable>(InOutVariable{output->type, output->name, OutputLocation(output->name)}));
  }
}

// GLSL wants the #version line ahead of everything else but comments and blanks.
void ShaderBuilder::GenerateSourceHeader(Stage& stage) {
  std::ostringstream& out = stage.text;
  out << "#version 430 core\n";
  out << "#define " << (stage.isVertex ? "VERTEX_SHADER" : "FRAGMENT_SHADER") << "\n";
  for (const auto& [name, input] : stage.inputs) {
    out << "in " << GetTypeString(input->type, false, false) << " " << name << ";\n";
  }
  for (const auto& output : stage.outputs) {
    if (output->location >= 0) out << "layout (location = " << output->location << ") ";
    out << "out " << GetTypeString(output->type, false, false) << " " << output->name << ";\n";
  }
  // GLSL has no empty block: a program of samplers alone goes without one.
  if (!uniforms_.empty()) {
    // Both stages declare the whole block, used or not, because a block of one name must match
    // across a program's stages. The shared layout leaves offsets to the driver, so they have to
    // be queried from the program.
    out << "layout(shared) uniform Uniforms {\n";
    for (const auto& uniform : uniforms_) {
      out << "  " << GetTypeString(uniform.type, false, false) << " " << uniform.name << ";\n";
    }
    out << "};\n";
  }
  // GLSL does not allow samplers inside a uniform block, so they are declared on their own.
  for (const auto& sampler : samplers_) {
    out << "uniform " << GetTypeString(NodeType::Texture, sampler.isMultisample, sampler.isShadow) << " "
        << sampler.name << ";\n";
  }
  // Written ahead of the stub sources, so a stub can test them with #ifdef. They hold for the
  // whole stage, not just for the stub that caused them.
  for (const std::string& define : stage.defines) out << "#define " << define << "\n";
}

// Writes each stub's source between macros that fit it into the program: SHADER stands for the
// function's signature, and each texture parameter's name for its sampler.
void ShaderBuilder::GenerateSourceFunctions(Stage& stage) {
  std::ostringstream& out = stage.text;
  for (Node* node : stage.dependencies) {
    StubNode* stub = AsStub(node);
    if (!stub) continue;
    const StubMetadata& metadata = MetadataOf(stub);
    const StubReference& reference = *stage.stubReferences.at(stub);
    out << "\n";
    for (const auto& param : metadata.params) {
      if (param->type != NodeType::Texture) continue;
      Slot* slot = stub->GetParamSlot(param.get());
      Node* input = slot ? slot->GetNode() : nullptr;
      if (!input) {
        Logger::Print(LogLevel::Error, L"[ShaderBuilder::GenerateSourceFunctions():319]: ", "Sampler not connected");
        throw std::exception();
      }
      // At throws when the connected node is not a texture node, so such a graph fails here.
      out << "#define " << *param->name << " " << textureReferences_.At(input).name << "\n";
    }
    // For the second stub, returning vec4 with parameters float a, sampler2D t and vec3 b, this
    // gives "vec4 _func_2(float a, vec3 b)". GenerateSourceMain skips textures in the same way,
    // which keeps arguments and parameters in step.
    std::string signature = GetTypeString(reference.returnType, false, false) + " " + reference.functionName + "(";
    const char* separator = "";
    for (const auto& param : metadata.params) {
      if (param->type == NodeType::Texture) continue;
      signature += separator + GetTypeString(param->type, false, false) + " " + *param->name;
      separator = ", ";
    }
    signature += ")";
    out << "#define SHADER " << signature << "\n";
    WriteStubSource(stage, metadata, stub->SourceName(), static_cast<int32_t>(signature.size()));
    // The macros are removed so that the next stub can define SHADER and reuse parameter names
    // with other meanings. The directive starts a fresh line because StubAnalyzer ends each source
    // line with a newline.
    out << "#undef SHADER\n";
    for (const auto& param : metadata.params) {
      if (param->type == NodeType::Texture) out << "#undef " << *param->name << "\n";
    }
  }
}

// Notes where the stub's lines land in the text, so compiler messages can
// name the stub and its own line.
void ShaderBuilder::WriteStubSource(Stage& stage, const StubMetadata& metadata, const std::string& name,
                                    int32_t signatureLength) {
  std::ostringstream& out = stage.text;
  const std::string written = out.str();
  const auto firstLine = static_cast<int32_t>(std::count(written.begin(), written.end(), '\n')) + 1;
  SourcePart part{firstLine, name, metadata.sourceLines};
  const size_t at = MacroAt(metadata.source, "SHADER");
  if (at != std::string::npos) {
    const size_t lineStart = metadata.source.rfind('\n', at);
    part.shaderLine = static_cast<int32_t>(std::count(metadata.source.begin(), metadata.source.begin() + at, '\n'));
    part.shaderColumn = static_cast<int32_t>(at - (lineStart == std::string::npos ? 0 : lineStart + 1)) + 1;
    // The length of the text that takes the macro's place, which differs from that of the word
    // SHADER.
    part.shaderLength = signatureLength;
  }
  stage.parts.push_back(std::move(part));
  out << metadata.source;
}

// Writes one call per stub and keeps each result for later calls, as in "vec4 _var_2 =
// _func_2(_var_1, _uniform_3);".
void ShaderBuilder::GenerateSourceMain(Stage& stage) {
  std::ostringstream& out = stage.text;
  out << "\nvoid main() {\n";
  for (Node* node : stage.dependencies) {
    StubNode* stub = AsStub(node);
    if (!stub) continue;
    const StubMetadata& metadata = MetadataOf(stub);
    const StubReference& reference = *stage.stubReferences.at(stub);
    out << "  ";
    // GLSL has no void variables, so a void stub is called without keeping a result.
    if (reference.returnType != NodeType::Void) {
      out << GetTypeString(reference.returnType, false, false) << " " << reference.variableName << " = ";
    }
    out << reference.functionName << "(";
    const char* separator = "";
    for (const auto& param : metadata.params) {
      if (param->type == NodeType::Texture) continue;
      Slot* slot = stub->GetParamSlot(param.get());
      Node* input = slot ? slot->GetNode() : nullptr;
      if (!input) {
        Logger::Print(LogLevel::Error, L"[ShaderBuilder::GenerateSourceMain():387]: ", "Parameter not connected");
        throw std::exception();
      }
      out << separator;
      // A stub input passes on the variable set by its own call further up; a value node passes
      // its uniform.
      if (AsStub(input)) {
        out << stage.stubReferences.at(input)->variableName;
      } else {
        out << valueReferences_.At(input).name;
      }
      separator = ", ";
    }
    out << ");\n";
  }
  out << "}\n";
}

// The flags override the type, and multisample wins if both are set. An unknown type is logged and
// gives a name GLSL does not know, so the error surfaces when the shader is compiled. The
// references stay valid because the strings are static.
const std::string& ShaderBuilder::GetTypeString(int32_t type, bool isMultisample, bool isShadow) {
  static const std::string kSampler2DMS = "sampler2DMS", kSampler2DShadow = "sampler2DShadow";
  static const std::map<int32_t, std::string> kNames = {
      {NodeType::Float, "float"}, {NodeType::Vec2, "vec2"}, {NodeType::Vec3, "vec3"},         {NodeType::Vec4, "vec4"},
      {NodeType::UInt, "uint"},   {NodeType::Mat4, "mat4"}, {NodeType::Texture, "sampler2D"}, {NodeType::Void, "void"}};
  static const std::string kUnknown = "UNKNOWN_TYPE";
  if (isMultisample) return kSampler2DMS;
  if (isShadow) return kSampler2DShadow;
  auto found = kNames.find(type);
  if (found != kNames.end()) return found->second;
  Logger::Print(LogLevel::Error, L"[ShaderBuilder::GetTypeString():435]: ", "Unhandled type: %d", type);
  return kUnknown;
}

}  // namespace shaders
