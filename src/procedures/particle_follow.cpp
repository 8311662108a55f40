/*
 * Aims a beam from the camera's view but draws it from this object. While the touch is held,
 * Update casts a ray along the camera's forward axis and passes the way from here to the hit point
 * to ShootBeamInDir. That method sets up a BeamLine for the one call, filled from the tuning
 * fields. The aiming ray and the beam use the same layer mask.
 */
#include "procedures/particle_follow.h"

#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"
#include "procedures/beam_line.h"

using namespace engine;

namespace {

constexpr int kIgnoreRaycastLayer = 2;

LayerMask DefaultRaycastLayers() {
  // Clears one bit of the full mask: 1 << 2 is 4, so layer 2 is left out and objects on it do not
  // stop the ray.
  return LayerMask(LayerMask::Everything().value & ~(1u << kIgnoreRaycastLayer));
}

}  // namespace

void ParticleFollow::Update() {
  GameObject* beamObject = beam.Get();
  // Runs before the input is read, so ShootBeamInDir sees this frame's line, or an empty one when
  // the beam object or its LineRenderer is missing.
  line = beamObject ? beamObject->GetComponent<LineRenderer>() : nullptr;
  if (Input::PrimaryTouchHeld()) {
    if (GameObject* particle = Particle.Get()) particle->SetActive(true);
    if (Camera* camera = MainCamera.Get()) {
      const Transform* eye = camera->transform();
      const auto hit = Physics::Raycast(eye->position(), eye->forward(), Physics::kInfinity,
                                        DefaultRaycastLayers());
      if (hit) {
        const Vec3 own = transform()->position();
        // The direction keeps its full length: from (0, 1, 0) to a hit at (0, 1, 5) it is (0, 0,
        // 5).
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
  GameObject* head = beamStart.Get();
  GameObject* tail = beamEnd.Get();
  // Either end marker may be missing; its transform is then passed as null.
  BeamLine shared(beamLine, head ? head->transform() : nullptr, tail ? tail->transform() : nullptr);
  shared.beamEndOffset = beamEndOffset;
  shared.textureScrollSpeed = textureScrollSpeed;
  shared.textureLengthScale = textureLengthScale;
  shared.layers = DefaultRaycastLayers();
  shared.ShootBeamInDir(start, dir, Time::deltaTime);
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
