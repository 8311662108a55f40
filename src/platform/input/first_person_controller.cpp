/*
 * Moves a capsule and turns a view from the frame's input. Update settles the cursor lock, then
 * looks, walks and falls in that order, so a step follows the new facing and gravity acts where
 * the step ended. Walk and Move go through Slide, which repeats Sweep until the motion is used up
 * or blocked; Fall makes a single cast of its own. The angles live in the transforms, while the
 * fall speed, the look finger and the lock flag carry over between frames.
 */
#include "platform/input/first_person_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/view/camera.h"

namespace engine {
namespace {

// Gap kept between the capsule and what it touches: a sweep that starts inside a collider does not
// report it, so touching exactly would let the next step pass through.
constexpr float kSkin = 0.02f;
// Enough to reach one wall, slide along it and meet a second; motion left after the last pass is
// dropped.
constexpr int kSlideIterations = 3;
// cos 45 degrees: surfaces whose normal points up at least this much can be walked on.
constexpr float kWalkableNormalY = 0.7f;
// Lengths below this count as zero, which keeps them out of divisions and normalizations.
constexpr float kTiny = 1e-6f;

bool IsKeyHeld(KeyCode a, KeyCode b) { return Input::GetKey(a) || Input::GetKey(b); }

// The id names a finger across frames; the index is just its place in this frame's list.
std::optional<Touch> TouchById(int fingerId) {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.fingerId == fingerId) return t;
  }
  return std::nullopt;
}

}  // namespace

void FirstPersonController::Start() {
  if (!cameraTransform) {
    for (engine::Camera* c : gameObject()->GetComponentsInChildren<engine::Camera>(true)) {
      // A camera on the body itself is passed over, since pitch needs a transform of its own.
      if (c->transform() != transform()) {
        cameraTransform = Ref<Transform>(c->transform());
        break;
      }
    }
  }
}

Transform* FirstPersonController::ViewTransform() const {
  Transform* t = cameraTransform.Get();
  // Null also when the camera transform is the body: Look writes a whole local rotation for pitch,
  // which would wipe out the yaw just set.
  return t != transform() ? t : nullptr;
}

float FirstPersonController::yaw() const { return math::ToEuler(transform()->localRotation()).y; }

float FirstPersonController::pitch() const {
  const Transform* view = ViewTransform();
  return view ? math::WrapAngle(math::ToEuler(view->localRotation()).x) : 0.f;
}

bool FirstPersonController::LooksByDrag() const {
  return dragToLook || Screen::profileName() != "desktop";
}

float FirstPersonController::LookDegreesPerPixel() const {
  return lookSensitivity * Look::settings().sensitivityScale;
}

bool FirstPersonController::LooksInverted() const { return invertY != Look::settings().invertY; }

void FirstPersonController::HoldCursor(bool wanted) {
  // Acting on changes alone leaves a cursor lock taken elsewhere untouched while this controller
  // holds none.
  if (wanted == lockedCursor_) return;
  lockedCursor_ = wanted;
  Cursor::SetLocked(wanted);
}

void FirstPersonController::OnDisable() { HoldCursor(false); }

void FirstPersonController::Update() {
  // Must come before the canControl test, or losing control would leave the cursor locked.
  HoldCursor(canControl && Time::timeScale > 0.f && !LooksByDrag() && !Cursor::freeRequested());
  if (!canControl) {
    // When control returns, a fall starts from rest and a finger still down does not resume its
    // drag.
    verticalSpeed_ = 0.f;
    lookFinger_.reset();
    return;
  }
  Look();
  Walk();
  Fall();
}

// ---------------------------------------------------------------------------------------------
// Look
// ---------------------------------------------------------------------------------------------

std::optional<int> FirstPersonController::FindLookFinger() {
  // The finger may be gone without its end having been seen here.
  if (lookFinger_ && !TouchById(*lookFinger_)) lookFinger_.reset();
  if (lookFinger_) return lookFinger_;
  const float half = static_cast<float>(Screen::width()) * 0.5f;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    // Only a touch's first frame qualifies, so a finger that slides in from the left half or off
    // the UI does not start to turn the view.
    if (t.phase == TouchPhase::Began && t.position.x >= half &&
        !Input::IsPointerOverUi(t.position)) {
      lookFinger_ = t.fingerId;
      break;
    }
  }
  return lookFinger_;
}

Vec2 FirstPersonController::LookDelta() {
  // Paused: the pointer is the menu's.
  if (Time::timeScale <= 0.f) {
    mouseLook_ = false;
    lookFinger_.reset();
    return Vec2(0.f);
  }
  if (Input::touchCount() > 0) {
    // The primary touch also moves the mouse; only the look finger counts.
    const std::optional<int> finger = FindLookFinger();
    if (!finger) return Vec2(0.f);
    // Safe to dereference: FindLookFinger has just found this id among the current touches.
    const Touch t = *TouchById(*finger);
    // The finger is let go, but its last motion still counts this frame.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) lookFinger_.reset();
    return t.deltaPosition;
  }
  lookFinger_.reset();
  if (!LooksByDrag()) return Cursor::locked() ? Input::mouseMotion() : Vec2(0.f);
  // A drag looks only if it began in the view: a press on a HUD button is the UI's, and the
  // pointer's jump to where it was pressed is no drag.
  if (Input::GetMouseButtonDown(kMouseLeft)) {
    const Vec3 at = Input::mousePosition();
    mouseLook_ = !Input::IsPointerOverUi({at.x, at.y});
    return Vec2(0.f);
  }
  if (!Input::GetMouseButton(kMouseLeft)) {
    mouseLook_ = false;
    return Vec2(0.f);
  }
  return mouseLook_ ? Input::mouseDelta() : Vec2(0.f);
}

void FirstPersonController::Look() {
  const Vec2 delta = LookDelta() * LookDegreesPerPixel();
  // Without pointer motion nothing is written, so a rotation set by other code stays. The write
  // below keeps just the yaw and drops any tilt of the body.
  if (delta == Vec2(0.f)) return;
  transform()->SetLocalRotation(math::Euler({0.f, yaw() + delta.x, 0.f}));
  if (Transform* view = ViewTransform()) {
    // Pointer up looks up, and positive pitch looks down.
    const float up = LooksInverted() ? -delta.y : delta.y;
    // For example, pitch 75 with `up` at -10 gives 85, which the default limit cuts to 80.
    const float p = std::clamp(pitch() - up, minimumPitch, maximumPitch);
    view->SetLocalRotation(math::Euler({p, 0.f, 0.f}));
  }
}

// ---------------------------------------------------------------------------------------------
// Move
// ---------------------------------------------------------------------------------------------

Vec2 FirstPersonController::MoveAxes() const {
  Vec2 axes = moveInput_;
  if (IsKeyHeld(KeyCode::W, KeyCode::UpArrow)) axes.y += 1.f;
  if (IsKeyHeld(KeyCode::S, KeyCode::DownArrow)) axes.y -= 1.f;
  if (IsKeyHeld(KeyCode::D, KeyCode::RightArrow)) axes.x += 1.f;
  if (IsKeyHeld(KeyCode::A, KeyCode::LeftArrow)) axes.x -= 1.f;
  const float len = glm::length(axes);
  // W and D together give (1, 1), scaled to about (0.71, 0.71) so that diagonals are no faster.
  // Shorter input is left alone, so a half-pushed stick walks at half speed.
  return len > 1.f ? axes / len : axes;
}

void FirstPersonController::Walk() {
  const Vec2 axes = MoveAxes();
  if (axes == Vec2(0.f)) return;
  Vec3 forward = transform()->forward();
  forward.y = 0.f;
  // A body facing straight up or down has no level heading to walk along.
  if (glm::length(forward) < kTiny) return;
  forward = glm::normalize(forward);
  // The level forward turned a quarter about Y: forward (0, 0, 1) gives right (1, 0, 0).
  const Vec3 right(forward.z, 0.f, -forward.x);
  const Vec3 motion = (right * axes.x + forward * axes.y) * (walkSpeed * Time::deltaTime);
  transform()->SetPosition(Slide(transform()->position(), motion, true));
}

void FirstPersonController::Fall() {
  if (!useGravity) {
    verticalSpeed_ = 0.f;
    grounded_ = false;
    return;
  }
  const float dt = Time::deltaTime;
  // With time stopped, the fall speed and the grounded state stay as they were.
  if (dt <= 0.f) return;
  verticalSpeed_ += Physics::gravity().y * dt;
  const float dy = verticalSpeed_ * dt;
  if (std::abs(dy) < kTiny) return;
  const Vec3 dir(0.f, dy < 0.f ? -1.f : 1.f, 0.f);
  // Distance from the centre to the middle of an end cap: 0.6 for height 1.8 and radius 0.3. The
  // cast uses just the cap that leads, the lower one when falling.
  const float half = std::max(0.f, height * 0.5f - radius);
  const Vec3 center = transform()->position();
  const std::optional<RaycastHit> hit = Physics::SphereCast(
      center + dir * half, radius, dir, std::abs(dy) + kSkin, collisionMask, QueryTriggers::Ignore);
  float travel = std::abs(dy);
  if (hit) {
    // Stops kSkin short: a hit at 0.05 allows 0.03 of travel, and one nearer than kSkin allows
    // none. As the cast reaches kSkin beyond the fall, ground at the resting gap is still found
    // and a standing capsule stays grounded.
    travel = std::clamp(hit->distance - kSkin, 0.f, travel);
    verticalSpeed_ = 0.f;
  }
  // A hit on the way up ends the rise too, but does not count as standing.
  grounded_ = hit && dy < 0.f;
  transform()->SetPosition(center + dir * travel);
}

void FirstPersonController::Move(const Vec3& motion) {
  // Not horizontal: the normals of steep surfaces are used whole, so sliding along them may raise
  // or lower the capsule.
  transform()->SetPosition(Slide(transform()->position(), motion, false));
}

std::optional<RaycastHit> FirstPersonController::Sweep(const Vec3& center, const Vec3& direction,
                                                       float distance) const {
  // Spheres no farther apart than the radius stand in for the capsule (the waist between two
  // keeps 87 % of the radius).
  const float half = std::max(0.f, height * 0.5f - radius);
  // With height 1.8 and radius 0.3, `half` is 0.6 and the count 1 + 4 = 5, which puts the spheres
  // 0.3 apart from -0.6 to 0.6. A capsule no taller than its width needs one.
  const int count = radius > 0.f ? 1 + static_cast<int>(std::ceil(2.f * half / radius)) : 1;
  std::optional<RaycastHit> best;
  for (int i = 0; i < count; ++i) {
    const float y = count == 1 ? 0.f : -half + 2.f * half * static_cast<float>(i) / (count - 1);
    auto hit = Physics::SphereCast(center + Vec3(0.f, y, 0.f), radius, direction, distance + kSkin,
                                   collisionMask, QueryTriggers::Ignore);
    // The nearest hit of all the spheres is what stops the capsule.
    if (hit && (!best || hit->distance < best->distance)) best = hit;
  }
  return best;
}

Vec3 FirstPersonController::Slide(Vec3 center, Vec3 motion, bool horizontal) const {
  for (int i = 0; i < kSlideIterations; ++i) {
    const float dist = glm::length(motion);
    if (dist < kTiny) break;
    const Vec3 dir = motion / dist;
    const std::optional<RaycastHit> hit = Sweep(center, dir, dist);
    if (!hit) return center + motion;
    Vec3 normal = hit->normal;
    // Stop where the gap along the normal is kSkin, not along the motion: at a grazing angle
    // the latter would leave almost no gap.
    const float facing = -glm::dot(dir, normal);
    // Head on, `facing` is 1 and the stop is 0.02 before contact. At 30 degrees to the surface it
    // is 0.5, so the stop is 0.04 back along the motion: a hit at 0.1 allows 0.06. Motion along or
    // away from the surface gets 0, which avoids dividing by nothing.
    const float travel =
        facing > kTiny ? std::clamp(hit->distance - kSkin / facing, 0.f, dist) : 0.f;
    center += dir * travel;
    // The sweep looks kSkin beyond the step, so a hit may still leave room for all of it.
    if (travel >= dist) break;
    // Flattening the normal keeps the slide level. A surface facing straight down has no level
    // part left, so the motion ends there. Walkable slopes keep their normal, which tilts the rest
    // of the step uphill.
    if (horizontal && normal.y < kWalkableNormalY) {
      normal.y = 0.f;
      if (glm::length(normal) < kTiny) break;
      normal = glm::normalize(normal);
    }
    motion = dir * (dist - travel);
    // Takes out the part that runs into the surface: (0.3, 0, 0.4) against normal (0, 0, -1)
    // leaves (0.3, 0, 0).
    motion -= normal * glm::dot(motion, normal);
  }
  return center;
}

void FirstPersonController::Reflect(Reflector<FirstPersonController>& r) {
  // The public settings are listed here; the joystick value and the state carried between frames
  // are not.
  r.Field("canControl", &FirstPersonController::canControl);
  r.Field("walkSpeed", &FirstPersonController::walkSpeed);
  r.Field("lookSensitivity", &FirstPersonController::lookSensitivity);
  r.Field("minimumPitch", &FirstPersonController::minimumPitch);
  r.Field("maximumPitch", &FirstPersonController::maximumPitch);
  r.Field("radius", &FirstPersonController::radius);
  r.Field("height", &FirstPersonController::height);
  r.Field("useGravity", &FirstPersonController::useGravity);
  r.Field("dragToLook", &FirstPersonController::dragToLook);
  r.Field("invertY", &FirstPersonController::invertY);
  r.Field("collisionMask", &FirstPersonController::collisionMask);
  r.Field("cameraTransform", &FirstPersonController::cameraTransform);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::FirstPersonController, "FirstPersonController")
