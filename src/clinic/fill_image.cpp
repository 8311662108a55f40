#include "clinic/fill_image.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/time.h"

using namespace engine;

namespace {

constexpr float kStepSeconds = 0.01f;

}  // namespace

void FillImage::Start() { StartRoutine(Fill()); }

Routine FillImage::Fill() {
  // The image clamps its fill at 1, so the sequence ends there instead of spinning on.
  while (ui::Image* img = image.Get()) {
    if (img->fillAmount() >= 1.f) break;
    img->SetFillAmount(img->fillAmount() + FillAmount * Speed * Time::deltaTime);
    co_await Wait(kStepSeconds);
  }
}

void FillImage::Reflect(Reflector<FillImage>& r) {
  r.Field("image", &FillImage::image);
  r.Field("FillAmount", &FillImage::FillAmount);
  r.Field("Speed", &FillImage::Speed);
}

ORCHARD_REGISTER_TYPE(FillImage, "FillImage")
