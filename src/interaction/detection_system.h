/*
 * Declares the scene's aim detector, with settings filled in by scene content and the result of
 * the latest aim test.
 */
#pragma once

#include <memory>
#include <vector>

#include "core/scene_singleton.h"
#include "platform/audio/audio_clip.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"
#include "platform/view/camera.h"
#include "platform/view/ray.h"

namespace engine {
template <class T>
class Reflector;
}

/// Finds what the player aims at and runs it from the HUD's action button.
class DetectionSystem : public SceneSingleton<DetectionSystem> {
 public:
  float sphereRadius = 0.5f;
  float maxDistance = 100.f;
  engine::LayerMask layerMask;
  engine::Ref<engine::GameObject> prefebActionParticle;
  bool drawGizmos = true;
  // ToolsManager clears this when a tool is taken and sets it after the drop.
  bool canDetect = true;
  std::vector<std::shared_ptr<engine::AudioClip>> Grab_audio;
  engine::Ref<engine::Camera> mainCamera;
  // The object exposed last, so that its outline can be taken away; empty after a miss.
  engine::Ref<engine::GameObject> previousTarget;
  engine::RaycastHit hit;
  engine::Ray ray;
  bool hitDetected = false;
  // What the action button executes; set by each hit.
  engine::Ref<engine::GameObject> target;

  void Start() override;
  void Update() override;
  void OnClickAction();
  void Play_audio();
  void ResetDetection();

  static void Reflect(engine::Reflector<DetectionSystem>& r);

 private:
  void Detect();
};
