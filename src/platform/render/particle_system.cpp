/*
 * Simulates particles on the CPU. Update first ages, moves and removes the living, then, while
 * playing, turns elapsed time into whole spawns and advances the cycle. Play, Stop and Clear steer
 * it through the playing flag, and both Update and Emit add particles through Spawn, which
 * enforces the limit.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace engine {

ORCHARD_REGISTER_TYPE(ParticleSystem, "ParticleSystem")

void ParticleSystem::Reflect(Reflector<ParticleSystem>& r) {
  r.Field("duration", &ParticleSystem::duration);
  r.Field("looping", &ParticleSystem::looping);
  r.Field("playOnAwake", &ParticleSystem::playOnAwake);
  r.Field("startLifetime", &ParticleSystem::startLifetime);
  r.Field("startSpeed", &ParticleSystem::startSpeed);
  r.Field("startSize", &ParticleSystem::startSize);
  r.Field("startColor", &ParticleSystem::startColor);
  r.Field("gravityModifier", &ParticleSystem::gravityModifier);
  r.Field("rateOverTime", &ParticleSystem::rateOverTime);
  r.Field("maxParticles", &ParticleSystem::maxParticles);
  r.Field("shapeAngle", &ParticleSystem::shapeAngle);
  r.Field("fadeOut", &ParticleSystem::fadeOut);
  r.Field("materials", &ParticleSystem::materials);
  r.Method("Play", &ParticleSystem::Play);
  r.Method("Stop", &ParticleSystem::Stop);
  r.Method("Clear", &ParticleSystem::Clear);
  r.Method("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Only a start from rest rewinds the cycle; Play on a playing system changes nothing.
  if (!playing_) cycleTime_ = 0.f;
  playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() {
  playing_ = false;
  particles_.clear();
  // Stop keeps this fraction; dropping it here makes the next Play count from zero.
  emitCarry_ = 0.f;
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  // At the limit a spawn is dropped, not queued for later.
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  // A direction inside the cone: uniform in angle around the axis, uniform in cosine off it.
  const float cosMax = std::cos(glm::radians(std::clamp(shapeAngle, 0.f, 180.f)));
  // For a half-angle of 90 cosMax is 0, so a random 0.25 gives cosTheta 0.75, about 41 degrees off
  // the axis.
  const float cosTheta = 1.f - Random::value() * (1.f - cosMax);
  const float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
  const float phi = Random::value() * 6.2831853f;
  const Vec3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
  Particle p;
  p.position = transform()->position();
  p.velocity = transform()->rotation() * local * startSpeed;
  // The floor keeps age / lifetime in Update defined for a lifetime of 0.
  p.lifetime = std::max(startLifetime, 1e-4f);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Update() {
  const float dt = Time::deltaTime;
  const Vec3 gravity = Vec3{0, -9.81f, 0} * gravityModifier;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    // Worked out from startColor, not from the last alpha, so the fade is linear: age 1 of 4 gives
    // 0.75 of it.
    if (fadeOut) p.color.a = startColor.a * std::max(0.f, 1.f - p.age / p.lifetime);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  cycleTime_ += dt;
  emitCarry_ += rateOverTime * dt;
  // At 10 per second and a dt of 0.25 the carry reaches 2.5: two spawn now and 0.5 waits for the
  // next frame.
  while (emitCarry_ >= 1.f) {
    emitCarry_ -= 1.f;
    Spawn();
  }
  if (cycleTime_ >= duration) {
    if (looping) {
      // Keeps the overshoot: 5.1 with a duration of 5 goes on from about 0.1. The floor avoids
      // fmod by 0, which gives NaN.
      cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-4f));
    } else {
      playing_ = false;
    }
  }
}

}  // namespace engine
