/*
 * Moves the wash slider by the amounts handed to AddTotal and ends the washing once. Start runs a
 * routine that takes the slider and text from the HUD, waits briefly and then switches the parts
 * off. AddTotal raises the slider and refreshes the text, until a call finds the slider already
 * full and goes to Complete. Complete finishes the parts and starts the delayed event, with
 * isComplete as the latch against a second run.
 */
#include "procedures/paintable_data.h"

#include <fmt/format.h>

#include "clinic/game_manager.h"
#include "core/transforms.h"
#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "procedures/paint_data.h"
#include "procedures/props_data.h"

using namespace engine;

namespace {
// An empty reference is skipped, so a part may lack a Paintable or a counter without stopping the
// loop over the others.
template <class T>
void Enable(const Ref<T>& ref, bool state) {
  if (T* c = ref.Get()) c->SetEnabled(state);
}
}  // namespace

PaintableData* PaintableData::Find() { return instance.Lookup(); }

void PaintableData::Awake() {
  SceneSingleton<PaintableData>::Awake();
  // The slider and text may still be empty here, as StartSequence sets them later;
  // CalculatePercentage then returns without writing.
  CalculatePercentage();
}

void PaintableData::Start() { StartRoutine(StartSequence()); }

Routine PaintableData::StartSequence() {
  Transforms* hud = Transforms::Instance();
  Slider = hud->wash_slider;
  PercentageText = hud->PErcentage_text;
  // Waits one 0.05 s step per part before switching them off, so three parts give about 0.15 s; an
  // empty list goes on at once.
  for (std::size_t i = 0; i < data.size(); ++i) co_await Wait(kStartStepSeconds);
  ScriptsState(false);
  DisableCounters();
}

void PaintableData::ScriptsState(bool state) {
  for (const Data& part : data) Enable(part.PaintableData, state);
}

void PaintableData::DisableCounters() {
  for (const Data& part : data) Enable(part.Counter, false);
}

// The full check comes before the addition, so the call that fills the slider does not complete
// the wash. With a maximum of 100 and a value of 95, adding 5 shows 100.0%, and the next call
// completes, whatever its amount.
void PaintableData::AddTotal(int amount) {
  ui::Slider* slider = Slider.Get();
  if (slider && slider->value() >= slider->maxValue) {
    Complete();
    return;
  }
  // Zero and negative amounts are not added, so a drop in the watched slider does not take
  // progress back.
  if (slider && amount >= 1) slider->SetValue(slider->value() + static_cast<float>(amount));
  CalculatePercentage();
}

void PaintableData::CalculatePercentage() {
  ui::Text* text = PercentageText.Get();
  const ui::Slider* slider = Slider.Get();
  if (!text || !slider) return;
  // A maximum of 0 gives 0 instead of a division by zero; 30 of 80 gives 37.5%.
  const float share = slider->maxValue != 0.f ? slider->value() / slider->maxValue * 100.f : 0.f;
  text->text = fmt::format("{:.1f}%", share);
}

void PaintableData::Complete() {
  if (isComplete) return;
  isComplete = true;
  for (const Data& part : data) {
    ChannelCounter* counter = part.Counter.Get();
    if (!counter) continue;
    counter->SetEnabled(true);
    // Raises the count to the total before FinishPart runs, so a part that was washed only partly
    // also ends with a full count.
    counter->countA = counter->total;
    if (auto* paint = counter->gameObject()->GetComponent<PaintData>()) paint->FinishPart();
    counter->SetEnabled(false);
  }
  ScriptsState(false);
  // Must follow the loop: FinishPart plays a completion effect, and stopping the effects first
  // would leave the later ones running.
  if (PropsData* props = PropsData::Find()) {
    for (const Ref<ParticleSystem>& effect : props->CompleteParticles) {
      if (ParticleSystem* p = effect.Get()) p->Stop();
    }
  }
  StartRoutine(CompleteEvent());
}

Routine PaintableData::CompleteEvent() {
  co_await Wait(kCompleteEventDelay);
  // A missing patient or animator only costs the smile; the event below is still invoked.
  if (GameObject* fruit = FP::GameManager::Instance()->Current_Fruit.Get()) {
    if (auto* animator = fruit->GetComponent<Animator>()) {
      animator->CrossFade(kSmileState, kSmileTransition);
    }
  }
  TaskCompletedEvent.Invoke();
}

void PaintableData::Check() {
  for (const Data& part : data) {
    const ChannelCounter* counter = part.Counter.Get();
    // Parts whose counter has checkingCounter set are passed over; only the others blink.
    if (!counter || counter->checkingCounter) continue;
    if (auto* paint = counter->gameObject()->GetComponent<PaintData>()) paint->Blinker();
  }
}

void PaintableData::Data::Reflect(Reflector<Data>& r) {
  r.Field("PaintableData", &Data::PaintableData);
  r.Field("paintableTexture", &Data::paintableTexture);
  r.Field("paintableMaterial", &Data::paintableMaterial);
  r.Field("Counter", &Data::Counter);
}

void PaintableData::Reflect(Reflector<PaintableData>& r) {
  r.Field("data", &PaintableData::data);
  r.Field("Slider", &PaintableData::Slider);
  r.Field("isComplete", &PaintableData::isComplete);
  r.Field("PercentageText", &PaintableData::PercentageText);
  r.Field("TaskCompletedEvent", &PaintableData::TaskCompletedEvent);
  r.Field("dirtBtn", &PaintableData::dirtBtn);
  r.Method("ScriptsState", &PaintableData::ScriptsState);
  r.Method("DisableCounters", &PaintableData::DisableCounters);
  r.Method("AddTotal", &PaintableData::AddTotal);
  r.Method("CalculatePercentage", &PaintableData::CalculatePercentage);
  r.Method("Complete", &PaintableData::Complete);
  r.Method("Check", &PaintableData::Check);
}

ORCHARD_REGISTER_TYPE(PaintableData::Data, "PaintableData::Data")
ORCHARD_REGISTER_TYPE(PaintableData, "PaintableData")
