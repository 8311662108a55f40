/*
 * Passes a call of Activate on to the Activate_Next event, whose listeners come from scene content
 * and decide what happens next.
 */
#include "interaction/next_tool_activation.h"

#include "platform/content/type_registry.h"

void Next_tool_activation::Activate() { Activate_Next.Invoke(); }

void Next_tool_activation::Reflect(engine::Reflector<Next_tool_activation>& r) {
  r.Field("Activate_Next", &Next_tool_activation::Activate_Next);
  r.Method("Activate", &Next_tool_activation::Activate);
}

ORCHARD_REGISTER_TYPE(Next_tool_activation, "Next_tool_activation")
