#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"
#include "core/Node.h"

namespace scene {
class CameraNode;
}
namespace scene {
class Drawable;
}
namespace render {
class Mesh;
}
namespace render {
class RenderTarget;
}
namespace scene {
class SceneNode;
}
namespace scene {
class SolidMaterial;
}
namespace scene {
class StaticMeshNode;
}
namespace render {
class Texture;
}

// Everything a GL test needs to render scenes for real: the engine's own
// stubs from engine/main/, the render pipeline, a render target whose output
// is an offscreen texture that can be read back, and builders for nodes.
class SceneKit {
 public:
  SceneKit(int width, int height);
  ~SceneKit();

  render::RenderTarget& Target() { return *target_; }
  // As a window resized: the target follows, with a new output.
  void Resize(int width, int height);
  // The output picture, RGBA, bottom row first.
  std::vector<uint8_t> ReadOutput();
  std::vector<uint8_t> Pixel(int x, int y);
  // Writes the output as a PNG when PICTURE_DIR is set, for looking at.
  void SaveOutput(const std::string& name);

  // Nodes live as long as the kit.
  template <class T>
  T* Make() {
    nodes_.push_back(std::make_unique<T>());
    return static_cast<T*>(nodes_.back().get());
  }
  scene::StaticMeshNode* Box(core::Vec3 halfSize);
  scene::StaticMeshNode* Plane(float halfSize);
  // A mesh of any vertex format, vertices laid out as that format says.
  scene::StaticMeshNode* MeshFrom(const std::vector<float>& vertices, const std::vector<uint32_t>& indices,
                                  uint32_t format);
  scene::SolidMaterial* Solid(core::Vec4 color, float emissive = 0);
  // Sets the default of one of a solid material's float parameters.
  static void SetParameter(scene::SolidMaterial* material, const std::string& name, float value);
  scene::Drawable* Object(scene::StaticMeshNode* mesh, core::Node* material, core::Vec3 position);
  scene::CameraNode* Camera(core::Vec3 target, float distance, core::Vec3 orientation);
  // The window pixel a world point lands on for the camera at this size.
  static core::Vec2 Project(scene::CameraNode& camera, core::Vec3 point, core::Vec2 size);

  int width;
  int height;

 private:
  void CreateOutput();
  void DeleteOutput();

  std::vector<std::unique_ptr<core::Node>> nodes_;
  std::unique_ptr<render::RenderTarget> target_;
  render::Texture* output_ = nullptr;
  render::Texture* depth_ = nullptr;
  uint32_t outputFramebuffer_ = 0;
};
