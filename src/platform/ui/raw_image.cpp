/*
 * Registers RawImage as a content type and adds its texture and uvRect to the fields reflected by
 * Graphic.
 */
#include "platform/ui/raw_image.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::RawImage, "RawImage")

void RawImage::Reflect(Reflector<RawImage>& r) {
  r.Base<Graphic>();
  r.Field("texture", &RawImage::texture);
  r.Field("uvRect", &RawImage::uvRect);
}

}  // namespace engine::ui
