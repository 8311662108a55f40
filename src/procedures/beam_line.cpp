/*
 * Places a beam for one frame. ShootBeamInDir gets the far end from EndPoint, moves the line and
 * the two end objects, then passes the length to ScrollTexture. The line and both objects are
 * optional, and the end point is returned without them too.
 */
#include "procedures/beam_line.h"

#include <glm/geometric.hpp>

#include "platform/render/material.h"

using namespace engine;

namespace {

// Below this length a direction has no meaningful way to point; it normalises to zero.
constexpr float kZeroLength = 1e-5f;

Vec3 SafeNormalize(const Vec3& v) {
  const float length = glm::length(v);
  return length < kZeroLength ? Vec3(0.f) : v / length;
}

}  // namespace

Vec3 BeamLine::EndPoint(const Vec3& start, const Vec3& dir) const {
  const Vec3 unit = SafeNormalize(dir);
  if (unit != Vec3(0.f)) {
    if (auto hit = Physics::Raycast(start, unit, Physics::kInfinity, layers)) {
      return hit->point - unit * beamEndOffset;
    }
  }
  // Uses dir as given, not the unit vector, so a miss reaches further with a longer dir, and a
  // zero dir ends at the start.
  return start + dir * kMissLength;
}

Vec3 BeamLine::ShootBeamInDir(const Vec3& start, const Vec3& dir, float deltaTime) const {
  if (line_) {
    line_->SetPositionCount(2);
    line_->SetPosition(0, start);
  }
  if (start_) start_->SetPosition(start);
  const Vec3 end = EndPoint(start, dir);
  if (end_) end_->SetPosition(end);
  if (line_) line_->SetPosition(1, end);
  if (start_) start_->LookAt(end);
  if (end_) end_->LookAt(start);
  ScrollTexture(glm::distance(start, end), deltaTime);
  return end;
}

void BeamLine::ScrollTexture(float length, float deltaTime) const {
  if (!line_) return;
  std::shared_ptr<Material> material = line_->sharedMaterial();
  if (!material) return;
  // With textureLengthScale 3, a beam of length 6 repeats the texture twice.
  const float scale = textureLengthScale > 0.f ? length / textureLengthScale : 1.f;
  material->mainTextureScale = Vec2(scale, 1.f);
  material->mainTextureOffset.x -= deltaTime * textureScrollSpeed;
}
