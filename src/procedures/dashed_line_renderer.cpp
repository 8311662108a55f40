/*
 * Samples the segment between two transforms and hands the points to a LineRenderer that Start
 * adds to the same object. Build runs at the end of Start and again in every Update, so the line
 * follows both ends as they move. DashStarts does the geometry from its arguments alone and
 * touches no scene state.
 */
#include "procedures/dashed_line_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"

using namespace engine;

void DashedLineRenderer::Start() {
  LineRenderer* line = gameObject()->AddComponent<LineRenderer>();
  lineRenderer = line;
  line->startWidth = lineWidth;
  line->endWidth = lineWidth;
  line->useWorldSpace = true;
  if (stitchMaterial) {
    line->SetSharedMaterial(stitchMaterial);
    line->textureMode = LineTextureMode::Tile;
  }
  Build();
}

void DashedLineRenderer::Update() { Build(); }

void DashedLineRenderer::Build() {
  LineRenderer* line = lineRenderer.Get();
  Transform* from = startPoint.Get();
  Transform* to = endPoint.Get();
  // With an end missing, the line keeps the positions it was last given.
  if (!line || !from || !to) return;
  line->SetPositions(DashStarts(from->position(), to->position(), dashSize, gapSize));
}

std::vector<Vec3> DashedLineRenderer::DashStarts(const Vec3& start, const Vec3& end, float dash,
                                                 float gap) {
  const float length = glm::distance(start, end);
  // Coinciding ends get a zero direction instead of a division by zero.
  const Vec3 dir = length > 0.f ? (end - start) / length : Vec3(0.f);
  std::vector<Vec3> points;
  // Steps that never advance would walk for ever: such a line is its start alone.
  if (!(dash > 0.f) && !(gap > 0.f)) {
    points.push_back(start);
    return points;
  }
  bool isDash = true;
  // With length 1, dash 0.5 and gap 0.25, s runs through 0, 0.5, 0.75 and 1, and points are added
  // at 0 and 0.75.
  for (float s = 0.f; s < length; isDash = !isDash) {
    // A negative size counts as zero, and the last step is cut short so that it doesn't pass the
    // end.
    const float step = std::min(std::max(isDash ? dash : gap, 0.f), length - s);
    if (isDash) points.push_back(start + dir * s);
    // Far from the start a tiny step no longer moves s.
    if (step > 0.f && s + step <= s) break;
    s += step;
  }
  return points;
}

void DashedLineRenderer::Reflect(Reflector<DashedLineRenderer>& r) {
  r.Field("lineRenderer", &DashedLineRenderer::lineRenderer);
  r.Field("startPoint", &DashedLineRenderer::startPoint);
  r.Field("endPoint", &DashedLineRenderer::endPoint);
  r.Field("stitchMaterial", &DashedLineRenderer::stitchMaterial);
  r.Field("dashSize", &DashedLineRenderer::dashSize);
  r.Field("gapSize", &DashedLineRenderer::gapSize);
  r.Field("lineWidth", &DashedLineRenderer::lineWidth);
}

ORCHARD_REGISTER_TYPE(DashedLineRenderer, "DashedLineRenderer")
