/*
 * Registers LineRenderer and the names of its two enums during static initialisation, and exposes
 * its fields on top of those of Renderer. The position accessors check every index against the
 * current count, so the count has to be set before single points are written. WorldPositions turns
 * the stored points into world space.
 */
#include "platform/render/line_renderer.h"

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"

namespace engine {

ORCHARD_REGISTER_TYPE(LineRenderer, "LineRenderer")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<LineAlignment>("LineAlignment", {{"View", LineAlignment::View},
                                                  {"TransformZ", LineAlignment::TransformZ}});
    RegisterEnum<LineTextureMode>("LineTextureMode", {{"Stretch", LineTextureMode::Stretch},
                                                      {"Tile", LineTextureMode::Tile}});
  }
} const kEnums;

}  // namespace

void LineRenderer::Reflect(Reflector<LineRenderer>& r) {
  r.Base<Renderer>();
  r.Field("positions", &LineRenderer::positions);
  r.Field("startWidth", &LineRenderer::startWidth);
  r.Field("endWidth", &LineRenderer::endWidth);
  r.Field("startColor", &LineRenderer::startColor);
  r.Field("endColor", &LineRenderer::endColor);
  r.Field("useWorldSpace", &LineRenderer::useWorldSpace);
  r.Field("loop", &LineRenderer::loop);
  r.Field("alignment", &LineRenderer::alignment);
  r.Field("textureMode", &LineRenderer::textureMode);
}

// Growing keeps the existing points and adds zero vectors; shrinking drops points from the end,
// and a negative count empties the line.
void LineRenderer::SetPositionCount(int count) {
  positions.resize(static_cast<std::size_t>(count < 0 ? 0 : count), Vec3{0.f});
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vec3{0.f};
  return positions[static_cast<std::size_t>(index)];
}

// An index outside the list is ignored and never grows it.
void LineRenderer::SetPosition(int index, const Vec3& position) {
  if (index < 0 || index >= positionCount()) return;
  positions[static_cast<std::size_t>(index)] = position;
}

// Returns a fresh vector in both modes, so callers may change it freely.
std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<Vec3> out;
  out.reserve(positions.size());
  for (const Vec3& p : positions) out.push_back(transform()->TransformPoint(p));
  return out;
}

}  // namespace engine
