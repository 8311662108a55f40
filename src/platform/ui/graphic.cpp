#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Graphic, "Graphic")
ORCHARD_REGISTER_TYPE(engine::ui::Image, "Image")
ORCHARD_REGISTER_TYPE(engine::ui::RawImage, "RawImage")
ORCHARD_REGISTER_TYPE(engine::ui::Text, "Text")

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
    RegisterEnum<FontStyle>("FontStyle", {{"Normal", FontStyle::Normal},
                                          {"Bold", FontStyle::Bold},
                                          {"Italic", FontStyle::Italic},
                                          {"BoldAndItalic", FontStyle::BoldAndItalic}});
  }
} const kEnums;

float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

}  // namespace

void Graphic::Reflect(Reflector<Graphic>& r) {
  r.Field("color", &Graphic::color);
  r.Field("raycastTarget", &Graphic::raycastTarget);
}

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
  const bool fromFar = fillOrigin == 1;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      return fromFar ? Vec4(1.f - f, 0.f, 1.f, 1.f) : Vec4(0.f, 0.f, f, 1.f);
    case FillMethod::Vertical:
      return fromFar ? Vec4(0.f, 1.f - f, 1.f, 1.f) : Vec4(0.f, 0.f, 1.f, f);
    default:
      return {0.f, 0.f, 1.f, 1.f};
  }
}

void RawImage::Reflect(Reflector<RawImage>& r) {
  r.Base<Graphic>();
  r.Field("texture", &RawImage::texture);
  r.Field("uvRect", &RawImage::uvRect);
}

void Text::Reflect(Reflector<Text>& r) {
  r.Base<Graphic>();
  r.Field("text", &Text::text);
  r.Field("fontSize", &Text::fontSize);
  r.Field("fontStyle", &Text::fontStyle);
  r.Field("alignment", &Text::alignment);
  r.Field("richText", &Text::richText);
}

std::vector<TextRun> Text::runs() const {
  TextRun base;
  base.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  base.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
  base.color = color;
  base.size = fontSize;
  if (!richText) {
    if (text.empty()) return {};
    base.text = text;
    return {base};
  }
  return ParseRichText(text, base);
}

std::string Text::displayedText() const {
  std::string out;
  for (const TextRun& r : runs()) out += r.text;
  return out;
}

}  // namespace engine::ui
