#pragma once
// The two spray volumes of the checkpoint mode: while a collider stays in one, the called
// character's flag says whether the spray touches a character.

#include "platform/physics/physics.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class NPC;

namespace spray {
inline constexpr const char* kNpcTag = "NPC";
inline constexpr const char* kCashierTag = "Cashier";
/// Sets `flag` of the current character to whether `other` is a character; a cashier gets angry.
void Touch(engine::Collider& other, bool NPC::*flag);
}  // namespace spray
