#include "interaction/detection_system.h"

#include "platform/content/type_registry.h"

void DetectionSystem::Reflect(engine::Reflector<DetectionSystem>&) {}

ORCHARD_REGISTER_TYPE(DetectionSystem, "DetectionSystem")
