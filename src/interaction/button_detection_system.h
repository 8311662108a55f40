/*
 * Declares the per-frame aim test behind the tap reactions: sweep settings that scene content can
 * tune, next to the result of the latest sweep.
 */
#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"
#include "platform/view/camera.h"
#include "platform/view/ray.h"

namespace engine {
template <class T>
class Reflector;
}

/// Tells the game manager whether the player faces the patient, for the tap reactions.
class Button_Detection_System : public engine::Behaviour {
 public:
  float sphereRadius = 0.5f;
  float maxDistance = 100.f;
  engine::LayerMask layerMask;
  engine::Ref<engine::GameObject> prefebActionParticle;
  bool drawGizmos = true;
  // Off by default; while it is off, Update leaves Towards_player as it was.
  bool canDetect = false;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::GameObject> previousTarget;
  // Names an object only while hitDetected is true.
  engine::RaycastHit hit;
  engine::Ray ray;
  bool hitDetected = false;
  engine::Ref<engine::GameObject> target;

  void Start() override;
  void Update() override;

  static void Reflect(engine::Reflector<Button_Detection_System>& r);
};
