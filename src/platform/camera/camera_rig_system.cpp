/*
 * Keeps the lists of live virtual cameras, brains and shake impulses, and steps the brains from
 * the engine's frame phases. The cameras and brains enter and leave the lists from their enable
 * and disable hooks, and the brains read the camera list and ShakeAt while they step. Finished
 * impulses and dead handles are swept at the end of the frame.
 */
#include "platform/camera/camera_rig_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/runtime/time.h"

namespace engine::camera_detail {
namespace {

template <class T>
void Erase(std::vector<Ref<T>>& list, const T& item) {
  const Ref<T> ref(const_cast<T*>(&item));
  list.erase(std::remove(list.begin(), list.end(), ref), list.end());
}

float Envelope(float t, float duration) {
  // Also catches a duration of 0 before the division. At 0.1 s of 0.4 s, left is 0.75 and the
  // envelope 0.5625.
  if (!(t >= 0.f) || t >= duration) return 0.f;
  const float left = 1.f - t / duration;
  return left * left;
}

}  // namespace

void CameraRigSystem::AddLive(VirtualCamera& camera) {
  // Removing first keeps a camera from being listed twice.
  RemoveLive(camera);
  live_.emplace_back(&camera);
}

void CameraRigSystem::RemoveLive(VirtualCamera& camera) { Erase(live_, camera); }

void CameraRigSystem::AddBrain(CameraBrain& brain) {
  RemoveBrain(brain);
  brains_.emplace_back(&brain);
}

void CameraRigSystem::RemoveBrain(CameraBrain& brain) { Erase(brains_, brain); }

Shake CameraRigSystem::ShakeAt(double now, bool realTime) const {
  constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
  Shake sum;
  for (const Impulse& i : impulses_) {
    // Subtracted in double and only then narrowed, so precision does not fade as the clock grows.
    const auto t = static_cast<float>(now - (realTime ? i.startRealTime : i.startGameTime));
    const float env = Envelope(t, i.duration) * i.force;
    if (env == 0.f) continue;
    const float phase = kTwoPi * i.frequency * t;
    for (int k = 0; k < 3; ++k) {
      // With force 1, amplitude 0.04, axis 1, 14 Hz, rate 1 and 0.4 s, the offset at 0.1 s is 0.04
      // * 0.5625 * sin(2.8 pi), about 0.013.
      sum.position[k] +=
          env * i.positionAmplitude * i.positionAxis[k] * std::sin(phase * i.positionRate[k]);
      sum.rotation[k] +=
          env * i.rotationAmplitude * i.rotationAxis[k] * std::sin(phase * i.rotationRate[k]);
    }
  }
  return sum;
}

void CameraRigSystem::StepBrains(bool fixedPhase) {
  if (brains_.empty()) return;
  // A snapshot: a brain's step may enable or destroy cameras and brains.
  const std::vector<Ref<CameraBrain>> brains = brains_;
  for (const Ref<CameraBrain>& ref : brains) {
    CameraBrain* brain = ref.Get();
    if (!brain || !brain->isActiveAndEnabled()) continue;
    // Asked at every step, as a SmartUpdate brain can change phase when its camera does.
    if (brain->StepsInFixedUpdate() != fixedPhase) continue;
    float dt = fixedPhase ? Time::fixedDeltaTime : Time::deltaTime;
    // Real time replaces the step only in the frame phase; physics steps keep the fixed length.
    if (brain->ignoreTimeScale && !fixedPhase) dt = Time::unscaledDeltaTime;
    brain->ManualUpdate(dt);
  }
}

void CameraRigSystem::FixedStep() { StepBrains(true); }

void CameraRigSystem::AfterLateUpdate() { StepBrains(false); }

void CameraRigSystem::EndFrame() {
  // An impulse is over once both clocks are past it; a paused game keeps its own shakes.
  std::erase_if(impulses_, [](const Impulse& i) {
    return Time::time - i.startGameTime >= i.duration &&
           Time::unscaledTime - i.startRealTime >= i.duration;
  });
  // Until this sweep, PickLive and StepBrains skip dead handles by their null tests.
  std::erase_if(live_, [](const Ref<VirtualCamera>& r) { return !r; });
  std::erase_if(brains_, [](const Ref<CameraBrain>& r) { return !r; });
}

}  // namespace engine::camera_detail
