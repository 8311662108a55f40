/*
 * Sweeps a sphere along the aim line each frame while detection is on and turns the result into
 * the game manager's Towards_player flag, which the tap, punch and tease reactions of ToolsManager
 * check before they play. Start looks the camera up once, and without it Update does nothing.
 */
#include "interaction/button_detection_system.h"

#include "clinic/game_manager.h"
#include "interaction/aim_line.h"
#include "interaction/t_owards_player.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"

using namespace engine;

void Button_Detection_System::Start() {
  mainCamera = Camera::main();
  if (!mainCamera) Log::Error("Main camera not found.");
}

void Button_Detection_System::Update() {
  if (!canDetect) return;
  Camera* camera = mainCamera.Get();
  if (!camera) return;
  const auto found = SweepAimLine(*camera, sphereRadius, maxDistance, layerMask, ray);
  hitDetected = found.has_value();
  // On a miss the old hit is replaced by an empty one, so no stale object stays in it.
  hit = found.value_or(RaycastHit{});
  // Only a manager of the scene: a stand-in created here would hold nothing.
  auto* gm = FindObjectOfType<FP::GameManager>();
  if (!gm) return;
  // The flag is cleared when the sweep meets no object in layerMask.
  if (!hitDetected) {
    gm->Towards_player = false;
    return;
  }
  // Sticky: other parts of the patient keep the flag as it was.
  if (hit.gameObject->GetComponent<TOwards_player>()) gm->Towards_player = true;
}

void Button_Detection_System::Reflect(Reflector<Button_Detection_System>& r) {
  r.Field("sphereRadius", &Button_Detection_System::sphereRadius);
  r.Field("maxDistance", &Button_Detection_System::maxDistance);
  r.Field("layerMask", &Button_Detection_System::layerMask);
  r.Field("drawGizmos", &Button_Detection_System::drawGizmos);
  r.Field("canDetect", &Button_Detection_System::canDetect);
}

ORCHARD_REGISTER_TYPE(Button_Detection_System, "Button_Detection_System")
