#include "app/StatusOverlay.h"

#include <algorithm>
#include <cstring>

#include "core/Font.h"
#include "core/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/MeshNode.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"

namespace {

constexpr const char* kVertexStub = R"(:name "status vertex"
:param vec4 rect
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
SHADER {
  vTexCoord = aTexCoord;
  gl_Position = vec4(rect.xy + aPosition.xy * rect.zw, 0.0, 1.0);
}
)";

constexpr const char* kFragmentStub = R"(:name "status fragment"
:param sampler2D image
:input vec2 vTexCoord
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = texture(image, vTexCoord);
}
)";

constexpr uint32_t kPositionAndTexCoord = 3;
constexpr float kQuad[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1};
constexpr uint32_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};
constexpr int kScale = 2;        // texels per font pixel, drawn one texel per screen pixel
constexpr int kPadding = 4;      // texels around the text
constexpr int kLineSpacing = 3;  // font pixels between lines
constexpr int kMargin = 8;       // screen pixels from the corner
constexpr float kFaceModeNone = 0.5f;
constexpr float kBlendingAlpha = 0.0f;
// Blue, green, red, alpha: the byte order of the engine's RGBA8 textures.
constexpr uint8_t kBackground[4] = {0, 0, 0, 170};
constexpr uint8_t kTextColor[4] = {255, 255, 255, 255};
constexpr uint8_t kErrorColor[4] = {110, 110, 255, 255};

void ConnectParam(StubNode& stub, const char* name, Node* value) {
  stub.Update();
  for (const auto& [param, slot] : stub.GetParamSlots()) {
    if (*param->name == name && slot) slot->Connect(value);
  }
}

}  // namespace

struct StatusOverlay::Nodes {
  StaticMeshNode quad;
  StubNode vertex;
  StubNode fragment;
  Vec4Node rect;
  TextureNode image;
  Pass pass;
  Material material;
  Drawable drawable;
  GlobalUniforms globals{};

  ~Nodes() {
    if (resourceManager) resourceManager->DeleteTexture(*image.GetValue());
  }
};

StatusOverlay::StatusOverlay() : nodes_(std::make_unique<Nodes>()) {
  Nodes& n = *nodes_;
  Mesh* mesh = resourceManager->CreateMesh();
  mesh->SetVertexFormat(resourceManager->GetVertexFormat(kPositionAndTexCoord), 4);
  mesh->UploadVertices(kQuad);
  mesh->SetIndexCount(6);
  mesh->UploadIndices(kQuadIndices);
  n.quad.SetMesh(mesh);
  n.pass.SetName("Status");
  n.vertex.source.DefaultNode().SetValue(kVertexStub);
  n.fragment.source.DefaultNode().SetValue(kFragmentStub);
  ConnectParam(n.vertex, "rect", &n.rect);
  ConnectParam(n.fragment, "image", &n.image);
  n.pass.vertexShader.Connect(&n.vertex);
  n.pass.fragmentShader.Connect(&n.fragment);
  n.pass.faceMode.DefaultNode().SetValue(kFaceModeNone);
  n.pass.blending.DefaultNode().SetValue(kBlendingAlpha);
  // The text goes over the finished picture: the window's depth buffer holds
  // whatever the frame, or the last overlay, left there.
  n.pass.renderState.depthTest = false;
  n.material.solidPass.Connect(&n.pass);
  n.drawable.mesh.Connect(&n.quad);
  n.drawable.material.Connect(&n.material);
}

StatusOverlay::~StatusOverlay() = default;

size_t StatusOverlay::CharactersThatFit(int screenWidth) {
  const int room = screenWidth - 2 * kMargin - 2 * kPadding;
  return room > 0 ? static_cast<size_t>(room / (font::kAdvance * kScale)) : 1;
}

void StatusOverlay::SetLines(const std::vector<std::string>& lines, const std::vector<bool>& isError) {
  if (lines == lines_ && isError == isError_) return;
  lines_ = lines;
  isError_ = isError;
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int lineHeight = (font::kGlyphHeight + kLineSpacing) * kScale;
  const int width = static_cast<int>(longest) * font::kAdvance * kScale + 2 * kPadding;
  const int height = static_cast<int>(lines.size()) * lineHeight + 2 * kPadding;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(width) * height * 4]);
  for (int i = 0; i < width * height; ++i) std::memcpy(&pixels[i * 4], kBackground, 4);
  for (size_t l = 0; l < lines.size(); ++l) {
    const uint8_t* color = l < isError.size() && isError[l] ? kErrorColor : kTextColor;
    // Rows run bottom up in the texture; the first line goes on top.
    const int top = height - kPadding - static_cast<int>(l) * lineHeight;
    for (size_t c = 0; c < lines[l].size(); ++c) {
      const uint8_t* rows = font::Glyph(lines[l][c]);
      if (!rows) continue;
      for (int row = 0; row < font::kGlyphHeight; ++row) {
        for (int column = 0; column < font::kGlyphWidth; ++column) {
          if (!(rows[row] & (0x10 >> column))) continue;
          for (int s = 0; s < kScale * kScale; ++s) {
            int x = kPadding + (static_cast<int>(c) * font::kAdvance + column) * kScale + s % kScale;
            int y = top - (row + 1) * kScale + s / kScale;
            std::memcpy(&pixels[(static_cast<size_t>(y) * width + x) * 4], color, 4);
          }
        }
      }
    }
  }
  Texture* old = *nodes_->image.GetValue();
  nodes_->image.SetValue(
      resourceManager->CreateTexture(width, height, TextureFormat::RGBA8, pixels.get(), false, false));
  resourceManager->DeleteTexture(old);
  textureWidth_ = width;
  textureHeight_ = height;
}

void StatusOverlay::Draw(RenderTarget& screen) {
  if (lines_.empty()) return;
  const float w = static_cast<float>(screen.Width()), h = static_cast<float>(screen.Height());
  nodes_->rect.SetValue(
      {-1 + 2 * kMargin / w, 1 - 2 * (kMargin + textureHeight_) / h, 2 * textureWidth_ / w, 2 * textureHeight_ / h});
  GlobalUniforms& globals = nodes_->globals;
  globals.gDirectToScreen = 1.0f;
  screen.BindScreen(globals);
  nodes_->drawable.Draw(globals, RenderStage::Solid, PrimitiveType::Triangles);
}
