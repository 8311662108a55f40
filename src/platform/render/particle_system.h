#pragma once
// ParticleSystem: camera-facing billboards emitted in a cone around the object's +Z, simulated in
// world space on game time. Directions, and nothing else, come from the game's Random, so a run
// with a given seed is repeatable.

#include <memory>
#include <vector>

#include "platform/render/material.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"

namespace engine {

template <class T>
class Reflector;

struct Particle {
  Vec3 position{0.f};
  Vec3 velocity{0.f};
  float age = 0.f;
  float lifetime = 1.f;
  float size = 1.f;
  Color color = Color::White();
};

class ParticleSystem final : public Behaviour {
 public:
  /// Seconds one emission cycle lasts; a looping system starts the next at once.
  float duration = 5.f;
  bool looping = true;
  bool playOnAwake = true;
  float startLifetime = 5.f;
  float startSpeed = 5.f;
  float startSize = 1.f;
  Color startColor = Color::White();
  /// Times world gravity (0, -9.81, 0).
  float gravityModifier = 0.f;
  /// Particles per second while playing.
  float rateOverTime = 10.f;
  int maxParticles = 1000;
  /// Half-angle of the emission cone, degrees.
  float shapeAngle = 25.f;
  /// Fades colour alpha to 0 over each particle's life.
  bool fadeOut = false;
  std::vector<std::shared_ptr<Material>> materials;

  void Play();
  /// Stops emitting; particles alive finish their lives.
  void Stop();
  /// Stops and removes every particle.
  void Clear();
  /// Emits `count` particles now, playing or not.
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  void Awake() override;
  void Update() override;

  static void Reflect(Reflector<ParticleSystem>& r);

 private:
  void Spawn();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0.f;
  float emitCarry_ = 0.f;
};

}  // namespace engine
