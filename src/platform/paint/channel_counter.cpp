/*
 * Publishes a paint surface's running counts as plain fields once per frame. ReadBack finds the
 * surface through the PaintableTexture on the same object, sets up its counting when the mask,
 * threshold or step differs from the last set-up, then scales the counts and emits onRead before
 * onCountsChanged. With checkingCounter off, the fields keep their last values.
 */
#include "platform/paint/channel_counter.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/paint/paintable_texture.h"
#include "platform/scene/game_object.h"

namespace engine {

void ChannelCounter::Start() { ReadBack(); }

void ChannelCounter::Update() { ReadBack(); }

// Truncates rather than rounds: 0.5 gives 127.5 and so 127. At 0 every byte passes.
std::uint8_t ChannelCounter::ThresholdByte() const {
  return static_cast<std::uint8_t>(std::clamp(threshold, 0.f, 1.f) * 255.f);
}

void ChannelCounter::ReadBack() {
  if (!checkingCounter) return;
  PaintableTexture* paintable = gameObject()->GetComponent<PaintableTexture>();
  PaintSurface* surface = paintable && paintable->enabled() ? paintable->Surface() : nullptr;
  const Texture* picture = surface ? surface->texture().get() : nullptr;
  const Texture* mask = maskTexture.get();
  // Nothing to read: the part counts as full, so it can never block its owner.
  if (!picture || picture->pixels.empty() || !mask || mask->pixels.empty() ||
      mask->width != picture->width || mask->height != picture->height) {
    countA = total;
    return;
  }
  readbackStep = std::max(readbackStep, 1);
  // SetCounting recounts the whole picture, so it runs only on a change. A surface that is not
  // counting yet is set up even when the remembered values still match.
  if (!surface->counting() || boundMask_ != mask || boundThreshold_ != ThresholdByte() ||
      boundStep_ != readbackStep) {
    surface->SetCounting(mask, ThresholdByte(), readbackStep);
    boundMask_ = mask;
    boundThreshold_ = ThresholdByte();
    boundStep_ = readbackStep;
  }
  const ChannelCounts& c = surface->counts();
  // With a step of 2 the factor is 4, so 100 counted texels are reported as 400.
  const std::int64_t k = Factor();
  total = static_cast<int>(c.total * k);
  countR = static_cast<int>(c.r * k);
  countG = static_cast<int>(c.g * k);
  countB = static_cast<int>(c.b * k);
  countA = static_cast<int>(c.a * k);
  // Every read-back overwrites the fields, so an adjustment made by an onRead listener has to be
  // made again each time.
  onRead.Emit();
  onCountsChanged.Emit();
}

void ChannelCounter::Reflect(Reflector<ChannelCounter>& r) {
  r.Field("threshold", &ChannelCounter::threshold);
  r.Field("maskTexture", &ChannelCounter::maskTexture);
  r.Field("readbackStep", &ChannelCounter::readbackStep);
  r.Field("checkingCounter", &ChannelCounter::checkingCounter);
  r.Field("total", &ChannelCounter::total);
  r.Field("countR", &ChannelCounter::countR);
  r.Field("countG", &ChannelCounter::countG);
  r.Field("countB", &ChannelCounter::countB);
  r.Field("countA", &ChannelCounter::countA);
  r.Method("ReadBack", &ChannelCounter::ReadBack);
}

ORCHARD_REGISTER_TYPE(ChannelCounter, "ChannelCounter")

}  // namespace engine
