#pragma once
// RenderSystem: in frame phase 8, after LateUpdate, gathers the scene into a RenderFrame (every
// enabled camera in depth order, lights, outlines, lines, particles, then every canvas) and
// submits it to the back end. Without a system or with the null back end nothing is gathered.

#include <functional>
#include <memory>

#include "platform/render/render_frame.h"
#include "platform/runtime/engine.h"

namespace engine {

class Camera;

namespace render {

/// The most point lights one draw uses; the nearest to the camera win.
inline constexpr int kMaxPointLights = 4;

class RenderSystem final : public EngineSystem {
 public:
  /// After the camera rig and every other phase-8 system that moves things.
  static constexpr int kOrder = 900;

  static RenderSystem& Get() { return Engine::Current().System<RenderSystem>(); }

  void SetBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }
  RenderBackend* backend() const { return backend_.get(); }

  Color clearColor{0.19f, 0.30f, 0.47f, 1.f};
  Color ambientLight{0.35f, 0.35f, 0.38f, 1.f};
  static constexpr float kMinRenderScale = 0.25f;
  static constexpr float kMaxRenderScale = 2.f;
  /// The size of the 3D view against the target, kept within [kMinRenderScale, kMaxRenderScale];
  /// a value that is not a number leaves it unchanged.
  void SetRenderScale(float scale);
  float renderScale() const { return renderScale_; }

  /// Drawn after the frame (the debug overlay).
  std::function<void()> afterSubmit;

  void AfterLateUpdate() override;
  /// Gathers the scene as it is now into `frame` for a target of the given size.
  void BuildFrame(RenderFrame& frame, int width, int height);
  /// Gathers and submits at once (a screenshot outside the frame loop).
  void RenderNow();
  const RenderFrame& lastFrame() const { return frame_; }
  std::int64_t framesSubmitted() const { return submitted_; }

 private:
  std::unique_ptr<RenderBackend> backend_;
  RenderFrame frame_;
  std::int64_t submitted_ = 0;
  float renderScale_ = 1.f;
};

/// The view matrix GL expects (right-handed, looking down -Z) for a camera pose in the engine's
/// left-handed frame, and its perspective projection.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
Mat4 ProjectionMatrix(float fovDegrees, float aspect, float nearPlane, float farPlane);

}  // namespace render
}  // namespace engine
