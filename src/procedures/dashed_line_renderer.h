#pragma once

#include <memory>
#include <vector>

#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// A dashed guide line between two points, rebuilt every frame from where they are. The
/// positions are the dash starts; the dashes themselves come from the tiled material.
class DashedLineRenderer : public engine::Behaviour {
 public:
  engine::Ref<engine::LineRenderer> lineRenderer;
  engine::Ref<engine::Transform> startPoint;
  engine::Ref<engine::Transform> endPoint;
  std::shared_ptr<engine::Material> stitchMaterial;
  float dashSize = 0.1f;
  float gapSize = 0.1f;
  float lineWidth = 0.05f;

  void Start() override;
  void Update() override;

  /// The dash starts from `start` to `end`: one every `dash` + `gap` metres.
  static std::vector<engine::Vec3> DashStarts(const engine::Vec3& start, const engine::Vec3& end,
                                              float dash, float gap);

  static void Reflect(engine::Reflector<DashedLineRenderer>& r);

 private:
  void Build();
};
