/*
 * Asks the renderer on the same object for its materials and drops the result, because the call
 * itself makes the copies; without a renderer nothing happens.
 */
#include "platform/paint/material_cloner.h"

#include "platform/content/type_registry.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

namespace engine {

void MaterialCloner::Awake() { Clone(); }

void MaterialCloner::Clone() {
  if (Renderer* renderer = gameObject()->GetComponent<Renderer>()) (void)renderer->materials();
}

void MaterialCloner::Reflect(Reflector<MaterialCloner>& r) {
  r.Method("Clone", &MaterialCloner::Clone);
}

ORCHARD_REGISTER_TYPE(MaterialCloner, "MaterialCloner")

}  // namespace engine
