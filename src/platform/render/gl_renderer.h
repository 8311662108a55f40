#pragma once
// GlRenderer: the OpenGL 3.3 core back end. Forward shading (lambert + ambient, one directional
// light and up to four point lights), an outline pass through the stencil buffer, unlit
// alpha-blended lines and particles, then the UI. Needs a current context for its whole life.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render_frame.h"
#include "platform/runtime/result.h"

namespace engine::render {

class FontAtlas;

class GlRenderer final : public RenderBackend {
 public:
  /// Fails when the shaders do not build on this context.
  static Result<std::unique_ptr<GlRenderer>> Create();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Where frames go: a framebuffer (0: the window's) of the given size.
  void SetTarget(std::uint32_t framebuffer, int width, int height);
  int width() const override { return width_; }
  int height() const override { return height_; }
  void Submit(const RenderFrame& frame) override;
  /// Blocks until every command has run (timing GL submission).
  void Finish();

  /// The size of the offscreen buffer the last scaled frame drew its 3D view into; 0 x 0 while
  /// frames draw at full size.
  int sceneBufferWidth() const { return scene_.width; }
  int sceneBufferHeight() const { return scene_.height; }

  /// GPU objects held for meshes and textures; unused ones are freed after a while.
  std::size_t cachedMeshes() const;
  std::size_t cachedTextures() const;

 private:
  struct Program {
    std::uint32_t id = 0;
    int Uniform(const char* name) const;
  };
  struct GpuMesh {
    const void* owner = nullptr;
    std::uint32_t revision = 0;
    std::uint32_t vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    std::int64_t lastUsed = 0;
  };
  struct GpuTexture {
    const void* owner = nullptr;
    std::uint32_t revision = 0;
    std::uint32_t id = 0;
    std::int64_t lastUsed = 0;
  };

  /// The offscreen target of a scaled 3D view.
  struct SceneBuffer {
    std::uint32_t framebuffer = 0, color = 0, depthStencil = 0;
    int width = 0, height = 0;
  };

  GlRenderer() = default;
  void PrepareSceneBuffer(int width, int height);
  void ReleaseSceneBuffer();
  void DrawPasses(const RenderFrame& frame, std::uint32_t framebuffer, int width, int height);
  Result<void> Build();
  const GpuMesh& MeshFor(const Mesh& mesh);
  std::uint32_t TextureFor(const Texture* texture);
  std::uint32_t FontTexture(const FontAtlas& atlas);
  void DrawPass(const RenderFrame& frame, const CameraPass& pass);
  void DrawItems(const std::vector<DrawItem>& items, const Mat4& viewProj);
  void DrawOutlines(const CameraPass& pass, const Mat4& viewProj);
  void DrawBatches(const CameraPass& pass, const Mat4& viewProj);
  void DrawUi(const RenderFrame& frame);
  void SetLights(const RenderFrame& frame, const CameraPass& pass);
  void StreamVertices(const void* data, std::size_t bytes);
  void CollectGarbage();

  std::uint32_t framebuffer_ = 0;
  int width_ = 0, height_ = 0;
  Program lit_, outline_, batch_, ui_;
  std::uint32_t white_ = 0;
  std::uint32_t streamVao_ = 0, streamVbo_ = 0, uiVao_ = 0;
  std::size_t streamCapacity_ = 0;
  std::vector<GpuMesh> meshes_;
  std::vector<GpuTexture> textures_;
  std::int64_t frame_ = 0;
  SceneBuffer scene_;
};

}  // namespace engine::render
