#pragma once

#include "platform/render/line_renderer.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/view/camera.h"

namespace engine {
template <class T>
class Reflector;
}

/// A beam from this object to where the camera aims, drawn while the screen is held.
class ParticleFollow : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> beamStart;
  engine::Ref<engine::GameObject> beamEnd;
  /// Carries the beam's two-point line.
  engine::Ref<engine::GameObject> beam;
  /// The line of `beam`, looked up again every frame.
  engine::Ref<engine::LineRenderer> line;
  /// Shown while the screen is held.
  engine::Ref<engine::GameObject> Particle;
  /// How far short of the surface it hits the beam stops, in metres.
  float beamEndOffset = 1.f;
  /// Texture units per second.
  float textureScrollSpeed = 8.f;
  /// Metres per texture repeat.
  float textureLengthScale = 3.f;
  engine::Ref<engine::Camera> MainCamera;

  void Update() override;
  /// Lays the beam from `start` along `dir` up to what it hits (or 100 x `dir` when nothing).
  void ShootBeamInDir(engine::Vec3 start, engine::Vec3 dir);

  static void Reflect(engine::Reflector<ParticleFollow>& r);
};
