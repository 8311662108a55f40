/*
 * Draws a random delay at start, adds up frame time and, once past the delay, switches the
 * object's Animator off again on each update, so re-enabling it elsewhere does not last.
 */
#include "procedures/rag_doll.h"

#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"

void RagDoll::Start() { time = engine::Random::Range(1.f, 4.f); }

void RagDoll::Update() {
  counter += engine::Time::deltaTime;
  if (counter <= time) return;
  if (auto* animator = GetComponent<engine::Animator>()) animator->SetEnabled(false);
}

void RagDoll::Reflect(engine::Reflector<RagDoll>& r) {
  r.Field("time", &RagDoll::time);
  r.Field("counter", &RagDoll::counter);
}

ORCHARD_REGISTER_TYPE(RagDoll, "RagDoll")
