/*
 * Drives a Camera from the virtual cameras, one ManualUpdate per step. A step first notes what
 * other code wrote to the camera, then picks the live virtual camera, starts a blend if the pick
 * changed, mixes the views into output_, and writes that plus the shake. The written values are
 * remembered, because the next step compares against them to spot foreign writes. When no virtual
 * camera, blend or shake is left, the camera gets its own pose and lens back and the brain stops
 * writing.
 */
#include "platform/camera/camera_brain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/camera/camera_rig_system.h"
#include "platform/camera/virtual_camera.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"

namespace engine {
namespace {

using camera_detail::CameraRigSystem;

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<CameraUpdateMethod>("CameraUpdateMethod",
                                     {{"FixedUpdate", CameraUpdateMethod::FixedUpdate},
                                      {"LateUpdate", CameraUpdateMethod::LateUpdate},
                                      {"SmartUpdate", CameraUpdateMethod::SmartUpdate}});
  }
} const kEnums;

// A null target counts as not riding, so an unset follow or lookAt does not pull SmartUpdate into
// the physics step.
bool RidesRigidbody(const Transform* t) {
  return t && t->gameObject()->GetComponentInParent<Rigidbody>() != nullptr;
}

// A null end of an override matches any camera; a set end whose camera is gone matches none.
bool Matches(const Ref<VirtualCamera>& end, const VirtualCamera* camera) {
  return end.IsUnset() || (end.Get() != nullptr && end.Get() == camera);
}

}  // namespace

VirtualCamera* CameraBrain::ActiveCamera() const { return active_.Get(); }

float CameraBrain::BlendProgress() const {
  // An idle brain reports 1, and the IsCut test keeps a duration of 0 out of the division below.
  if (!blending_ || blend_.IsCut()) return 1.f;
  return std::clamp(blendElapsed_ / blend_.duration, 0.f, 1.f);
}

const CameraBlend& CameraBrain::BlendFor(const VirtualCamera* from, const VirtualCamera* to) const {
  // Most specific first: the exact pair, then "any to this", then "this to any", then any-any.
  const CameraBlendOverride* best = nullptr;
  // Starts below the any-any score of 0, so even a fully open override beats defaultBlend.
  int bestScore = -1;
  for (const CameraBlendOverride& o : customBlends) {
    if (!Matches(o.from, from) || !Matches(o.to, to)) continue;
    // A set `to` counts 2 and a set `from` 1, giving 3, 2, 1 or 0. Only a higher score replaces
    // the best, so among equal overrides the first in the list wins.
    const int score = (o.to.IsUnset() ? 0 : 2) + (o.from.IsUnset() ? 0 : 1);
    if (score > bestScore) best = &o, bestScore = score;
  }
  // The reference points into customBlends or defaultBlend; copy the blend if it must outlive a
  // change to them.
  return best ? best->blend : defaultBlend;
}

bool CameraBrain::StepsInFixedUpdate() const {
  switch (updateMethod) {
    case CameraUpdateMethod::FixedUpdate:
      return true;
    case CameraUpdateMethod::LateUpdate:
      return false;
    case CameraUpdateMethod::SmartUpdate: {
      // With no active camera SmartUpdate steps per frame. The answer follows active_, so it can
      // change after a switch.
      const VirtualCamera* v = active_.Get();
      return v && (RidesRigidbody(v->follow.Get()) || RidesRigidbody(v->lookAt.Get()));
    }
  }
  return false;
}

Camera* CameraBrain::TargetCamera() const { return gameObject()->GetComponent<Camera>(); }

// Ties go by activation serial, not list position: of two cameras at priority 10 with serials 3
// and 5, the second wins. Handles of destroyed cameras can stay listed until the end of the frame,
// hence the null test.
VirtualCamera* CameraBrain::PickLive() const {
  VirtualCamera* best = nullptr;
  for (const Ref<VirtualCamera>& ref : CameraRigSystem::Get().live()) {
    VirtualCamera* v = ref.Get();
    if (!v || !v->IsLive()) continue;
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->activationSerial() > best->activationSerial())) {
      best = v;
    }
  }
  return best;
}

// Has to run before the step reads the own pose or writes the camera, since a foreign change would
// otherwise be overwritten unseen. Each part is compared alone, so code that only turns the camera
// updates the own rotation and leaves the own position as saved.
void CameraBrain::TrackOwnPose(const Camera& camera) {
  const Transform* t = camera.transform();
  // Whatever differs from the brain's last write was written by somebody else: that is the own
  // pose now. Untouched parts keep the own value saved before.
  if (!driving_ || t->localPosition() != writtenLocalPosition_) {
    ownLocalPosition_ = t->localPosition();
  }
  if (!driving_ || t->localRotation() != writtenLocalRotation_) {
    ownLocalRotation_ = t->localRotation();
  }
  if (!driving_ || camera.fieldOfView != writtenFieldOfView_) ownFieldOfView_ = camera.fieldOfView;
  if (!driving_ || camera.nearClipPlane != writtenNear_) ownNear_ = camera.nearClipPlane;
  if (!driving_ || camera.farClipPlane != writtenFar_) ownFar_ = camera.farClipPlane;
}

// Builds a world-space view from the saved local pose, so the own view moves along with the
// camera's parent even while the brain shows something else.
CameraState CameraBrain::OwnState(const Camera& camera) {
  const Transform* parent = camera.transform()->parent();
  CameraState s;
  s.position = parent ? parent->TransformPoint(ownLocalPosition_) : ownLocalPosition_;
  s.rotation = parent ? glm::normalize(parent->rotation() * ownLocalRotation_) : ownLocalRotation_;
  s.fieldOfView = ownFieldOfView_;
  s.nearClip = ownNear_;
  s.farClip = ownFar_;
  return s;
}

void CameraBrain::SwitchTo(VirtualCamera* next, const CameraState& current) {
  // Looked up before active_ changes, because the outgoing camera selects the override.
  const CameraBlend& blend = BlendFor(active_.Get(), next);
  active_ = Ref<VirtualCamera>(next);
  // Going live snaps the camera onto its targets: a blend towards a trailing view would drift.
  if (next) next->UpdateCameraState(-1.f);
  // A copy, so later edits to the overrides or the default do not alter the running blend.
  blend_ = blend;
  blendElapsed_ = 0.f;
  blendFrom_ = current;
  blending_ = !blend.IsCut();
}

void CameraBrain::ManualUpdate(float deltaTime) {
  Camera* camera = TargetCamera();
  if (!camera) {
    if (!missingCameraLogged_) {
      Log::Error("CameraBrain on '{}' has no Camera to drive", gameObject()->name);
      missingCameraLogged_ = true;
    }
    return;
  }
  // Negative and NaN times become 0. A negative time would otherwise reach UpdateCameraState,
  // where it means snap.
  if (!(deltaTime >= 0.f)) deltaTime = 0.f;
  TrackOwnPose(*camera);
  const bool firstStep = !stepped_;
  VirtualCamera* next = PickLive();
  // A destroyed camera reads as null, the same as having no successor. Without this test the two
  // would compare equal, and the view would jump to the own pose instead of blending back.
  const bool activeDied = !active_.IsUnset() && !active_;
  if (next != active_.Get() || activeDied) {
    // While driving, output_ is the last view without shake, possibly a mix of two, so
    // interrupting a blend causes no jump and the shake is not counted twice.
    SwitchTo(next, driving_ ? output_ : OwnState(*camera));
    // The view a scene opens on is shown at once, not blended into.
    if (firstStep) blending_ = false;
  } else if (next) {
    next->UpdateCameraState(deltaTime);
  }

  // Read anew each step, so a blend heads for where the target is now, not where it was at the
  // switch.
  const CameraState target = next ? next->State() : OwnState(*camera);
  if (blending_) {
    blendElapsed_ += deltaTime;
    // The duration is above 0 here, since blending_ is only set for a blend that is not a cut.
    // With the default 2 s, 0.5 s elapsed gives t = 0.25 and a weight of 0.15625.
    const float t = blendElapsed_ / blend_.duration;
    output_ = CameraState::Lerp(blendFrom_, target, blend_.Evaluate(t));
    if (t >= 1.f) blending_ = false;
  } else {
    output_ = target;
  }

  const double now =
      ignoreTimeScale ? Time::unscaledTime : (Time::inFixedTimeStep ? Time::fixedTime : Time::time);
  const camera_detail::Shake shake = CameraRigSystem::Get().ShakeAt(now, ignoreTimeScale);
  shakePosition_ = shake.position;
  shakeRotation_ = shake.rotation;
  stepped_ = true;
  // A shake alone keeps the brain driving: the own view is written with the shake on top, and the
  // release waits until the sum is exactly zero.
  if (!next && !blending_ && shake.IsZero()) {
    if (driving_) Release(*camera);
    return;
  }
  Write(*camera, output_, shake.position, shake.rotation);
}

bool CameraBrain::Usable(const CameraState& s) const {
  // Field of view and near plane are left out because the comparisons below already reject NaN and
  // infinity for them. An infinite far plane would pass those, so it is listed.
  const float values[] = {s.position.x, s.position.y, s.position.z, s.rotation.w,
                          s.rotation.x, s.rotation.y, s.rotation.z, s.farClip};
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return glm::dot(s.rotation, s.rotation) > 1e-12f && s.fieldOfView > 0.f &&
         s.fieldOfView < 180.f && s.nearClip > 0.f && s.farClip > s.nearClip;
}

void CameraBrain::Write(Camera& camera, const CameraState& state, const Vec3& shakePos,
                        const Vec3& shakeRot) {
  // Returns before touching the camera or the written values, so foreign writes are still
  // recognised at the next step. The error is logged once per brain, not per step.
  if (!Usable(state)) {
    if (!badViewLogged_) {
      badViewLogged_ = true;
      const VirtualCamera* v = active_.Get();
      Log::Error(
          "CameraBrain on '{}': the view of '{}' is not usable (pose not finite, or the field "
          "of view outside 0..180 or clip planes out of order); the camera keeps its last view",
          gameObject()->name, v ? v->gameObject()->name : std::string("its own pose"));
    }
    return;
  }
  Transform* t = camera.transform();
  // The offset is turned by the unshaken rotation, so it runs along the view's own axes.
  const Vec3 position = state.position + state.rotation * shakePos;
  // Without a rotation shake the quaternion passes through untouched, which spares it the rounding
  // of a product and a normalise.
  const Quat rotation = shakeRot == Vec3(0.f)
                            ? state.rotation
                            : glm::normalize(state.rotation * math::Euler(shakeRot));
  t->SetPositionAndRotation(position, rotation);
  camera.fieldOfView = state.fieldOfView;
  camera.nearClipPlane = state.nearClip;
  camera.farClipPlane = state.farClip;
  // Read back from the transform, not taken from the values above: the world pose is stored as a
  // local one, and rounding there would make the brain's own write look foreign.
  writtenLocalPosition_ = t->localPosition();
  writtenLocalRotation_ = t->localRotation();
  writtenFieldOfView_ = camera.fieldOfView;
  writtenNear_ = camera.nearClipPlane;
  writtenFar_ = camera.farClipPlane;
  driving_ = true;
}

void CameraBrain::Release(Camera& camera) {
  // Back to the own pose bit for bit, as if the brain had never been there.
  camera.transform()->SetLocalPositionAndRotation(ownLocalPosition_, ownLocalRotation_);
  camera.fieldOfView = ownFieldOfView_;
  camera.nearClipPlane = ownNear_;
  camera.farClipPlane = ownFar_;
  driving_ = false;
}

void CameraBrain::OnEnable() { CameraRigSystem::Get().AddBrain(*this); }

void CameraBrain::OnDisable() {
  if (auto* rig = CameraRigSystem::Find()) rig->RemoveBrain(*this);
  // A disabled brain hands the camera back as it found it.
  if (driving_) {
    if (Camera* camera = TargetCamera()) {
      // Picks up what other code wrote since the last step, which Release would otherwise undo.
      TrackOwnPose(*camera);
      Release(*camera);
    }
  }
  active_ = nullptr;
  blending_ = false;
  driving_ = false;
  // After re-enabling, the next step counts as the first again and shows its view without a blend.
  stepped_ = false;
}

// Only the settings are bound; the running blend and the saved poses stay out.
void CameraBrain::Reflect(Reflector<CameraBrain>& r) {
  r.Field("defaultBlend", &CameraBrain::defaultBlend);
  r.Field("customBlends", &CameraBrain::customBlends);
  r.Field("updateMethod", &CameraBrain::updateMethod);
  r.Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::CameraBrain, "CameraBrain")
