#pragma once
// Destruction. Destroy is deferred to the end of the frame (OnDisable, OnDestroy, children first;
// Refs read null afterwards). DestroyImmediate tears down at once, except from the OnDisable or
// OnDestroy of another teardown, where it waits for the end of the frame.

#include "platform/scene/object.h"

namespace engine {

void Destroy(Object* object);
/// Destroys after `seconds` of game time.
void Destroy(Object* object, float seconds);
void DestroyImmediate(Object* object);

inline void Destroy(const RefBase& ref) { Destroy(ref.GetObject()); }
inline void Destroy(const RefBase& ref, float seconds) { Destroy(ref.GetObject(), seconds); }
inline void DestroyImmediate(const RefBase& ref) { DestroyImmediate(ref.GetObject()); }

}  // namespace engine
