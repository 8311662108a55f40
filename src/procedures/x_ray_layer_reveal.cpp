/*
 * Switches the X-ray view from trigger events, with enter and exit sharing one layer-filtered
 * method. Disabling the component hides the view without that filter.
 */
#include "procedures/x_ray_layer_reveal.h"

#include "platform/content/type_registry.h"

using namespace engine;

void XRayLayerReveal::ShowFor(const Collider& other, bool show) {
  // Filters exits as well as entries, so an object on another layer cannot hide the view by
  // leaving.
  if (!targetLayer.Contains(other.gameObject()->layer)) return;
  if (GameObject* view = xray_Camera.Get()) view->SetActive(show);
}

void XRayLayerReveal::OnTriggerEnter(Collider& other) { ShowFor(other, true); }

void XRayLayerReveal::OnTriggerExit(Collider& other) { ShowFor(other, false); }

// Putting the scanner away sends no exit from the volume it was in.
void XRayLayerReveal::OnDisable() {
  if (GameObject* view = xray_Camera.Get()) view->SetActive(false);
}

void XRayLayerReveal::Reflect(Reflector<XRayLayerReveal>& r) {
  r.Field("xray_Camera", &XRayLayerReveal::xray_Camera);
  r.Field("targetLayer", &XRayLayerReveal::targetLayer);
}

ORCHARD_REGISTER_TYPE(XRayLayerReveal, "XRayLayerReveal")
