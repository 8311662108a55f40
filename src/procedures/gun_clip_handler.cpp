/*
 * Casts a ray from StartPos each frame and lets Hit decide the gun's tilt, its firing state, the
 * toggle button and the warning text. A hit forces GunState off; a clear ray only shows the button
 * again, so the water doesn't restart from here.
 */
#include "procedures/gun_clip_handler.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "procedures/shoot_.h"

using namespace engine;

void GunClipHandler::Update() {
  // Without a start transform, Hit keeps its last value.
  if (Transform* ray = StartPos.Get()) {
    Hit = Physics::Raycast(ray->position(), ray->forward(), Distance, Mask).has_value();
  }
  const float tilt = Hit ? kTiltDegrees : 0.f;
  if (Transform* gun = Gun.Get()) {
    const Quat target = math::Euler(Vec3(-tilt, 0.f, 0.f));
    // The clamp keeps a slow frame from turning past the target: at MoveSpeed 20, a frame of 0.1 s
    // gives 2, which becomes 1, a full step.
    const float t = std::clamp(Time::deltaTime * MoveSpeed, 0.f, 1.f);
    gun->SetLocalRotation(glm::slerp(gun->localRotation(), target, t));
  }
  GameObject* toggle = GunToggleButton.Get();
  GameObject* text = gunText ? gunText->gameObject() : nullptr;
  if (Hit) {
    if (Shoot_* shoot = GunStat.Get()) shoot->GunState = false;
    if (toggle) toggle->SetActive(false);
    if (text) {
      text->SetActive(true);
      gunText->text = kTooClose;
    }
  } else {
    if (toggle) toggle->SetActive(true);
    if (text) text->SetActive(false);
  }
}

void GunClipHandler::Reflect(Reflector<GunClipHandler>& r) {
  r.Field("StartPos", &GunClipHandler::StartPos);
  r.Field("Gun", &GunClipHandler::Gun);
  r.Field("MoveSpeed", &GunClipHandler::MoveSpeed);
  r.Field("Distance", &GunClipHandler::Distance);
  r.Field("Mask", &GunClipHandler::Mask);
  r.Field("GunStat", &GunClipHandler::GunStat);
  r.Field("Hit", &GunClipHandler::Hit);
  r.Field("GunToggleButton", &GunClipHandler::GunToggleButton);
  r.Field("gunText", &GunClipHandler::gunText);
}

ORCHARD_REGISTER_TYPE(GunClipHandler, "GunClipHandler")
