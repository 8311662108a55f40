/*
 * Hooks a washable object up to the scene's HUD and managers each time it is enabled. OnEnable
 * zeroes the wash readout, hands the HUD widgets to the PaintableData and PropsData components and
 * subscribes to their completion events. The two handlers then pass those events on to the UI
 * manager and the game manager.
 */
#include "procedures/washables_reffernceings.h"

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "core/transforms.h"
#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "procedures/paintable_data.h"
#include "procedures/props_data.h"

using namespace engine;

void Washables_reffernceings::OnEnable() {
  Transforms* hud = Transforms::Instance();
  if (ui::Slider* slider = hud->wash_slider.Get()) slider->SetValue(0.f);
  if (ui::Text* text = hud->PErcentage_text.Get()) text->text = "0";
  PaintableData* progress = gameObject()->GetComponent<PaintableData>();
  // The object's own component comes first; the search is only a fallback.
  if (!progress) progress = PaintableData::Find();
  if (progress) {
    progress->Slider = hud->wash_slider;
    progress->PercentageText = hud->PErcentage_text;
    // A template cannot point at the scene's game manager; when its content binds nothing, the
    // washing-complete event reaches the manager from here (rebinding leaves exactly one).
    if (progress->TaskCompletedEvent.PersistentCount() == 0) {
      progress->TaskCompletedEvent.RemoveListener(this,
                                                  &Washables_reffernceings::OnWashingComplete);
      progress->TaskCompletedEvent.AddListener(this, &Washables_reffernceings::OnWashingComplete);
    }
  }
  if (auto* props = gameObject()->GetComponent<PropsData>()) {
    props->PropSlider = hud->wash_slider;
    props->PropText = hud->proptext;
    // Removed before it is added, so that enabling the object again does not make OnPartFinished
    // run twice for one event.
    props->Complete_event.RemoveListener(this, &Washables_reffernceings::OnPartFinished);
    props->Complete_event.AddListener(this, &Washables_reffernceings::OnPartFinished);
  }
}

void Washables_reffernceings::OnPartFinished() { FP::UIManager::Instance()->Clean_UI(false); }

void Washables_reffernceings::OnWashingComplete() { FP::GameManager::Instance()->Task_complete(); }

// Nothing to expose: the references are looked up in OnEnable.
void Washables_reffernceings::Reflect(Reflector<Washables_reffernceings>&) {}

ORCHARD_REGISTER_TYPE(Washables_reffernceings, "Washables_reffernceings")
