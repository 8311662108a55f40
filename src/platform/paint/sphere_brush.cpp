/*
 * Packs the brush's settings into one stamp and applies it to each live part whose
 * PaintableTexture is enabled, adding up the texels changed.
 */
#include "platform/paint/sphere_brush.h"

#include "platform/content/type_registry.h"
#include "platform/paint/paintable.h"
#include "platform/paint/paintable_texture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace engine {

int SphereBrush::PaintAt(const Vec3& worldPoint) {
  SphereStamp stamp;
  stamp.radius = radius;
  stamp.hardness = hardness;
  stamp.opacity = opacity;
  // A borrowed pointer, used only during this call; null makes the stamp fall back to color.
  stamp.paint = paintTexture.get();
  stamp.color = color;
  int changed = 0;
  // A copy: a part may be switched off by a listener while we paint.
  const std::vector<Ref<Paintable>> parts = Paintable::Live();
  for (const Ref<Paintable>& ref : parts) {
    Paintable* part = ref.Get();
    // The copied list can hold parts destroyed or disabled since it was taken, so each is checked
    // again just before painting.
    if (!part || !part->isActiveAndEnabled()) continue;
    PaintableTexture* texture = part->gameObject()->GetComponent<PaintableTexture>();
    if (!texture || !texture->enabled()) continue;
    // The first stamp on a part also makes its texture copy here.
    if (PaintSurface* surface = texture->Surface()) {
      changed += surface->StampSphere(part->transform()->localToWorldMatrix(), worldPoint, stamp);
    }
  }
  return changed;
}

void SphereBrush::Reflect(Reflector<SphereBrush>& r) {
  r.Field("radius", &SphereBrush::radius);
  r.Field("hardness", &SphereBrush::hardness);
  r.Field("opacity", &SphereBrush::opacity);
  r.Field("paintTexture", &SphereBrush::paintTexture);
  r.Field("color", &SphereBrush::color);
}

ORCHARD_REGISTER_TYPE(SphereBrush, "SphereBrush")

}  // namespace engine
