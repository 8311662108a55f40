#pragma once
// VirtualCamera: a view the CameraBrain can show. It is live while enabled on an active object;
// the brain shows the live one of highest priority (ties: the one that went live last).
//
// Its own transform is the view. With `follow` set it moves to the target's position plus
// `followOffset` (in the target's axes), with `lookAt` set it turns to face the target's
// position plus `lookAtOffset` (world); each with an optional damping, the seconds it takes to
// close about 63 % of the gap. The brain steps the camera it shows; going live snaps it.

#include <cstdint>

#include "platform/camera/camera_state.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class Transform;
template <class T>
class Reflector;

class VirtualCamera : public Behaviour {
 public:
  int priority = 10;
  /// Vertical, in degrees.
  float fieldOfView = 60.f;
  float nearClip = 0.3f;
  float farClip = 1000.f;
  Ref<Transform> follow;
  Vec3 followOffset{0.f};
  /// Seconds; 0 sticks to the target.
  float followDamping = 0.f;
  Ref<Transform> lookAt;
  Vec3 lookAtOffset{0.f};
  /// Seconds; 0 faces the target at once.
  float lookAtDamping = 0.f;

  /// Live: enabled on an active object.
  bool IsLive() const { return isActiveAndEnabled(); }
  /// Orders ties: larger went live later. Bumped by OnEnable and MoveToTopOfPrioritySubqueue.
  std::uint64_t activationSerial() const { return activationSerial_; }
  /// Wins ties against every other live camera of the same priority from now on.
  void MoveToTopOfPrioritySubqueue();

  /// Moves this camera's transform towards its targets by `deltaTime`; a negative time snaps.
  void UpdateCameraState(float deltaTime);
  /// The view as it stands (this object's pose and the lens).
  CameraState State() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<VirtualCamera>& r);

 private:
  std::uint64_t activationSerial_ = 0;
};

}  // namespace engine
