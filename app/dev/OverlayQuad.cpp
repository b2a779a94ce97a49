/*
 * Draws a picture at a pixel position on the screen through a small graph of engine nodes. The
 * constructor wires quad, stubs, pass, material and drawable together once; after that SetPicture
 * changes the texture and size, and Draw turns the position into a rectangle for the vertex stub.
 * SetPicture has to come before Draw for anything to show.
 */
#include "app/dev/OverlayQuad.h"

#include "core/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/MeshNode.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace scene;

namespace app {

namespace {

// rect holds the lower-left corner in xy and the size in zw, both in clip space; the quad's
// corners run from 0 to 1 and are scaled into it.
constexpr const char* kVertexStub = R"(:name "overlay vertex"
:param vec4 rect
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
SHADER {
  vTexCoord = aTexCoord;
  gl_Position = vec4(rect.xy + aPosition.xy * rect.zw, 0.0, 1.0);
}
)";

constexpr const char* kFragmentStub = R"(:name "overlay fragment"
:param sampler2D image
:input vec2 vTexCoord
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = texture(image, vTexCoord);
}
)";

constexpr uint32_t kPositionAndTexCoord = 3;
// Five floats for each of four corners: position x, y, z, then texture u, v. v is 0 at the bottom,
// which matches pictures given bottom row first.
constexpr float kQuad[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1};
constexpr uint32_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};
constexpr float kFaceModeNone = 0.5f;
constexpr float kBlendingAlpha = 0.0f;

// The stub's source must be set before this call: Update comes first so that the slots match that
// source. A name that matches no parameter connects nothing.
void ConnectParam(StubNode& stub, const char* name, Node* value) {
  stub.Update();
  for (const auto& [param, slot] : stub.GetParamSlots()) {
    if (*param->name == name && slot) slot->Connect(value);
  }
}

}  // namespace

// Members are destroyed in reverse order, so the drawable, material and pass go before the nodes
// they are connected to.
struct OverlayQuad::Nodes {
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
    // This body runs before the members are destroyed, so the image node can still be read.
    if (resourceManager) resourceManager->DeleteTexture(*image.GetValue());
  }
};

OverlayQuad::OverlayQuad() : nodes_(std::make_unique<Nodes>()) {
  Nodes& n = *nodes_;
  Mesh* mesh = resourceManager->CreateMesh();
  mesh->SetVertexFormat(resourceManager->GetVertexFormat(kPositionAndTexCoord), 4);
  mesh->UploadVertices(kQuad);
  mesh->SetIndexCount(6);
  mesh->UploadIndices(kQuadIndices);
  n.quad.SetMesh(mesh);
  n.pass.SetName("Overlay");
  n.vertex.source.DefaultNode().SetValue(kVertexStub);
  n.fragment.source.DefaultNode().SetValue(kFragmentStub);
  ConnectParam(n.vertex, "rect", &n.rect);
  ConnectParam(n.fragment, "image", &n.image);
  n.pass.vertexShader.Connect(&n.vertex);
  n.pass.fragmentShader.Connect(&n.fragment);
  n.pass.faceMode.DefaultNode().SetValue(kFaceModeNone);
  n.pass.blending.DefaultNode().SetValue(kBlendingAlpha);
  // The picture goes over the finished frame: the window's depth buffer
  // holds whatever the frame, or the last overlay, left there.
  n.pass.renderState.depthTest = false;
  n.material.solidPass.Connect(&n.pass);
  n.drawable.mesh.Connect(&n.quad);
  n.drawable.material.Connect(&n.material);
}

OverlayQuad::~OverlayQuad() = default;

void OverlayQuad::SetPicture(const uint8_t* texels, int width, int height) {
  Texture* old = *nodes_->image.GetValue();
  // The strip is painted anew every frame at the same size: its texture
  // takes the new texels in place.
  if (old && old->width == width && old->height == height) {
    openGLAPI->UploadTexture(old->name, width, height, TextureFormat::RGBA8, texels, false);
  } else {
    // The node gets the new texture before the old one is deleted, so it does not point at a
    // deleted one in between.
    nodes_->image.SetValue(resourceManager->CreateTexture(width, height, TextureFormat::RGBA8, texels, false, false));
    resourceManager->DeleteTexture(old);
  }
  width_ = width;
  height_ = height;
}

void OverlayQuad::Draw(RenderTarget& screen, int left, int top) {
  if (width_ == 0 || height_ == 0) return;
  const float w = static_cast<float>(screen.Width()), h = static_cast<float>(screen.Height());
  // Pixels from the top become clip space with y up. On an 800 by 600 screen, a 200 by 100 picture
  // at 8, 8 gets x = -1 + 16/800 = -0.98, y = 1 - 216/600 = 0.64, and size 0.5 by 0.33.
  nodes_->rect.SetValue({-1 + 2 * left / w, 1 - 2 * (top + height_) / h, 2 * width_ / w, 2 * height_ / h});
  GlobalUniforms& globals = nodes_->globals;
  globals.gDirectToScreen = 1.0f;
  screen.BindScreen(globals);
  nodes_->drawable.Draw(globals, RenderStage::Solid, PrimitiveType::Triangles);
}

}  // namespace app
