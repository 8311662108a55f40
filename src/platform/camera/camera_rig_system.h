#pragma once
// CameraRigSystem: the frame's camera-brain step and the books of the rig: which virtual cameras
// are live and in what order they went live, which brains to step, and the shake impulses under
// way. Brains step in phase 8 after LateUpdate (before rendering, kOrder 800) or per physics step.
// Internal to platform/camera.

#include <cstdint>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class CameraBrain;
class VirtualCamera;

namespace camera_detail {

struct Impulse {
  double startGameTime = 0.0;
  double startRealTime = 0.0;
  float force = 0.f;
  float positionAmplitude = 0.f;
  float rotationAmplitude = 0.f;
  float frequency = 0.f;
  float duration = 0.f;
  /// Per axis: share of the amplitude (signed) and frequency factor.
  Vec3 positionAxis{0.f};
  Vec3 rotationAxis{0.f};
  Vec3 positionRate{1.f};
  Vec3 rotationRate{1.f};
};

struct Shake {
  Vec3 position{0.f};
  Vec3 rotation{0.f};
  bool IsZero() const { return position == Vec3(0.f) && rotation == Vec3(0.f); }
};

class CameraRigSystem final : public EngineSystem {
 public:
  /// After every other phase-8 mover, before the IK solvers (850) and rendering (900).
  static constexpr int kOrder = 800;

  static CameraRigSystem& Get() { return Engine::Current().System<CameraRigSystem>(); }
  static CameraRigSystem* Find() {
    return Engine::HasCurrent() ? Engine::Current().FindSystem<CameraRigSystem>() : nullptr;
  }

  std::uint64_t NextActivation() { return ++activations_; }
  void AddLive(VirtualCamera& camera);
  void RemoveLive(VirtualCamera& camera);
  /// Live virtual cameras (dead handles are skipped by readers).
  const std::vector<Ref<VirtualCamera>>& live() const { return live_; }

  void AddBrain(CameraBrain& brain);
  void RemoveBrain(CameraBrain& brain);

  void AddImpulse(const Impulse& impulse) { impulses_.push_back(impulse); }
  /// The sum of every impulse at `now` on the given clock.
  Shake ShakeAt(double now, bool realTime) const;
  std::size_t impulseCount() const { return impulses_.size(); }

  void FixedStep() override;
  void AfterLateUpdate() override;
  void EndFrame() override;

 private:
  void StepBrains(bool fixedPhase);

  std::uint64_t activations_ = 0;
  std::vector<Ref<VirtualCamera>> live_;
  std::vector<Ref<CameraBrain>> brains_;
  std::vector<Impulse> impulses_;
};

}  // namespace camera_detail
}  // namespace engine
