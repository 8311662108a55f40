/*
 * Registers Action and reflects the virtual Act, so calls reach the override.
 */
#include "clinic/action.h"

#include "platform/content/type_registry.h"

namespace FP {

void Action::Reflect(engine::Reflector<Action>& r) { r.Method("Act", &Action::Act); }

}  // namespace FP

ORCHARD_REGISTER_TYPE(FP::Action, "FP::Action")
