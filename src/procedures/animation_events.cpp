/*
 * Swaps the controller of the Animator on the same object, through two methods that Reflect
 * exposes by name. Without an Animator neither changes anything.
 */
#include "procedures/animation_events.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

using namespace engine;

void AnimationEvents::Switch_animator() {
  Animator* animator = GetComponent<Animator>();
  if (!animator) return;
  animator->SetController(newOverrideController);
  // Off and on again: the new set starts from its entry state.
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  Log::Info("Animator_switched");
}

void AnimationEvents::StichKr() {
  // Logged before the lookup, so it appears even when there is no Animator; the second message
  // appears only after a swap.
  Log::Info("1");
  Animator* animator = GetComponent<Animator>();
  if (!animator) return;
  animator->SetController(newOverrideControllerHappy);
  // Unlike Switch_animator, this does not disable the animator first, so one that is already
  // enabled gets no off-and-on restart.
  animator->SetEnabled(true);
  Log::Info("SWitch kr");
}

void AnimationEvents::Reflect(Reflector<AnimationEvents>& r) {
  r.Field("normal_animator", &AnimationEvents::normal_animator);
  r.Field("newOverrideController", &AnimationEvents::newOverrideController);
  r.Field("newOverrideControllerHappy", &AnimationEvents::newOverrideControllerHappy);
  r.Method("Switch_animator", &AnimationEvents::Switch_animator);
  r.Method("StichKr", &AnimationEvents::StichKr);
}

ORCHARD_REGISTER_TYPE(AnimationEvents, "AnimationEvents")
