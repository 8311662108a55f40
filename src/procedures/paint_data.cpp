/*
 * Decides when a part counts as washed and gives it its finished look. Awake subscribes to the
 * ChannelCounter on the same object, each read-back reaches OnCounted, and that calls FinishPart
 * once the goal is met. FinishPart can also be called by name and may run more than once. Start
 * records the original shader and texture, which Blinker uses for its timed flash.
 */
#include "procedures/paint_data.h"

#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/paint/paint.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "procedures/props_data.h"

using namespace engine;

void PaintData::Awake() {
  // Connected on creation, so the counter's very first read-back already applies the goal.
  if (auto* counter = gameObject()->GetComponent<ChannelCounter>()) {
    counted_ = counter->onRead.Connect([self = Ref<PaintData>(this)] {
      if (self) self->OnCounted();
    });
  }
}

void PaintData::Start() { DefaultShader(); }

void PaintData::OnDestroy() {
  if (auto* counter = gameObject()->GetComponent<ChannelCounter>())
    counter->onRead.Disconnect(counted_);
}

void PaintData::DefaultShader() {
  Renderer* renderer = gameObject()->GetComponent<Renderer>();
  if (!renderer) return;
  const std::shared_ptr<Material> first = renderer->sharedMaterial();
  if (!first) return;
  defaultshader2 = first->shader();
  defaultTexture = first->GetTexture(kMainTexProperty);
}

void PaintData::Blinker() { StartRoutine(Dirty()); }

Routine PaintData::Dirty() {
  Renderer* renderer = gameObject()->GetComponent<Renderer>();
  if (!renderer) co_return;
  // The renderer may be destroyed during the wait, so it is held through a Ref and fetched again
  // before the shader is put back.
  const Ref<Renderer> keep(renderer);
  if (!myshader.empty()) renderer->material()->SetShader(myshader);
  renderer->material()->SetTexture(kMainTexProperty, defaultTexture);
  co_await Wait(kBlinkSeconds);
  if (Renderer* r = keep.Get(); r && !defaultshader2.empty())
    r->material()->SetShader(defaultshader2);
}

void PaintData::OnCounted() {
  auto* counter = gameObject()->GetComponent<ChannelCounter>();
  if (!counter) return;
  // With a total of 200 and AccuracyLevel 90 the goal becomes 180, and the part is finished once
  // countA reaches it. The cast drops any fraction, and the lowered goal is written back to the
  // counter.
  counter->total = static_cast<int>(static_cast<float>(counter->total) * AccuracyLevel / 100.f);
  if (counter->total <= counter->countA) FinishPart();
}

void PaintData::FinishPart() {
  if (Renderer* renderer = gameObject()->GetComponent<Renderer>()) {
    const auto& materials = renderer->materials();
    // At most the first two material slots receive the finished texture; further slots keep
    // theirs.
    for (std::size_t i = 0; i < materials.size() && i < 2; ++i) {
      materials[i]->SetTexture(kMainTexProperty, Texture);
    }
  }
  if (auto* paintable = gameObject()->GetComponent<PaintableTexture>())
    paintable->SetEnabled(false);
  // The animator is enabled only at this point, together with the end of painting.
  if (auto* animator = gameObject()->GetComponent<Animator>()) animator->SetEnabled(true);
  // The whole washing finishes every part at once; the effect plays for the first finish only.
  if (finished_) return;
  finished_ = true;
  if (PropsData* props = PropsData::Find()) props->OnParticles();
}

void PaintData::Reflect(Reflector<PaintData>& r) {
  r.Field("Texture", &PaintData::Texture);
  r.Field("AccuracyLevel", &PaintData::AccuracyLevel);
  r.Field("defaultshader2", &PaintData::defaultshader2);
  r.Field("defaultTexture", &PaintData::defaultTexture);
  r.Field("myshader", &PaintData::myshader);
  r.Method("Blinker", &PaintData::Blinker);
  r.Method("FinishPart", &PaintData::FinishPart);
}

ORCHARD_REGISTER_TYPE(PaintData, "PaintData")
