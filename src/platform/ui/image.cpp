/*
 * Holds the fill state of an image and works out which part of its rect a linear fill covers.
 * SetFillAmount and the tween setter clamp on the way in, while reflection fills the private field
 * directly, so FilledFraction reads it through fillAmount(), which clamps again.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Image, "Image")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<ImageType>("ImageType", {{"Simple", ImageType::Simple},
                                          {"Sliced", ImageType::Sliced},
                                          {"Tiled", ImageType::Tiled},
                                          {"Filled", ImageType::Filled}});
    RegisterEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                            {"Vertical", FillMethod::Vertical},
                                            {"Radial90", FillMethod::Radial90},
                                            {"Radial180", FillMethod::Radial180},
                                            {"Radial360", FillMethod::Radial360}});
  }
} const kEnums;

// NaN is tested first because std::clamp would hand it back unchanged: its comparisons with NaN
// are all false.
float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

}  // namespace

void Image::Reflect(Reflector<Image>& r) {
  r.Base<Graphic>();
  r.Field("sprite", &Image::sprite);
  r.Field("type", &Image::type);
  r.Field("fillMethod", &Image::fillMethod);
  r.Field("fillOrigin", &Image::fillOrigin);
  r.Field("fillClockwise", &Image::fillClockwise);
  r.Field("preserveAspect", &Image::preserveAspect);
  r.Field("fillAmount", &Image::fillAmount_);
}

// Content and clones write the field directly, so reads clamp too.
float Image::fillAmount() const { return Clamp01(fillAmount_); }

void Image::SetFillAmount(float amount) { fillAmount_ = Clamp01(amount); }

Vec4 Image::FilledFraction() const {
  if (type != ImageType::Filled) return {0.f, 0.f, 1.f, 1.f};
  const float f = fillAmount();
  // Any origin other than 1 fills from the left or bottom. At f = 0.25 a horizontal fill covers x
  // from 0 to 0.25, or from 0.75 to 1 with origin 1.
  const bool fromFar = fillOrigin == 1;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      return fromFar ? Vec4(1.f - f, 0.f, 1.f, 1.f) : Vec4(0.f, 0.f, f, 1.f);
    case FillMethod::Vertical:
      return fromFar ? Vec4(0.f, 1.f - f, 1.f, 1.f) : Vec4(0.f, 0.f, 1.f, f);
    // A radial fill is no rectangle, so its amount has no effect on this result.
    default:
      return {0.f, 0.f, 1.f, 1.f};
  }
}

}  // namespace engine::ui
