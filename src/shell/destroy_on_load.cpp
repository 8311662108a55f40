/*
 * Asks the engine at start to remove the component's own object after a delay set by content.
 */
#include "shell/destroy_on_load.h"

#include "platform/scene/destroy.h"

void DestroyOnLoad::Start() { engine::Destroy(gameObject(), delayDestroy); }

void DestroyOnLoad::Reflect(engine::Reflector<DestroyOnLoad>& r) {
  r.Field("delayDestroy", &DestroyOnLoad::delayDestroy);
}

ORCHARD_REGISTER_TYPE(DestroyOnLoad, "DestroyOnLoad")
