/*
 * Passes destroy requests to the current engine, with a delay of 0 for the plain form; null
 * objects are ignored.
 */
#include "platform/scene/destroy.h"

#include "platform/runtime/engine.h"

namespace engine {

void Destroy(Object* object) {
  if (object) Engine::Current().RequestDestroy(*object, 0);
}

void Destroy(Object* object, float seconds) {
  if (object) Engine::Current().RequestDestroy(*object, seconds);
}

void DestroyImmediate(Object* object) {
  if (object) Engine::Current().DestroyNow(*object);
}

}  // namespace engine
