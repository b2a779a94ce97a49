#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"
#include "render/DeviceTypes.h"
#include "render/OpenGLAPI.h"
#include "shaders/ShaderSource.h"

namespace render {
struct GlobalUniforms;
}

namespace shaders {

class StubNode;

// Bytes a value of NodeType code `type` takes in a uniform block; 0 for
// types that have no place there.
int32_t UniformValueBytes(int32_t type);

// Builds a GPU program from a vertex and a fragment stub graph and applies
// it before a draw: render state, the uniform block and the textures.
class Pass : public core::Node {
 public:
  Pass();
  ~Pass() override;

  core::TypedSlot<core::NodeType::Stub, StubNode> fragmentShader;
  core::TypedSlot<core::NodeType::Stub, StubNode> vertexShader;
  core::TypedSlot<core::NodeType::Stub, StubNode> uberShader;
  core::FloatSlot faceMode;
  core::FloatSlot blending;

  render::RenderState renderState{true, render::CullMode::Front, render::BlendMode::Alpha};

  void Operate() override;
  // Brings the pass up to date and, when it has a program, makes it current
  // with its state, uniforms and textures.
  void Apply(const render::GlobalUniforms& globals);
  bool HasProgram() const { return program_ != nullptr; }
  const std::vector<render::ShaderProgram::Attribute>& GetAttributes() const { return program_->attributes; }
  const ShaderSource* GetSource() const { return source_.get(); }
  const render::ShaderProgram* GetProgram() const { return program_.get(); }
  // The bytes the last Apply uploaded as the "Uniforms" block.
  const std::vector<uint8_t>& GetUniformData() const { return uniformData_; }

  void HandleMessage(const core::NodeMessage& message) override;

  // While set, a rebuild that yields no program keeps the pass's previous
  // one, so a broken edit during development leaves the picture standing.
  static void KeepLastProgramOnFailure(bool keep) { keepLastProgram_ = keep; }

  // A pass inside another node (a solid material's) speaks for it in
  // messages, where a maker can find it.
  void SetLogSubject(const core::Node* subject) { logSubject_ = subject; }

  static int32_t SelectCullMode(float faceMode);
  static int32_t SelectBlendMode(float blending);

 private:
  // A uniform or sampler of the program, where its value comes from, and
  // the slot through which the pass reads the value node, if any.
  struct UniformBinding {
    render::ShaderProgram::Uniform program;
    ShaderSource::Uniform source;
    const core::Slot* listener;
  };
  struct SamplerBinding {
    render::ShaderProgram::Sampler program;
    ShaderSource::Sampler source;
    const core::Slot* listener;
  };
  void CopyUniform(const UniformBinding& binding, const render::GlobalUniforms& globals);

  static bool keepLastProgram_;
  std::shared_ptr<ShaderSource> source_;
  std::shared_ptr<render::ShaderProgram> program_;
  std::vector<std::unique_ptr<core::Slot>> valueListeners_;
  std::vector<UniformBinding> uniformBindings_;
  std::vector<SamplerBinding> samplerBindings_;
  std::vector<uint8_t> uniformData_;
  const core::Node* logSubject_ = nullptr;
};

}  // namespace shaders
