#pragma once
// Shoot_: the first-person water gun. While the beam is on it draws the water from the nozzle to
// what it hits and, when that is a washable part of the patient, paints the part clean around the
// hit point and drives the wash progress of that part alone.

#include <optional>
#include <vector>

#include "core/scene_singleton.h"
#include "platform/anim/anim.h"
#include "platform/paint/paint.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/transform.h"
#include "platform/ui/image.h"
#include "platform/view/camera.h"

namespace engine {
template <class T>
class Reflector;
}

class Shoot_ : public SceneSingleton<Shoot_> {
 public:
  static constexpr const char* kFireFlag = "fire";

  engine::Ref<engine::Camera> MainCamera;
  engine::Ref<engine::ui::Image> CrossHair;
  engine::Ref<engine::Animator> Player;
  engine::Ref<engine::HitThroughPainter> Eraser;
  engine::Ref<engine::SphereBrush> sphere;
  engine::Ref<engine::Transform> HitPoint;
  /// Length of the washing ray.
  float distance = 10.f;
  engine::LayerMask layers;
  bool GunState = false;
  float Radius = 0.1f;
  float Interval = 0.05f;
  engine::Ref<engine::GameObject> beamLineTemplate;
  engine::Ref<engine::GameObject> beamStartTemplate;
  engine::Ref<engine::GameObject> beamEndTemplate;
  engine::Ref<engine::LineRenderer> line;
  float beamEndOffset = 1.f;
  float textureScrollSpeed = 8.f;
  float textureLengthScale = 3.f;
  engine::Ref<engine::Transform> StartPosition;
  std::vector<engine::Ref<engine::Transform>> StartPos;
  bool isWashable = false;
  std::optional<engine::RaycastHit> hit;
  engine::Ref<engine::GameObject> currentPart;
  engine::Ref<engine::GameObject> previousPart;
  bool particleon = false;
  engine::Ref<engine::GameObject> beamStart;
  engine::Ref<engine::GameObject> beamEnd;
  engine::Ref<engine::GameObject> beam;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void Active(bool state);
  void ToggleGun();
  void DestroyParticles();
  void Assign();
  void RaycastShot();
  void ShootBeamInDir(const engine::Vec3& start, const engine::Vec3& dir);

  static void Reflect(engine::Reflector<Shoot_>& r);

 private:
  void CreateBeam();
  void DestroyBeam();
  void StopPainting();
  void WashPart(engine::GameObject& part);
};
