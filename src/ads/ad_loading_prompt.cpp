/*
 * Keeps one live ad-loading overlay, claimed in Awake, and switches its panel on and off.
 */
#include "ads/ad_loading_prompt.h"

#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"

using namespace engine;

AdLoadingPrompt* AdLoadingPrompt::Instance() { return instance_.Get(); }

void AdLoadingPrompt::Awake() {
  if (AdLoadingPrompt* live = instance_.Get(); live && live != this) {
    Destroy(gameObject());
    return;
  }
  instance_ = this;
  // A prompt under a parent is not marked itself; it lives as long as that parent.
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
}

void AdLoadingPrompt::ShowPanel(bool status) {
  if (GameObject* panel = Panel.Get()) panel->SetActive(status);
}

bool AdLoadingPrompt::IsShowing() const {
  // An active panel under an inactive parent counts as not showing.
  const GameObject* panel = Panel.Get();
  return panel != nullptr && panel->activeInHierarchy();
}

void AdLoadingPrompt::Reflect(Reflector<AdLoadingPrompt>& r) {
  r.Field("Panel", &AdLoadingPrompt::Panel);
  r.Method("ShowPanel", &AdLoadingPrompt::ShowPanel);
}

ORCHARD_REGISTER_TYPE(AdLoadingPrompt, "AdLoadingPrompt")
