/*
 * Starts a cross-fade on the animator that a target's Animator_Refference points to. A null
 * target, a missing component and an empty reference all end in false.
 */
#include "procedures/animator_refference.h"

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"

bool Animator_Refference::React(engine::GameObject* target, std::string_view state,
                                float normalizedDuration) {
  auto* reference = target ? target->GetComponent<Animator_Refference>() : nullptr;
  engine::Animator* animator = reference ? reference->anim.Get() : nullptr;
  if (!animator) return false;
  animator->CrossFade(state, normalizedDuration);
  // True means the fade was requested; the state name is not checked here.
  return true;
}

void Animator_Refference::Reflect(engine::Reflector<Animator_Refference>& r) {
  r.Field("anim", &Animator_Refference::anim);
  r.Field("newOverrideController", &Animator_Refference::newOverrideController);
}

ORCHARD_REGISTER_TYPE(Animator_Refference, "Animator_Refference")
