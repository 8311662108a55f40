#pragma once
// CameraBrain: sits on a Camera and drives it from the virtual cameras. Each step it picks the
// live VirtualCamera of highest priority (ties: the one that went live last) and sets the
// camera's pose and lens from it. A change of camera blends from what the camera showed (a mixed
// view, if a blend was under way) to the new one, with the blend of that pair (`customBlends`,
// most specific first) or `defaultBlend`. With no virtual camera live the camera keeps its own
// transform and lens; losing the last one blends back to them. Camera-shake impulses are added
// on top of whatever the camera shows.
//
// The own pose is what other code writes into the camera's transform: the brain tells it apart
// from its own writes, so a controller turning the camera during a close-up turns the view the
// brain returns to.

#include <cstdint>
#include <vector>

#include "platform/camera/camera_blend.h"
#include "platform/camera/camera_state.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class Camera;
class VirtualCamera;
template <class T>
class Reflector;

enum class CameraUpdateMethod : std::uint8_t {
  /// Each physics step, by the fixed time step.
  FixedUpdate,
  /// Each frame, after LateUpdate and before rendering.
  LateUpdate,
  /// Each physics step while the shown camera's targets ride a rigid body, else each frame.
  SmartUpdate,
};

class CameraBrain : public Behaviour {
 public:
  CameraBlend defaultBlend;
  std::vector<CameraBlendOverride> customBlends;
  CameraUpdateMethod updateMethod = CameraUpdateMethod::LateUpdate;
  /// Blends, damping and shakes run on real time: they go on while the game is paused.
  bool ignoreTimeScale = false;

  /// The virtual camera shown or blended to; null when the camera shows its own view.
  VirtualCamera* ActiveCamera() const;
  bool IsBlending() const { return blending_; }
  /// 0..1 through the running blend (1 when none runs).
  float BlendProgress() const;
  /// The blend in use (or last used).
  const CameraBlend& ActiveBlend() const { return blend_; }
  /// The blend that a change from `from` to `to` uses (null: the camera's own view).
  const CameraBlend& BlendFor(const VirtualCamera* from, const VirtualCamera* to) const;
  /// What the camera shows before shakes, as of the last step.
  const CameraState& OutputState() const { return output_; }
  /// The shake added at the last step: position along the view's axes and rotation (Euler deg).
  Vec3 ShakePosition() const { return shakePosition_; }
  Vec3 ShakeRotation() const { return shakeRotation_; }

  /// One step of `deltaTime` seconds, whatever the update method (the frame calls it).
  void ManualUpdate(float deltaTime);
  /// Which frame phase steps this brain now.
  bool StepsInFixedUpdate() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<CameraBrain>& r);

 private:
  Camera* TargetCamera() const;
  VirtualCamera* PickLive() const;
  void SwitchTo(VirtualCamera* next, const CameraState& current);
  CameraState OwnState(const Camera& camera);
  void TrackOwnPose(const Camera& camera);
  void Write(Camera& camera, const CameraState& state, const Vec3& shakePos, const Vec3& shakeRot);
  void Release(Camera& camera);
  bool Usable(const CameraState& state) const;

  Ref<VirtualCamera> active_;
  bool blending_ = false;
  float blendElapsed_ = 0.f;
  CameraBlend blend_;
  CameraState blendFrom_;
  CameraState output_;
  Vec3 shakePosition_{0.f};
  Vec3 shakeRotation_{0.f};

  // The camera's own pose (local to its parent) and lens, kept while the brain drives it.
  bool driving_ = false;
  Vec3 ownLocalPosition_{0.f};
  Quat ownLocalRotation_{1.f, 0.f, 0.f, 0.f};
  float ownFieldOfView_ = 60.f;
  float ownNear_ = 0.3f;
  float ownFar_ = 1000.f;
  // What the brain wrote last, to tell its writes from everybody else's.
  Vec3 writtenLocalPosition_{0.f};
  Quat writtenLocalRotation_{1.f, 0.f, 0.f, 0.f};
  float writtenFieldOfView_ = 0.f;
  float writtenNear_ = 0.f;
  float writtenFar_ = 0.f;
  bool missingCameraLogged_ = false;
  bool stepped_ = false;
  bool badViewLogged_ = false;
};

}  // namespace engine
