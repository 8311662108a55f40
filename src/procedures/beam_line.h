#pragma once
// BeamLine: the water beam both the water gun and the aim-following beam draw. A two-point line
// from the nozzle to just short of the surface the nozzle points at, an effect at each end facing
// the other, and a texture stretched over the length that scrolls towards the end.
//
//   BeamLine beam{line, beamStart, beamEnd};
//   beam.ShootBeamInDir(nozzle, hitPoint - nozzle, Time::deltaTime());

#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/layers.h"
#include "platform/scene/math.h"
#include "platform/scene/transform.h"

class BeamLine {
 public:
  /// World units the end stops short of the surface, so its splash sits in front of it.
  float beamEndOffset = 1.f;
  /// Texture units per second the line's texture moves.
  float textureScrollSpeed = 8.f;
  /// World units per repeat of the line's texture.
  float textureLengthScale = 3.f;
  /// Layers the second ray sees.
  engine::LayerMask layers = engine::LayerMask::Everything();
  /// Without a hit the end is this many lengths of the direction from the start.
  static constexpr float kMissLength = 100.f;

  BeamLine() = default;
  BeamLine(engine::LineRenderer* line, engine::Transform* start, engine::Transform* end)
      : line_(line), start_(start), end_(end) {}

  /// Draws the beam from `start` along `dir` (any length) for a frame of `deltaTime` seconds and
  /// returns the end point. Each of the line and the two end effects may be missing.
  engine::Vec3 ShootBeamInDir(const engine::Vec3& start, const engine::Vec3& dir,
                              float deltaTime) const;

  /// Where the beam from `start` along `dir` ends: short of the first hit, or far along `dir`.
  engine::Vec3 EndPoint(const engine::Vec3& start, const engine::Vec3& dir) const;

 private:
  void ScrollTexture(float length, float deltaTime) const;

  // Valid for the call they are used in only: the owner rebuilds the helper each frame.
  engine::LineRenderer* line_ = nullptr;
  engine::Transform* start_ = nullptr;
  engine::Transform* end_ = nullptr;
};
