/*
 * Plays a cry as a chain of frame-driven routines: Cry spawns the tear and hands it to the slide,
 * and the end of the slide starts the drop and the shrink side by side. The tear travels as an
 * argument rather than in a field, which is what lets cries overlap. The routines that move or
 * scale it hold it through a Ref and test that again after each frame wait, since the object may
 * be destroyed in between.
 */
#include "procedures/tear_spawner.h"

#include <algorithm>

#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"

using namespace engine;

namespace {

// The shrink after the slide.
constexpr float kShrinkSeconds = 2.f;

/// A copy of `original` sitting on `anchor` with no local turn.
GameObject* SpawnOn(const GameObject& original, Transform& anchor) {
  // Parented to the anchor, so a zero local position puts the copy right on it.
  GameObject* copy = Instantiate(original, &anchor);
  copy->transform()->SetLocalPositionAndRotation(Vec3(0.f), math::Identity());
  return copy;
}

}  // namespace

void TearSpawner::Cry() {
  GameObject* original = tearTemplate.Get();
  Transform* eye = startPosition.Get();
  if (!original || !eye) {
    Log::Warning("TearSpawner: no tear template or eye on {}", gameObject()->name);
    return;
  }
  StartRoutine(MoveAlongCurveAndSpawnTearDrops(Ref<GameObject>(SpawnOn(*original, *eye))));
}

Vec3 TearSpawner::CalculateBezierPoint(float t, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
  // Quadratic curve whose weights add up to 1: t = 0 gives p0, t = 1 gives p2, and t = 0.5 mixes
  // 0.25 p0, 0.5 p1 and 0.25 p2, so the path bends towards p1 without reaching it.
  const float u = 1.f - t;
  return u * u * p0 + 2.f * u * t * p1 + t * t * p2;
}

bool TearSpawner::PlaceOnCurve(GameObject& tear, float t) const {
  const Transform* start = startPosition.Get();
  const Transform* control = controlPoint.Get();
  const Transform* end = endTarget.Get();
  if (!start || !control || !end) return false;
  tear.transform()->SetPosition(
      CalculateBezierPoint(t, start->position(), control->position(), end->position()));
  return true;
}

Routine TearSpawner::MoveAlongCurveAndSpawnTearDrops(Ref<GameObject> tear) {
  float elapsed = 0.f;
  // A duration of zero or less skips the loop, so the division never sees zero. Inside, t stays
  // below 1 (1.5 s of 3 s gives 0.5), which is why the exact end position is set after the loop.
  while (elapsed < moveDuration) {
    if (!tear || !PlaceOnCurve(*tear, elapsed / moveDuration)) co_return;
    elapsed += Time::deltaTime;
    co_await NextFrame();
  }
  if (!tear || !endTarget) co_return;
  tear->transform()->SetPosition(endTarget->position());
  StartRoutine(SpawnTearDrops());
  StartRoutine(ScaleAndDestroy(tear, kShrinkSeconds));
}

Routine TearSpawner::SpawnTearDrops() {
  if (GameObject* original = tearDropTemplate.Get()) {
    if (Transform* cheek = endTarget.Get()) SpawnOn(*original, *cheek);
  }
  // The wait makes this function a coroutine; the drop itself is spawned before it.
  co_await NextFrame();
}

Routine TearSpawner::ScaleAndDestroy(Ref<GameObject> tear, float duration) {
  if (!tear) co_return;
  const Vec3 from = tear->transform()->localScale();
  float elapsed = 0.f;
  while (elapsed < duration) {
    if (!tear) co_return;
    // Scales from the size at the start, not the current one, so the shrink is linear: 0.5 s into
    // 2 s leaves 0.75 of it.
    tear->transform()->SetLocalScale(from * (1.f - std::clamp(elapsed / duration, 0.f, 1.f)));
    elapsed += Time::deltaTime;
    co_await NextFrame();
  }
  if (!tear) co_return;
  tear->transform()->SetLocalScale(Vec3(0.f));
  Destroy(tear.Get());
}

void TearSpawner::Reflect(Reflector<TearSpawner>& r) {
  r.Field("tearTemplate", &TearSpawner::tearTemplate);
  r.Field("tearDropTemplate", &TearSpawner::tearDropTemplate);
  r.Field("startPosition", &TearSpawner::startPosition);
  r.Field("endTarget", &TearSpawner::endTarget);
  r.Field("controlPoint", &TearSpawner::controlPoint);
  r.Field("moveDuration", &TearSpawner::moveDuration);
  r.Method("Cry", &TearSpawner::Cry);
}

ORCHARD_REGISTER_TYPE(TearSpawner, "TearSpawner")
