/*
 * Forwards the pointer press to the OnClick event, the one member that scene content can fill in.
 */
#include "interaction/on_mouse_down_events.h"

#include "platform/content/type_registry.h"

void OnMouseDownEvents::OnMouseDown() { OnClick.Invoke(); }

void OnMouseDownEvents::Reflect(engine::Reflector<OnMouseDownEvents>& r) {
  r.Field("OnClick", &OnMouseDownEvents::OnClick);
}

ORCHARD_REGISTER_TYPE(OnMouseDownEvents, "OnMouseDownEvents")
