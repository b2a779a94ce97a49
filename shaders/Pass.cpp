/*
 * Builds a shader program from a vertex and a fragment stub graph and makes it current with fresh
 * uniform and sampler values. Operate does the costly part: it generates the source, compiles it
 * and pairs what the program uses with the nodes or globals that supply it. Apply runs for each
 * use: it calls Update, sets the render state, copies the uniforms into one block and binds the
 * textures. Listener slots link the pass to its value nodes, so a changed value needs no new
 * program. HandleMessage decides which changes do.
 */
#include "shaders/Pass.h"

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/Logger.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "core/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "render/Texture.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace render;

namespace shaders {

namespace {

const SlotName kFragmentShader = MakeSlotName("Fragment shader");
const SlotName kVertexShader = MakeSlotName("Vertex shader");
const SlotName kUberShader = MakeSlotName("Uber Shader");
const SlotName kFaceMode = MakeSlotName("Face mode");
const SlotName kBlending = MakeSlotName("Blending");
constexpr float kSwitchMinimum = 0.0f;
constexpr float kSwitchMaximum = 1.0f;
// The selections compare with the single-precision values nearest these.
constexpr float kUpperThird = 0.666f;
// The limits put the documented settings 0, 0.5 and 1 in the middle or at the ends of three equal
// ranges, so a slightly inexact value still selects the intended mode.
constexpr float kLowerThird = 0.333f;

// The bytes of a value node's current value, or null for other nodes.
const void* ValueOf(Node* node) {
  switch (node->GetType()) {
    case NodeType::Float: return static_cast<ValueNode<NodeType::Float>*>(node)->GetValue();
    case NodeType::Vec2: return static_cast<ValueNode<NodeType::Vec2>*>(node)->GetValue();
    case NodeType::Vec3: return static_cast<ValueNode<NodeType::Vec3>*>(node)->GetValue();
    case NodeType::Vec4: return static_cast<ValueNode<NodeType::Vec4>*>(node)->GetValue();
    // UInt and Mat4 have a size in UniformValueBytes but no case here, so such uniforms get their
    // values from the globals, not from nodes.
    default: return nullptr;
  }
}

}  // namespace

// The size in bytes of a tightly packed value: a Mat4 is 16 floats of 4 bytes, 64. The result 0
// marks a type that cannot go into the uniform block, and CopyUniform skips it.
int32_t UniformValueBytes(int32_t type) {
  switch (type) {
    case NodeType::Float:
    case NodeType::UInt: return 4;
    case NodeType::Vec2: return 8;
    case NodeType::Vec3: return 12;
    case NodeType::Vec4: return 16;
    case NodeType::Mat4: return 64;
    default: return 0;
  }
}

Pass::Pass()
    : Node(NodeType::Pass),
      fragmentShader(this, kFragmentShader, false),
      vertexShader(this, kVertexShader, false),
      uberShader(this, kUberShader, false, false, true),
      faceMode(this, kFaceMode, true, kSwitchMinimum, kSwitchMaximum),
      blending(this, kBlending, true, kSwitchMinimum, kSwitchMaximum) {
  // The uber stub is connected by the pass itself and is not among the inputs described at
  // registration. Without it the pass is still constructed, after an error message.
  if (stubLibrary && stubLibrary->HasStub("uber")) {
    uberShader.Connect(stubLibrary->GetStub("uber"));
  } else {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Pass::Pass"),
                  "The stub library holds no \"uber\" stub; the pass cannot build a program.");
  }
}

// The listeners were made with a pointer to this pass, so they are taken down while its other
// members still exist.
Pass::~Pass() { valueListeners_.clear(); }

// The comparisons are strict, so a value equal to a limit falls into the lower range: 0.5 and
// 0.666f both give None, and 0.333f gives Front.
int32_t Pass::SelectCullMode(float f) {
  if (f > kUpperThird) return CullMode::Back;
  if (f > kLowerThird) return CullMode::None;
  return CullMode::Front;
}

// Same thirds as SelectCullMode: 0.2 gives Alpha, 0.5 Additive and 0.9 Off.
int32_t Pass::SelectBlendMode(float b) {
  if (b > kUpperThird) return BlendMode::Off;
  if (b > kLowerThird) return BlendMode::Additive;
  return BlendMode::Alpha;
}

// One switch for all passes. When set, a failed build leaves a pass with the program it had.
bool Pass::keepLastProgram_ = false;

// Compiles the new program before touching the old one, so that a failure can still fall back on
// it. The members are replaced only after that decision.
void Pass::Operate() {
  std::optional<LogSubjectScope> subject;
  // The scope lasts to the end of the function, so the messages of the whole build fall under this
  // subject.
  if (logSubject_) subject.emplace(nullptr, logSubject_);
  std::shared_ptr<ShaderSource> source = ShaderBuilder::FromStubs(vertexShader.Get(), fragmentShader.Get());
  std::shared_ptr<ShaderProgram> program;
  if (source) {
    Logger::Print(LogLevel::Info, L"[Pass::Operate():67]: ", "Building render pipeline...");
    Logger::Print(LogLevel::Info, L"[Pass::Operate():89]: ", "Building shader program...");
    // Without a graphics API the source is still generated and kept, but there is no program.
    if (openGLAPI) {
      program = openGLAPI->CreateShaderFromSource(source->vertexText, source->fragmentText, source->vertexParts,
                                                  source->fragmentParts);
    }
    if (!program) Logger::Print(LogLevel::Error, L"[Pass::Operate():93]: ", "Missing shader compilation result.");
  }
  // Returns before any member is changed: the bindings, listeners and data block still belong to
  // the old program and would not fit another. A pass that never had a program has nothing to keep
  // and goes on.
  if (!program && program_ && keepLastProgram_) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"Pass::Operate"), "Pass%s%s keeps its last working program.",
                  GetName().empty() ? "" : " ", GetName().c_str());
    return;
  }
  // The bindings hold plain pointers to the listener slots, so they are emptied before the slots
  // are destroyed.
  uniformBindings_.clear();
  samplerBindings_.clear();
  valueListeners_.clear();
  program_.reset();
  // Moved into the member before the maps below take addresses of its samplers and uniforms.
  source_ = std::move(source);
  if (!source_) return;
  // The program reads its values through these slots, never through the
  // source's own pointers: a kept program outlives the analysis that made
  // its nodes, and a node that goes leaves its slot empty.
  auto listen = [this](Node* node) -> const Slot* {
    // An input without a node gets no listener, and its binding carries null.
    if (!node) return nullptr;
    valueListeners_.push_back(Slot::Listener(node->GetType(), this));
    valueListeners_.back()->Connect(node);
    // The pointer stays good while the vector grows, because the vector holds pointers to the
    // slots and not the slots themselves.
    return valueListeners_.back().get();
  };
  std::map<std::string, std::pair<const ShaderSource::Sampler*, const Slot*>> samplersByName;
  // If a name occurs twice, the later entry wins in the map, though the listener of the earlier
  // one remains connected.
  for (const auto& sampler : source_->samplers) samplersByName[sampler.name] = {&sampler, listen(sampler.node)};
  std::map<std::string, std::pair<const ShaderSource::Uniform*, const Slot*>> uniformsByName;
  for (const auto& uniform : source_->uniforms) uniformsByName[uniform.name] = {&uniform, listen(uniform.node)};
  program_ = std::move(program);
  if (!program_) return;
  for (const auto& uniform : program_->uniforms) {
    // Names join the two sides. What the source declares but the program does not list, as when
    // the GLSL compiler drops an unused uniform, gets no binding and costs nothing in Apply.
    auto found = uniformsByName.find(uniform.name);
    if (found != uniformsByName.end()) {
      uniformBindings_.push_back({uniform, *found->second.first, found->second.second});
    }
  }
  for (const auto& sampler : program_->samplers) {
    auto found = samplersByName.find(sampler.name);
    if (found != samplersByName.end()) {
      samplerBindings_.push_back({sampler, *found->second.first, found->second.second});
    }
  }
  // The block starts as zeros, which is what the shader reads for a uniform that has not been
  // written. The max keeps a negative size from becoming a huge unsigned one.
  uniformData_.assign(static_cast<size_t>(std::max(program_->uniformBlockSize, 0)), 0);
}

// Writes one value into uniformData_, or leaves the bytes alone if the value is missing or would
// not fit. A Vec3 at offset 16 ends at byte 28, so a block of 24 bytes does not receive it.
void Pass::CopyUniform(const UniformBinding& binding, const GlobalUniforms& globals) {
  const ShaderProgram::Uniform& programUniform = binding.program;
  const ShaderSource::Uniform& descriptor = binding.source;
  int32_t bytes = UniformValueBytes(descriptor.type);
  if (bytes == 0 || programUniform.offset < 0 ||
      static_cast<size_t>(programUniform.offset) + bytes > uniformData_.size()) {
    return;
  }
  const void* value = nullptr;
  if (descriptor.globalId == kNotGlobal) {
    // Gone with an analysis since: the block keeps the value it last had.
    Node* node = binding.listener ? binding.listener->GetConnectedNode() : nullptr;
    if (!node) return;
    // Brings a computed value up to date before its bytes are read.
    node->Update();
    value = ValueOf(node);
  } else if (descriptor.globalId >= 0 && descriptor.globalId < kGlobalUniformCount) {
    // For a global, the id selects a table entry whose offset locates the value inside the struct.
    // The range test comes first because the id is used as an index.
    value = reinterpret_cast<const uint8_t*>(&globals) + GlobalUniformTable::Get(descriptor.globalId).offset;
  }
  if (value) std::memcpy(uniformData_.data() + programUniform.offset, value, static_cast<size_t>(bytes));
}

// Update comes first, so a program made stale by a changed stub is rebuilt before use. If there is
// no program, the function returns without changing the render state or the current program, so a
// draw that follows would use whatever was set before.
void Pass::Apply(const GlobalUniforms& globals) {
  Update();
  if (!program_) return;
  // Both modes are read again on each call, which is why changing them does not require a rebuild.
  renderState.cullMode = SelectCullMode(faceMode.GetValue());
  renderState.blendMode = SelectBlendMode(blending.GetValue());
  openGLAPI->SetRenderState(renderState);
  // The block has to be complete before UseProgram, which receives it as a whole.
  for (const UniformBinding& binding : uniformBindings_) CopyUniform(binding, globals);
  openGLAPI->UseProgram(*program_, uniformData_.data());
  uint32_t unit = 0;
  for (const auto& [programSampler, descriptor, listener] : samplerBindings_) {
    Texture* texture = nullptr;
    if (descriptor.globalId == kNotGlobal) {
      Node* node = listener ? listener->GetConnectedNode() : nullptr;
      // The type is tested before the cast. GetValue gives the address of the node's texture
      // pointer, so it is dereferenced once.
      if (node && node->GetType() == NodeType::Texture)
        texture = *static_cast<ValueNode<NodeType::Texture>*>(node)->GetValue();
    } else if (descriptor.globalId >= 0 && descriptor.globalId < kGlobalUniformCount) {
      // A sampler's global is a texture pointer stored in the struct. Its bytes are copied out
      // because only the offset is known here, not the member.
      std::memcpy(&texture,
                  reinterpret_cast<const uint8_t*>(&globals) + GlobalUniformTable::Get(descriptor.globalId).offset,
                  sizeof texture);
    }
    if (texture) {
      openGLAPI->BindSampler(programSampler, texture->name, unit, texture->multisample);
    } else {
      // Binding 0 keeps a texture left from an earlier draw from showing through.
      openGLAPI->BindSampler(programSampler, 0, unit, false);
    }
    // Advances for missing textures too, so units follow the order of the bindings: with the first
    // of two textures missing, the second is still on unit 1.
    ++unit;
  }
}

void Pass::HandleMessage(const NodeMessage& message) {
  if (message.kind != MessageKind::ConnectionChanged && message.kind != MessageKind::ValueChanged) return;
  // A change on one of the three stub slots calls for a new program. Face mode, blending and the
  // listeners' values are picked up by the next Apply, so for them it is enough to tell the
  // readers.
  if (message.slot == &fragmentShader || message.slot == &vertexShader || message.slot == &uberShader) ClearUpToDate();
  MessageQueue::Get().Post(nullptr, this, MessageKind::OutputChanged, nullptr);
}

// Face mode and blending are described here at 0, 0.5 and 1, the values that SelectCullMode and
// SelectBlendMode sort into their three ranges.
static NodeClassOf<Pass> NodeClass_Pass(
    "Pass", {"A shader program built from a vertex and a fragment stub graph, with its render state.",
             {{"Fragment shader", "the root stub of the fragment stage"},
              {"Vertex shader", "the root stub of the vertex stage"},
              {"Face mode",
               "0: cull faces turning anticlockwise on screen, 0.5: cull none, 1: cull faces turning "
               "clockwise (a mesh seen from outside turns clockwise)"},
              {"Blending", "0: alpha blending, 0.5: additive, 1: off"}},
             {}});

}  // namespace shaders
