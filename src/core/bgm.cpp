/*
 * Marks its object at Start to outlive scene changes, and registers a type with no fields.
 */
#include "core/bgm.h"

#include "platform/content/type_registry.h"
#include "platform/scene/scene.h"

void BGM::Start() { engine::DontDestroyOnLoad(gameObject()); }

void BGM::Reflect(engine::Reflector<BGM>&) {}

ORCHARD_REGISTER_TYPE(BGM, "BGM")
