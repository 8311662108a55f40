#pragma once
// FirstPersonController: walks a capsule centred on its object and turns the view.
//
// Look: on the desktop profile, the relative motion of the locked cursor: while the player can
// control and game time runs, the controller locks the cursor (relative mouse mode) and releases
// it otherwise (pause, dialogues, a shown FreeCursor panel, destruction). With dragToLook, or on a
// touch profile (phone, tablet), the pointer's motion only while button 0 is held, and the drag of
// a finger that began on the right half of the screen outside the UI; touches take over from the
// mouse. Yaw turns this object about +Y; pitch turns the camera transform (a child) about its X,
// clamped; invertY makes pointer up look down.
// Move: W A S D / arrow keys plus the on-screen joystick (SetMoveInput), at walkSpeed along the
// body's facing. The capsule sweeps through the physics world (solid colliders only) and slides
// along what it meets; gravity pulls it down until it stands on something.
// canControl false freezes all of it, gravity included, so scripted moves are not fought.
//
// Yaw and pitch are read back from the transforms each frame: code may turn them meanwhile.

#include <optional>

#include "platform/physics/physics.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class Transform;
template <class T>
class Reflector;

class FirstPersonController : public Behaviour {
 public:
  bool canControl = true;
  /// Metres per second.
  float walkSpeed = 3.f;
  /// Degrees per pixel of pointer motion.
  float lookSensitivity = 0.15f;
  /// Pitch limits in degrees; positive looks down.
  float minimumPitch = -80.f;
  float maximumPitch = 80.f;
  float radius = 0.3f;
  /// End to end, caps included.
  float height = 1.8f;
  bool useGravity = true;
  /// Mouse look only while button 0 is held, even on the desktop profile (a free cursor).
  bool dragToLook = false;
  bool invertY = false;
  LayerMask collisionMask = LayerMask::Everything();
  /// Null: the transform of the first Camera below this object.
  Ref<Transform> cameraTransform;

  /// The joystick's value, x strafing right, y forward; kept until set again.
  void SetMoveInput(Vec2 input) { moveInput_ = input; }
  Vec2 moveInput() const { return moveInput_; }

  /// Moves the capsule by `motion`, stopping at and sliding along solid colliders.
  void Move(const Vec3& motion);

  bool isGrounded() const { return grounded_; }
  float yaw() const;
  float pitch() const;

  /// True when the look follows a held pointer (touch profiles, dragToLook) rather than a
  /// locked cursor.
  bool LooksByDrag() const;
  /// Degrees of turn per pixel of pointer motion: lookSensitivity times the player's setting.
  float LookDegreesPerPixel() const;
  /// Pointer up looks down: invertY, flipped again by the player's setting.
  bool LooksInverted() const;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  static void Reflect(Reflector<FirstPersonController>& r);

 private:
  void HoldCursor(bool wanted);
  void Look();
  Vec2 LookDelta();
  void Walk();
  Vec2 MoveAxes() const;
  void Fall();
  Transform* ViewTransform() const;
  /// A sweep along `direction` of the spheres that make up the capsule at `center`.
  std::optional<RaycastHit> Sweep(const Vec3& center, const Vec3& direction, float distance) const;
  /// Moves as far as allowed along `motion`, sliding up to a few times. Returns the new centre.
  /// Horizontal: walls (steeper than 45 degrees) block without lifting or pressing the capsule.
  Vec3 Slide(Vec3 center, Vec3 motion, bool horizontal) const;
  std::optional<int> FindLookFinger();

  Vec2 moveInput_{0.f};
  float verticalSpeed_ = 0.f;
  bool grounded_ = false;
  std::optional<int> lookFinger_;
  bool mouseLook_ = false;
  /// This controller holds the cursor lock (so it releases only what it took).
  bool lockedCursor_ = false;
};

}  // namespace engine
