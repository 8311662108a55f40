// The bot's washing: takes the water gun, sweeps the beam over the front of each washable part
// row by row until the patient's Washing row ticks, then tosses the gun back onto the desk.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "clinic/washed_status.h"
#include "interaction/tools_manager.h"
#include "interaction/water_gun.h"
#include "main/autoplay.h"
#include "platform/paint/paint.h"
#include "platform/render/mesh_filter.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/view/camera.h"
#include "procedures/paint_data.h"
#include "procedures/paintable_data.h"
#include "procedures/shoot_.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Vec3;

constexpr int kWaterGunKind = 4;
// The sweep over a part's front: azimuths and elevations (degrees, 0 = the face), far enough
// apart that neighbouring strokes of the brush overlap.
constexpr float kSweepAzimuth = 62.f;
constexpr float kSweepElevation = 58.f;
constexpr int kSweepColumns = 7;
constexpr int kSweepRows = 9;
constexpr float kGiveUpSeconds = 60.f;

bool NeedsWashing(const GameObject* patient) {
  if (!patient) return false;
  const auto* roles = patient->GetComponent<Assign_roles>();
  if (!roles || std::find(roles->selectedEnums.begin(), roles->selectedEnums.end(),
                          Assign_roles::CustomEnum::Washing) == roles->selectedEnums.end()) {
    return false;
  }
  const auto* status = patient->GetComponent<Washed_status>();
  return !status || !status->Washed;
}

bool Washed(const Ref<GameObject>& patient) {
  const auto* status = patient ? patient->GetComponent<Washed_status>() : nullptr;
  return !patient || (status && status->Washed);
}

/// The point of `part`'s mesh box seen from the front (local +Z) at the angles: the ray through
/// it meets the surface near there, whatever the part's shape.
Vec3 FrontPoint(const engine::Transform& part, float azimuth, float elevation) {
  Vec3 centre(0.f), half(0.5f);
  if (const auto* filter = part.gameObject()->GetComponent<engine::MeshFilter>();
      filter && filter->mesh) {
    centre = (filter->mesh->boundsMin + filter->mesh->boundsMax) * 0.5f;
    half = (filter->mesh->boundsMax - filter->mesh->boundsMin) * 0.5f;
  }
  const float a = glm::radians(azimuth), e = glm::radians(elevation);
  const Vec3 local{std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
  return part.TransformPoint(centre + local * half);
}

}  // namespace

engine::Routine Autoplay::Wash() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<ToolsManager> tools(FindObjectOfType<ToolsManager>());
  engine::Camera* camera = engine::Camera::main();
  if (!gm || !hud || !tools || !camera || !NeedsWashing(gm->Current_Fruit.Get())) co_return;
  Ref<GameObject> patient = gm->Current_Fruit;

  // Take the water gun from the desk.
  Ref<GameObject> pickup;
  float nearest = std::numeric_limits<float>::max();
  for (Water_Gun* gun : engine::FindObjectsOfType<Water_Gun>()) {
    const float d = glm::distance(gun->transform()->position(), camera->transform()->position());
    if (d < nearest) pickup = Ref<GameObject>(gun->gameObject()), nearest = d;
  }
  if (!pickup) {
    Log::Error("Autoplay: {} needs washing and there is no water gun", patient->name);
    co_return;
  }
  auto& home = home_[static_cast<std::size_t>(kWaterGunKind)];
  if (!home) home = pickup->transform()->position();
  const Vec3 tossAt = *home + Vec3(0.f, kTossLift, 0.f);
  co_await AimToExecute(pickup);
  if (held_) co_await Click(hud->actionButton);
  co_await WaitFor([tools] { return tools && tools->CurrentTool(); }, 1.f);
  if (!held_) {
    Log::Error("Autoplay: the water gun did not come into the hand");
    co_return;
  }
  ++tally_.instrumentsTaken;
  Log::Info("Autoplay: took the water gun to wash {}", patient->name);

  // Sweep the beam over the front of every washable part, row by row, until the row ticks.
  const double giveUp = engine::Time::time + kGiveUpSeconds;
  Ref<Shoot_> gun(FindObjectOfType<Shoot_>());
  Ref<engine::ui::Button> fire(ButtonCalling("ToggleGun"));
  std::vector<Ref<engine::Transform>> parts;
  for (PaintData* part : patient->GetComponentsInChildren<PaintData>()) {
    parts.emplace_back(part->transform());
  }
  bool leftToRight = true;
  while (gun && !Washed(patient) && engine::Time::time < giveUp) {
    for (const Ref<engine::Transform>& part : parts) {
      for (int row = 0; row < kSweepRows && part && !Washed(patient); ++row) {
        const float elevation = kSweepElevation * (1.f - 2.f * row / (kSweepRows - 1.f));
        for (int c = 0; c < kSweepColumns && part && gun && !Washed(patient); ++c) {
          const int column = leftToRight ? c : kSweepColumns - 1 - c;
          const float azimuth = kSweepAzimuth * (2.f * column / (kSweepColumns - 1.f) - 1.f);
          if (!gun->GunState && fire) co_await Click(fire);
          // Aim the nozzle, not the eye: the camera looks along the nozzle-to-point line.
          const Vec3 target = FrontPoint(*part, azimuth, elevation);
          engine::Transform* nozzle = gun->StartPosition.Get();
          engine::Camera* eye = engine::Camera::main();
          if (!nozzle || !eye) break;
          co_await AimAt(eye->transform()->position() + (target - nozzle->position()));
        }
        leftToRight = !leftToRight;
      }
    }
    if (parts.empty()) break;
  }
  if (!Washed(patient)) {
    Log::Error("Autoplay: washing {} did not finish", patient ? patient->name : "the patient");
  } else {
    // The row ticks a moment after the patient is washed.
    co_await engine::Wait(1.2f);
  }

  // Toss the gun back towards where it lay.
  co_await AimAt(tossAt);
  if (!hud || !Shown(hud->throughTool_btn)) {
    Log::Error("Autoplay: no throw button while holding the water gun");
    co_return;
  }
  co_await HoldThrow();
  if (held_) ++tally_.instrumentsThrown;
  co_await engine::Wait(0.5f);
}

}  // namespace orchard
