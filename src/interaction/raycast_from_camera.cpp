/*
 * Casts a thin ray from the screen centre every frame and ties the HUD's subtask button to the
 * Action component on this object. A hit shows the button, gives it this tool's sprite, binds
 * Action::Act and makes the object the current patient; a miss unbinds and hides it. The button is
 * shared through UIManager, so its sprite and listeners are those of whichever tool wrote them
 * last.
 */
#include "interaction/raycast_from_camera.h"

#include "clinic/action.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/aim_line.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

using namespace engine;

namespace {

// Can be null, so each caller checks the result.
ui::Button* SubtaskButton() { return FP::UIManager::Instance()->subtask_action_Button.Get(); }

}  // namespace

void RaycastFromCamera::Start() {
  mainCamera = Camera::main();
  if (!mainCamera) Log::Error("Main Camera not found!");
}

void RaycastFromCamera::Update() { CastRayFromCenter(); }

void RaycastFromCamera::CastRayFromCenter() {
  Camera* camera = mainCamera.Get();
  if (!camera) return;
  const Ray ray = AimLine(*camera);
  const auto hit = Physics::Raycast(ray.origin, ray.direction, rayDistance, detectionLayer);
  ui::Button* button = SubtaskButton();
  // A hit without a collider counts as a miss.
  GameObject* hitObject = hit && hit->collider ? hit->collider->gameObject() : nullptr;
  if (!hitObject) {
    Assign_Event(false);
    if (button) button->gameObject()->SetActive(false);
    return;
  }
  // DetectionSystem writes the same field from its own aim test, so the later write in a frame
  // decides.
  FP::GameManager::Instance()->Current_patient = Ref<GameObject>(hitObject);
  if (button) button->gameObject()->SetActive(true);
  Change_Btn_UI();
  Assign_Event(true);
  // Every frame while the ray rests on its part: debug level, so it does not bury the log.
  Log::Debug("Hit: {}", hitObject->name);
}

void RaycastFromCamera::Change_Btn_UI() {
  ui::Button* button = SubtaskButton();
  ui::Image* image = button ? button->GetComponent<ui::Image>() : nullptr;
  if (!image) {
    Log::Warning("Button or Sprite is missing!");
    return;
  }
  // Set again on each hit, which replaces a sprite that another tool left on the shared button.
  image->sprite = Action_sprite;
}

void RaycastFromCamera::Assign_Event(bool i) {
  // The action has to sit on the same object as this component; without one the button's listeners
  // are left alone.
  auto* action = GetComponent<FP::Action>();
  if (!action) return;
  ui::Button* button = SubtaskButton();
  if (!button) return;
  if (!i) {
    // Works on the whole run-time listener list, not just on this tool's entry.
    button->onClick.RemoveAllListeners();
    return;
  }
  // Content that wired the button itself keeps its own calls.
  if (button->onClick.PersistentCount() > 0) return;
  // Refreshed every frame: removing first keeps one binding, so one press acts once.
  button->onClick.RemoveListener(action, &FP::Action::Act);
  button->onClick.AddListener(action, &FP::Action::Act);
}

void RaycastFromCamera::Reflect(Reflector<RaycastFromCamera>& r) {
  r.Field("detectionLayer", &RaycastFromCamera::detectionLayer);
  r.Field("rayDistance", &RaycastFromCamera::rayDistance);
  r.Field("Action_sprite", &RaycastFromCamera::Action_sprite);
  r.Method("CastRayFromCenter", &RaycastFromCamera::CastRayFromCenter);
  r.Method("Change_Btn_UI", &RaycastFromCamera::Change_Btn_UI);
  r.Method("Assign_Event", &RaycastFromCamera::Assign_Event);
}

ORCHARD_REGISTER_TYPE(RaycastFromCamera, "RaycastFromCamera")
