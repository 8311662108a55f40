/*
 * Finds the object at the screen centre each frame and lets the HUD's action button run it. Detect
 * stores the aimed object, moves the exposed flag from the old object to the new one, and shows or
 * hides the button and the info label. A press reaches OnClickAction, which works on the stored
 * target instead of aiming again. ToolsManager turns canDetect off while a tool is in the hand.
 */
#include "interaction/detection_system.h"

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "core/audio_player.h"
#include "interaction/aim_line.h"
#include "interaction/interactible.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/ui/button.h"

using namespace engine;

namespace {

void SetObjectActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

// The flag has no effect until Interactible::LateUpdate copies it to the outline.
void SetExposed(GameObject* object, bool exposed) {
  if (!object) return;
  if (auto* interactible = object->GetComponent<Interactible>()) interactible->isExposed = exposed;
}

}  // namespace

void DetectionSystem::Start() {
  mainCamera = Camera::main();
  if (!mainCamera) Log::Error("Main camera not found.");
  FP::UIManager* ui = FP::UIManager::Instance();
  if (ui::Button* button = ui->actionButton.Get()) {
    // Listeners added earlier at run time are dropped, so one press does not run the handler
    // twice.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(this, &DetectionSystem::OnClickAction);
  }
}

void DetectionSystem::Update() {
  if (canDetect) Detect();
}

void DetectionSystem::Detect() {
  Camera* camera = mainCamera.Get();
  if (!camera) return;
  const auto found = PickAimTarget(*camera, sphereRadius, maxDistance, layerMask, ray);
  hitDetected = found.has_value();
  hit = found.value_or(RaycastHit{});

  FP::UIManager* ui = FP::UIManager::Instance();
  if (ui::Button* button = ui->actionButton.Get()) button->gameObject()->SetActive(hitDetected);
  SetObjectActive(ui->interactible_infoHolder.Get(), hitDetected);

  // target is left as it is on a miss; the button that reads it has just been hidden.
  if (!hitDetected) {
    if (previousTarget) {
      SetExposed(previousTarget.Get(), false);
      previousTarget = Ref<GameObject>();
    }
    return;
  }

  GameObject* aimed = hit.gameObject.Get();
  target = Ref<GameObject>(aimed);
  FP::GameManager::Instance()->Current_patient = Ref<GameObject>(aimed);
  // This must come before previousTarget is overwritten, or the old object would keep its outline.
  if (previousTarget && previousTarget.Get() != aimed) SetExposed(previousTarget.Get(), false);
  previousTarget = Ref<GameObject>(aimed);
  if (auto* methods = aimed->GetComponent<InteractibleMethods>()) {
    // The label was switched on above, so this call comes later to let an object with hideinfo
    // turn it off again.
    methods->ShowMessage();
    SetExposed(aimed, true);
  }
}

void DetectionSystem::OnClickAction() {
  GameObject* aimed = target.Get();
  if (!aimed) {
    Log::Error("OnClickAction Error: Target is NULL!");
    return;
  }
  // The target may have been switched off since it was aimed at.
  if (!aimed->activeInHierarchy()) {
    Log::Error("OnClickAction Error: Target '{}' is inactive in the scene!", aimed->name);
    return;
  }
  auto* interactible = aimed->GetComponent<Interactible>();
  if (!interactible) {
    Log::Error("{}OnClickAction Error: Target does NOT have an Interactible component!",
               aimed->name);
    return;
  }
  Log::Info("OnClickAction: Target has InteractibleMethods, executing...");
  // Pick-ups ask for their own destruction in here, so the lines after this call leave the aimed
  // object alone.
  interactible->Execute();
  SetObjectActive(FP::UIManager::Instance()->infoPanel.Get(), false);
  Play_audio();
}

void DetectionSystem::Play_audio() {
  if (Grab_audio.empty()) return;
  // Relies on Range leaving out its upper bound: with 3 clips the index is 0, 1 or 2.
  const int index = Random::Range(0, static_cast<int>(Grab_audio.size()));
  AudioPlayer::PlayAudio(Grab_audio[static_cast<std::size_t>(index)]);
}

// Hides just the button; the next Detect that finds an object shows it again.
void DetectionSystem::ResetDetection() {
  if (ui::Button* button = FP::UIManager::Instance()->actionButton.Get()) {
    button->gameObject()->SetActive(false);
  }
}

void DetectionSystem::Reflect(Reflector<DetectionSystem>& r) {
  r.Field("sphereRadius", &DetectionSystem::sphereRadius);
  r.Field("maxDistance", &DetectionSystem::maxDistance);
  r.Field("layerMask", &DetectionSystem::layerMask);
  r.Field("drawGizmos", &DetectionSystem::drawGizmos);
  r.Field("canDetect", &DetectionSystem::canDetect);
  r.Field("Grab_audio", &DetectionSystem::Grab_audio);
  r.Method("OnClickAction", &DetectionSystem::OnClickAction);
  r.Method("Play_audio", &DetectionSystem::Play_audio);
  r.Method("ResetDetection", &DetectionSystem::ResetDetection);
}

ORCHARD_REGISTER_TYPE(DetectionSystem, "DetectionSystem")
