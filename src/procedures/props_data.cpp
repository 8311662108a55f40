/*
 * Ends the work on a prop: plays one effect drawn from CompleteParticles, hides the text and
 * slider, then tells the listeners. PaintableData::Complete goes through the same list to stop the
 * effects.
 */
#include "procedures/props_data.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/random.h"
#include "platform/scene/game_object.h"

using namespace engine;

PropsData* PropsData::Find() { return instance.Lookup(); }

void PropsData::OnParticles() {
  // An empty list skips the effect and keeps the old ParticleIndex, but the rest still runs. With
  // four effects the draw gives 0 to 3.
  if (!CompleteParticles.empty()) {
    ParticleIndex = Random::Range(0, static_cast<int>(CompleteParticles.size()));
    if (ParticleSystem* effect = CompleteParticles[static_cast<std::size_t>(ParticleIndex)].Get()) {
      effect->Play();
    }
  }
  if (ui::Text* text = PropText.Get()) text->gameObject()->SetActive(false);
  if (ui::Slider* slider = PropSlider.Get()) slider->gameObject()->SetActive(false);
  // Invoked last, so listeners find the text and slider already hidden.
  Complete_event.Invoke();
}

Routine PropsData::OffParticles() { co_await Wait(kOffParticlesSeconds); }

void PropsData::Reflect(Reflector<PropsData>& r) {
  r.Field("PropText", &PropsData::PropText);
  r.Field("PropSlider", &PropsData::PropSlider);
  r.Field("CompleteParticles", &PropsData::CompleteParticles);
  r.Field("ParticleIndex", &PropsData::ParticleIndex);
  r.Field("Complete_event", &PropsData::Complete_event);
  r.Method("OnParticles", &PropsData::OnParticles);
  r.Method("OffParticles", &PropsData::OffParticles);
}

ORCHARD_REGISTER_TYPE(PropsData, "PropsData")
