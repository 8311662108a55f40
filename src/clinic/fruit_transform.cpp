/*
 * Registers Fruit_Transform and reflects its position and rotation, so content can set them.
 */
#include "clinic/fruit_transform.h"

#include "platform/content/type_registry.h"

void Fruit_Transform::Reflect(engine::Reflector<Fruit_Transform>& r) {
  r.Field("pos", &Fruit_Transform::pos);
  r.Field("rot", &Fruit_Transform::rot);
}

ORCHARD_REGISTER_TYPE(Fruit_Transform, "Fruit_Transform")
