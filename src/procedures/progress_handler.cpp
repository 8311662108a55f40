/*
 * Turns readings of a slider into whole-number steps for PaintableData, with temp as the baseline
 * between calls.
 */
#include "procedures/progress_handler.h"

#include "platform/content/type_registry.h"
#include "procedures/paintable_data.h"

using namespace engine;

ProgressHandler* ProgressHandler::Find() { return instance.Lookup(); }

void ProgressHandler::ChangeValue() {
  const ui::Slider* watched = slider.Get();
  if (!watched) return;
  // The cast drops the fraction: with temp at 12, a value of 15.8 gives 3, and the 0.8 counts once
  // the slider reaches 16. A falling slider gives a negative amount.
  addAmount = static_cast<int>(watched->value()) - temp;
  if (PaintableData* progress = PaintableData::Find()) progress->AddTotal(addAmount);
  // The slider is fetched again because AddTotal runs other code in between. The baseline moves
  // even when no PaintableData is found, so that growth is not passed on later.
  if (const ui::Slider* s = slider.Get()) temp = static_cast<int>(s->value());
}

void ProgressHandler::Reflect(Reflector<ProgressHandler>& r) {
  r.Field("addAmount", &ProgressHandler::addAmount);
  r.Field("slider", &ProgressHandler::slider);
  r.Field("temp", &ProgressHandler::temp);
  r.Method("ChangeValue", &ProgressHandler::ChangeValue);
}

ORCHARD_REGISTER_TYPE(ProgressHandler, "ProgressHandler")
