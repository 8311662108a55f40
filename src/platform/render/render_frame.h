#pragma once
// RenderFrame: everything one frame draws, gathered from the scene on the CPU and handed to a
// back end. Pointers into meshes, materials and textures are valid until the scene next changes
// (the end of the frame that built it).

#include <cstdint>
#include <vector>

#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/math.h"

namespace engine::render {

enum class Shading : std::uint8_t { Lit, Unlit };

struct DrawItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Mat4 model{1.f};
  Shading shading = Shading::Lit;
  /// Eye-space depth, for sorting transparent items back to front.
  float depth = 0.f;
};

struct OutlineItem {
  const Mesh* mesh = nullptr;
  Mat4 model{1.f};
  Color color;
  float width = 0.f;
};

struct LightItem {
  LightType type = LightType::Directional;
  /// Directional: the direction the light travels. Point: its position.
  Vec3 vector{0.f};
  /// Colour times intensity.
  Vec3 color{1.f};
  float range = 10.f;
};

struct BatchVertex {
  Vec3 position{0.f};
  Vec2 uv{0.f};
  Color color;
};

/// Unlit, alpha-blended triangles (lines, particles) of one material.
struct Batch {
  const Material* material = nullptr;
  std::vector<BatchVertex> vertices;
};

struct CameraPass {
  Mat4 view{1.f};
  Mat4 projection{1.f};
  Vec3 eye{0.f};
  bool clearColor = true;
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
  std::vector<OutlineItem> outlines;
  std::vector<Batch> batches;
};

struct UiVertex {
  /// Pixels, origin at the bottom-left of the target.
  Vec2 position{0.f};
  Vec2 uv{0.f};
  Color color;
};

enum class UiTexture : std::uint8_t { White, Texture, Font };

struct UiBatch {
  UiTexture kind = UiTexture::White;
  const Texture* texture = nullptr;
  /// Font atlas index (regular, bold) for kind Font.
  int font = 0;
  std::vector<UiVertex> vertices;
};

struct RenderFrame {
  int width = 0;
  int height = 0;
  /// The 3D passes are drawn at this fraction of the target's size and stretched over it; the UI
  /// is drawn at full size.
  float renderScale = 1.f;
  Color clearColor{0.19f, 0.30f, 0.47f, 1.f};
  Color ambient{0.35f, 0.35f, 0.38f, 1.f};
  std::vector<LightItem> lights;
  std::vector<CameraPass> passes;
  std::vector<UiBatch> ui;

  /// Empties every list but keeps their storage.
  void Reset();
  std::size_t DrawCount() const;
};

/// What turns a frame into pixels.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  /// The target's size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  /// False for the null back end: nothing is gathered for it.
  virtual bool draws() const { return true; }
  virtual void Submit(const RenderFrame& frame) = 0;
};

/// Headless runs: draws nothing, and the scene is never walked for it.
class NullRenderBackend final : public RenderBackend {
 public:
  int width() const override { return 0; }
  int height() const override { return 0; }
  bool draws() const override { return false; }
  void Submit(const RenderFrame&) override {}
};

}  // namespace engine::render
