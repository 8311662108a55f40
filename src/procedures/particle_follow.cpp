#include "procedures/particle_follow.h"

#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"

using namespace engine;

namespace {

constexpr float kMissLength = 100.f;
// Shorter directions count as none: normalising them would blow rounding noise up to a metre.
constexpr float kTinyDirection = 1e-5f;
constexpr int kIgnoreRaycastLayer = 2;

LayerMask DefaultRaycastLayers() {
  return LayerMask(LayerMask::Everything().value & ~(1u << kIgnoreRaycastLayer));
}

Vec3 SafeNormalize(const Vec3& v) {
  const float length = glm::length(v);
  return length > kTinyDirection ? v / length : Vec3(0.f);
}

}  // namespace

void ParticleFollow::Update() {
  GameObject* beamObject = beam.Get();
  line = beamObject ? beamObject->GetComponent<LineRenderer>() : nullptr;
  if (Input::PrimaryTouchHeld()) {
    if (GameObject* particle = Particle.Get()) particle->SetActive(true);
    if (Camera* camera = MainCamera.Get()) {
      const Transform* eye = camera->transform();
      const auto hit = Physics::Raycast(eye->position(), eye->forward(), Physics::kInfinity,
                                        DefaultRaycastLayers());
      if (hit) {
        const Vec3 own = transform()->position();
        ShootBeamInDir(own, hit->point - own);
      }
    }
  }
  if (Input::PrimaryTouchReleased()) {
    if (GameObject* particle = Particle.Get()) particle->SetActive(false);
  }
}

void ParticleFollow::ShootBeamInDir(Vec3 start, Vec3 dir) {
  LineRenderer* beamLine = line.Get();
  if (!beamLine) return;
  beamLine->SetPositionCount(2);
  beamLine->SetPosition(0, start);
  GameObject* head = beamStart.Get();
  GameObject* tail = beamEnd.Get();
  if (head) head->transform()->SetPosition(start);

  Vec3 end{0.f};
  const Vec3 direction = SafeNormalize(dir);
  const auto hit =
      glm::length(direction) > 0.f
          ? Physics::Raycast(start, direction, Physics::kInfinity, DefaultRaycastLayers())
          : std::nullopt;
  if (hit) {
    end = hit->point - direction * beamEndOffset;
  } else {
    end = transform()->position() + dir * kMissLength;
  }
  if (tail) tail->transform()->SetPosition(end);
  beamLine->SetPosition(1, end);
  if (head && tail) {
    head->transform()->LookAt(end);
    tail->transform()->LookAt(start);
  }

  if (auto material = beamLine->sharedMaterial()) {
    const float scale =
        textureLengthScale != 0.f ? glm::distance(start, end) / textureLengthScale : 0.f;
    material->mainTextureScale = Vec2(scale, 1.f);
    material->mainTextureOffset.x -= Time::deltaTime * textureScrollSpeed;
  }
}

void ParticleFollow::Reflect(Reflector<ParticleFollow>& r) {
  r.Field("beamStart", &ParticleFollow::beamStart);
  r.Field("beamEnd", &ParticleFollow::beamEnd);
  r.Field("beam", &ParticleFollow::beam);
  r.Field("line", &ParticleFollow::line);
  r.Field("Particle", &ParticleFollow::Particle);
  r.Field("beamEndOffset", &ParticleFollow::beamEndOffset);
  r.Field("textureScrollSpeed", &ParticleFollow::textureScrollSpeed);
  r.Field("textureLengthScale", &ParticleFollow::textureLengthScale);
  r.Field("MainCamera", &ParticleFollow::MainCamera);
}

ORCHARD_REGISTER_TYPE(ParticleFollow, "ParticleFollow")
