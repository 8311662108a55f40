/*
 * Registers PhysicsPickup by name; its empty Reflect exposes no members.
 */
#include "checkpoint/physics_pickup.h"

#include "platform/content/type_registry.h"

void PhysicsPickup::Reflect(engine::Reflector<PhysicsPickup>&) {}

ORCHARD_REGISTER_TYPE(PhysicsPickup, "PhysicsPickup")
