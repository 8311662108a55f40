#include "platform/paint/hit_through_painter.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/content/type_registry.h"
#include "platform/paint/sphere_brush.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {
// Caps the stamps of one segment, so a tiny interval on a long segment cannot stall a frame.
constexpr int kMaxStamps = 256;
}  // namespace

void HitThroughPainter::LateUpdate() {
  Transform* a = pointA.Get();
  if (!a) return;
  const Vec3 from = a->position();
  Vec3 to = from;
  if (Transform* b = pointB.Get()) {
    to = b->position();
  } else if (hasLast_ && glm::distance(last_, from) <= maxStroke) {
    to = last_;
  }
  PaintSegment(from, to);
  last_ = from;
  hasLast_ = true;
}

int HitThroughPainter::PaintSegment(const Vec3& a, const Vec3& b) {
  SphereBrush* stamp = brush.Get();
  if (!stamp) return 0;
  const float length = glm::distance(a, b);
  const int steps =
      interval > 0.f ? std::min(static_cast<int>(std::floor(length / interval)), kMaxStamps) : 0;
  int changed = 0;
  for (int i = 0; i <= steps; ++i) {
    const float t = length > 0.f ? std::min(static_cast<float>(i) * interval / length, 1.f) : 0.f;
    changed += stamp->PaintAt(a + (b - a) * t);
  }
  // The far end exactly, when the interval does not land on it.
  if (length > 0.f && static_cast<float>(steps) * interval < length) changed += stamp->PaintAt(b);
  return changed;
}

void HitThroughPainter::Reflect(Reflector<HitThroughPainter>& r) {
  r.Field("pointA", &HitThroughPainter::pointA);
  r.Field("pointB", &HitThroughPainter::pointB);
  r.Field("brush", &HitThroughPainter::brush);
  r.Field("interval", &HitThroughPainter::interval);
  r.Field("maxStroke", &HitThroughPainter::maxStroke);
}

ORCHARD_REGISTER_TYPE(HitThroughPainter, "HitThroughPainter")

}  // namespace engine
