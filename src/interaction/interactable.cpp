/*
 * Gives Interact an empty default and registers it by name for scene content.
 */
#include "interaction/interactable.h"

#include "platform/content/type_registry.h"

void Interactable::Interact() {}

void Interactable::Reflect(engine::Reflector<Interactable>& r) {
  r.Method("Interact", &Interactable::Interact);
}

ORCHARD_REGISTER_TYPE(Interactable, "Interactable")
