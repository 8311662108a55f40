/*
 * Runs the tool in the hand from pick-up to throw, and plays the player's reactions to the
 * patient. EnableTool selects an entry of toolsData, shows its model and stops picking; pressing
 * the throw button charges holdTime, and releasing it starts DropItem, which throws a spawned copy
 * and lets picking resume. These steps share currentTool, an index that is -1 for an empty hand.
 * Fruit_Tap, Punch and Tease stand apart from this path: they act only while Towards_player is
 * set, turning the hands to the face and cross-fading both animators.
 */
#include "interaction/tools_manager.h"

#include <algorithm>
#include <cmath>

#include "checkpoint/physics_pickup.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "core/audio_player.h"
#include "core/sound_player.h"
#include "interaction/attachables.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager_audio.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/view/camera.h"
#include "tutorial/tutorial_manager.h"
#include "weapons/gun_inventory.h"

using engine::GameObject;
using engine::Log;
using engine::Ref;

namespace {

// Normalised cross-fade length of the reactions.
constexpr float kReactionFade = 0.2f;
// The hands' turn toward the face and back, and how long each reaction's clip reaches out.
constexpr float kHandsTurnSeconds = 0.12f;
// Counted from the start of the turn: of the 0.8 s, the first 0.12 s go to turning toward the
// face.
constexpr float kTapSeconds = 0.8f;
constexpr float kPunchSeconds = 0.7f;
constexpr float kTeaseSeconds = 1.2f;
// Looked up under the patient; without it the hands turn to the patient's own position.
constexpr const char* kFacePart = "Face";
// Where each reaction's clip brings the hands at its height, in the hands' space (the punch as
// reached through its cross-fade; the tease between both hands).
constexpr engine::Vec3 kTapReach{0.1f, -0.1f, 1.f};
// Just the direction counts, since TurnHandsToFace normalises it.
constexpr engine::Vec3 kPunchReach{0.1f, -0.12f, 1.02f};
constexpr engine::Vec3 kTeaseReach{0.f, -0.12f, 0.95f};

/// The turn (yaw, then pitch) that brings direction `from` onto direction `to`.
engine::Quat Turning(const engine::Vec3& from, const engine::Vec3& to) {
  // Zero along +z and growing toward +x: (1, 0, 1) gives 45 degrees.
  const auto yaw = [](const engine::Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); };
  const auto pitch = [](const engine::Vec3& d) {
    // The minus sign makes looking up negative: (0, 1, 1) gives -45 degrees.
    return glm::degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
  };
  // For kTapReach, yaw and pitch are both about 5.7 degrees, so a face straight ahead gives a turn
  // of about (-5.7, -5.7, 0).
  return engine::math::Euler({pitch(to) - pitch(from), yaw(to) - yaw(from), 0.f});
}

// An empty reference is skipped, so callers can pass optional objects unchecked.
void Show(const Ref<GameObject>& go, bool on) {
  if (GameObject* g = go.Get()) g->SetActive(on);
}

// A control is a component, so its whole object is switched.
template <class C>
void ShowControl(const Ref<C>& control, bool on) {
  if (C* c = control.Get()) c->gameObject()->SetActive(on);
}

// Drops pitch and roll, so the player stays upright while taking over a gun's heading. The angle
// stays in radians, which this constructor expects, whereas Euler above is given degrees.
engine::Quat YawOnly(const engine::Quat& q) {
  const engine::Vec3 f = q * engine::math::kForward;
  const float yaw = std::atan2(f.x, f.z);
  return engine::Quat(engine::Vec3(0.f, yaw, 0.f));
}

// Null when the scene has no HUD; callers check for that.
FP::UIManager* Hud() { return engine::FindObjectOfType<FP::UIManager>(); }

}  // namespace

void ToolsManager::Start() {
  if (FP::UIManager* hud = Hud()) {
    if (engine::ui::Button* btn = hud->throughTool_btn.Get()) {
      GameObject* go = btn->gameObject();
      auto* trigger = go->GetComponent<engine::ui::EventTrigger>();
      if (!trigger) trigger = go->AddComponent<engine::ui::EventTrigger>();
      // The handlers hold a reference and test it, so a press after this manager is gone does
      // nothing.
      Ref<ToolsManager> self(this);
      AddEventTrigger(*trigger, engine::ui::EventTriggerType::PointerDown,
                      [self](engine::PointerEventData& d) {
                        if (self) self->OnPointerDown(d);
                      });
      AddEventTrigger(*trigger, engine::ui::EventTriggerType::PointerUp,
                      [self](engine::PointerEventData& d) {
                        if (self) self->OnPointerUp(d);
                      });
    }
  }
  for (auto& data : toolsData) Show(data.toolInHand, false);
  gameManager = FP::GameManager::Instance();
  if (engine::Transform* rig = gameManager->player.Get()) {
    playerAnimator = rig->gameObject()->GetComponentInChildren<engine::Animator>(true);
  }
}

void ToolsManager::FixedUpdate() {
  // The charge stops at the release, and holdTime then keeps its value through the wait in
  // DropItem until Throw reads it. The last step may overshoot maxHoldTime; Throw clamps it.
  if (isHolding && !released_ && holdTime < maxHoldTime) holdTime += engine::Time::fixedDeltaTime;
}

// While a gun is being thrown, the player turns with the gun's heading.
void ToolsManager::Update() {
  ToolsData* tool = CurrentTool();
  if (!tool || !isHolding || !IsGun(tool->tool)) return;
  GameObject* gun = tool->toolInHand.Get();
  FP::GameManager* gm = gameManager.Get();
  engine::Transform* rig = gm ? gm->player.Get() : nullptr;
  if (gun && rig) rig->SetRotation(YawOnly(gun->transform()->rotation()));
}

// The first entry of a type wins. The pointer leads into toolsData, so it must not be kept across
// a change of that list.
ToolsData* ToolsManager::GetToolData(ToolsTitles toolType) {
  auto it = std::find_if(toolsData.begin(), toolsData.end(),
                         [toolType](const ToolsData& d) { return d.tool == toolType; });
  return it == toolsData.end() ? nullptr : &*it;
}

// Null stands for an empty hand.
ToolsData* ToolsManager::CurrentTool() {
  if (currentTool < 0 || currentTool >= static_cast<int>(toolsData.size())) return nullptr;
  return &toolsData[static_cast<std::size_t>(currentTool)];
}

ToolsTitles ToolsManager::GetCurrentToolType() const {
  if (currentTool < 0 || currentTool >= static_cast<int>(toolsData.size())) {
    return ToolsTitles::None;
  }
  const GameObject* inHand = toolsData[static_cast<std::size_t>(currentTool)].toolInHand.Get();
  // Entries may share one model, and the first that does gives the type. If entries 2 and 5 share
  // it, a currentTool of 5 yields the type of entry 2, and DropItem then spawns the prefab of
  // entry 2.
  for (const auto& d : toolsData) {
    if (d.toolInHand.Get() == inHand) return d.tool;
  }
  return ToolsTitles::None;
}

void ToolsManager::SetPicking(bool status) {
  // Aim detection and the physics pick-up are switched together, so neither can take an object
  // while the other is off.
  DetectionSystem::Instance()->canDetect = status;
  if (auto* pickup = engine::FindObjectOfType<PhysicsPickup>()) pickup->can_Pick = status;
}

void ToolsManager::AddEventTrigger(engine::ui::EventTrigger& trigger,
                                   engine::ui::EventTriggerType eventType,
                                   std::function<void(engine::PointerEventData&)> action) {
  trigger.AddListener(eventType, std::move(action));
}

void ToolsManager::EnableTool(ToolsTitles toolType) {
  ToolsData* data = GetToolData(toolType);
  // The distance from the start of the list is the index: the third entry gives 2.
  currentTool = data ? static_cast<int>(data - toolsData.data()) : -1;
  isInAction = true;
  if (data) {
    Show(data->toolInHand, true);
    Show(data->detectionObject, true);
    // With detection still on, the next Detect could bring back the action button hidden below.
    SetPicking(false);
    if (FP::UIManager* hud = Hud()) {
      ShowControl(hud->throughTool_btn, true);
      ShowControl(hud->actionButton, false);
      ShowControl(hud->actionPickButton, false);
      // Detection stops with the tool in hand; its "pick up" label would stay up for good.
      Show(hud->interactible_infoHolder, false);
    }
    if (IsGun(toolType)) {
      FP::GameManager* gm = gameManager.Get();
      // A gun is shown without the player's model; OnPointerDown brings the player back for the
      // throw.
      if (gm && gm->player) gm->player->gameObject()->SetActive(false);
      if (GameObject* inHand = data->toolInHand.Get()) {
        if (auto* inventory = inHand->GetComponent<GunInventory>()) inventory->EnableWeapon();
      }
    }
  }
  if (engine::Animator* a = playerAnimator.Get()) a->SetBool("Hold", true);
}

void ToolsManager::OnPointerDown(engine::PointerEventData&) {
  ToolsData* tool = CurrentTool();
  if (!tool) return;
  isHolding = true;
  released_ = false;
  // Each press charges from zero.
  holdTime = 0.f;
  Show(tool->detectionObject, false);
  if (IsGun(tool->tool)) {
    // The gun's model gives way to the fake one, whose position and rotation SpawnDroppedGun later
    // uses for the copy.
    Show(fakeGunInHand, true);
    Show(tool->toolInHand, false);
    FP::GameManager* gm = gameManager.Get();
    if (gm && gm->player) {
      if (GameObject* gun = tool->toolInHand.Get()) {
        // Turned before it is shown, so the player appears already facing the way the gun does.
        gm->player->SetLocalRotation(YawOnly(gun->transform()->localRotation()));
      }
      gm->player->gameObject()->SetActive(true);
    }
    if (engine::Animator* a = playerAnimator.Get()) a->SetBool("Hold", true);
  }
  if (engine::Animator* a = playerAnimator.Get()) a->SetBool("Through", true);
}

void ToolsManager::OnPointerUp(engine::PointerEventData&) {
  // Ends the charge at once, although the throw itself follows only after the wait in DropItem.
  released_ = true;
  StartRoutine(DropItem());
}

// Works in two halves around a wait of 0.3 s: first the hands let go, then the copy is spawned and
// thrown and the HUD goes back to picking. currentTool has to stay valid until the second half has
// read it.
engine::Routine ToolsManager::DropItem() {
  if (!CurrentTool()) {
    co_await engine::NextFrame();
    co_return;
  }
  LetGoOfTool();
  co_await engine::Wait(0.3f);
  // The hand may have been emptied during the wait, for example by the routine of an earlier
  // release that finished first.
  if (!CurrentTool()) co_return;

  FP::UIManager* hud = Hud();
  ToolsData* data = GetToolData(GetCurrentToolType());
  if (data && data->prefebTool) {
    GameObject* copy = IsGun(data->tool) ? SpawnDroppedGun(*data) : SpawnDroppedTool(*data);
    copy->transform()->SetParent(nullptr);
    // Also ends the turning of the player in Update.
    isHolding = false;
    if (hud) Show(hud->_crossHair, true);
    Throw(*copy);
    SoundPlayer::PlayDropSound();
  }
  // Reads currentTool, so it has to run before the reset to -1.
  PutAwayToolInHand();
  currentTool = -1;
  SetPicking(true);
  if (hud) {
    ShowControl(hud->throughTool_btn, false);
    Show(hud->_crossHair, true);
    // A RaycastFromCamera on the tool may have left this button up, and it cannot hide it once its
    // tool is inactive.
    ShowControl(hud->subtask_action_Button, false);
  }
  Play_audio();
}

// The caller must have checked that a tool is in the hand; it is dereferenced here without a test.
void ToolsManager::LetGoOfTool() {
  if (CurrentTool()->tool == ToolsTitles::waterGun) {
    if (FP::GameManager* gm = gameManager.Get()) gm->Release_waterGun();
    Log::Info("DRop_Water_Gun");
  }
  isInAction = false;
  if (engine::Animator* a = playerAnimator.Get()) {
    a->SetBool("Hold", false);
    a->SetBool("Through", false);
  }
}

// The copy appears where the model in the hand is, or at the prefab's own place when the entry has
// no model.
GameObject* ToolsManager::SpawnDroppedTool(ToolsData& data) {
  GameObject* copy = nullptr;
  if (GameObject* inHand = data.toolInHand.Get()) {
    copy = engine::Instantiate(*data.prefebTool, inHand->transform()->position(),
                               inHand->transform()->rotation());
  } else {
    copy = engine::Instantiate(*data.prefebTool);
  }
  // Keeps the copy from falling until Throw hands it to physics.
  if (auto* body = copy->GetComponent<engine::Rigidbody>()) body->isKinematic = true;
  if (auto* tutorial = engine::FindObjectOfType<TutorialManager>()) {
    tutorial->AddToolToEmptySlot(copy);
  }
  Log::Info("Spawning");
  return copy;
}

// Takes its place from the fake gun, because the real model was hidden at the press. Without a
// fake gun the prefab's own place is used. Unlike other tools, a gun is not offered to the
// tutorial's slots.
GameObject* ToolsManager::SpawnDroppedGun(ToolsData& data) {
  GameObject* fake = fakeGunInHand.Get();
  if (!fake) return engine::Instantiate(*data.prefebTool);
  GameObject* copy = engine::Instantiate(*data.prefebTool, fake->transform()->position(),
                                         fake->transform()->rotation());
  fake->SetActive(false);
  return copy;
}

void ToolsManager::Throw(GameObject& copy) {
  auto* body = copy.GetComponent<engine::Rigidbody>();
  // A copy without a body stays where it was spawned.
  if (!body) return;
  body->isKinematic = false;
  body->useGravity = true;
  if (auto* collider = copy.GetComponent<engine::Collider>()) collider->SetEnabled(true);
  // Share of the full force: 1 s held with a maxHoldTime of 2 s gives 0.5, and anything past 2 s
  // gives 1. A maxHoldTime of 0 means full force and avoids a division by zero.
  const float charge = maxHoldTime > 0.f ? std::clamp(holdTime / maxHoldTime, 0.f, 1.f) : 1.f;
  engine::Camera* cam = engine::Camera::main();
  // The throw goes where the player looks; without a camera it follows the copy's own heading.
  const engine::Vec3 forward = cam ? cam->transform()->forward() : copy.transform()->forward();
  body->AddForce(forward * (forceMultiplier * charge), engine::ForceMode::Impulse);
}

void ToolsManager::PutAwayToolInHand() {
  ToolsData* tool = CurrentTool();
  if (!tool) return;
  Show(tool->toolInHand, false);
  FP::GameManager* gm = gameManager.Get();
  // The player was hidden when the gun was taken and must be visible again for an empty hand.
  if (IsGun(tool->tool) && gm && gm->player) gm->player->gameObject()->SetActive(true);
  if (tool->tool == ToolsTitles::Scanner) {
    // This is the game manager's animator reference, not the playerAnimator member used for the
    // hands.
    if (gm && gm->playerAnimator) gm->playerAnimator->SetEnabled(true);
    Log::Info("DRop_Scanner");
  }
}

// An animator on the patient itself is preferred to one on a child; null when there is no current
// patient.
engine::Animator* ToolsManager::PatientAnimator() const {
  FP::GameManager* gm = gameManager.Get();
  GameObject* fruit = gm ? gm->Current_Fruit.Get() : nullptr;
  if (!fruit) return nullptr;
  if (auto* a = fruit->GetComponent<engine::Animator>()) return a;
  return fruit->GetComponentInChildren<engine::Animator>();
}

// The hands tap while the patient smiles, and the hearts follow half a second later. Does nothing
// unless the player faces the patient.
void ToolsManager::Fruit_Tap() {
  FP::GameManager* gm = gameManager.Get();
  if (!gm || !gm->Towards_player) return;
  TurnHandsToFace(kTapSeconds, kTapReach);
  if (engine::Animator* a = playerAnimator.Get()) a->CrossFade("Fruit_Tap", kReactionFade);
  if (engine::Animator* p = PatientAnimator()) p->CrossFade("Smile", kReactionFade);
  StartRoutine(ShowHearts());
}

engine::Routine ToolsManager::ShowHearts() {
  FP::GameManager* gm = gameManager.Get();
  GameObject* fruit = gm ? gm->Current_Fruit.Get() : nullptr;
  // Held as a reference across the waits, since the patient may be gone by the time the hearts are
  // switched.
  Ref<Attachables> marks;
  if (fruit) {
    marks = fruit->GetComponent<Attachables>();
    if (!marks) marks = fruit->GetComponentInChildren<Attachables>(true);
  }
  co_await engine::Wait(0.5f);
  if (marks) marks->Heart(true);
  // The hearts show from 0.5 s to 2.5 s after the tap.
  co_await engine::Wait(2.f);
  if (marks) marks->Heart(false);
}

// Turns the hands so that the clip's reach points at the face, and schedules the way back after
// the given seconds. It works in the space of the hands' parent because a local rotation is
// tweened. Without hands, a parent or a patient it returns early, and the reaction plays unturned.
void ToolsManager::TurnHandsToFace(float seconds, engine::Vec3 reach) {
  engine::Animator* hands = playerAnimator.Get();
  FP::GameManager* gm = gameManager.Get();
  GameObject* fruit = gm ? gm->Current_Fruit.Get() : nullptr;
  engine::Transform* view = hands ? hands->transform()->parent() : nullptr;
  if (!fruit || !view) return;
  engine::Transform* face = fruit->transform()->Find(kFacePart);
  const engine::Vec3 at = (face ? face : fruit->transform())->position();
  // Transforming a direction ignores position, so the view's position is subtracted first.
  const engine::Vec3 local = view->InverseTransformDirection(at - view->position());
  // A face at the view's own position has no direction, and normalising it would divide by zero.
  if (glm::length(local) < 1e-4f) return;
  engine::Transform& t = *hands->transform();
  // A turn still running from an earlier reaction would pull against the new one.
  engine::tween::Kill(t);
  const engine::Quat toFace = Turning(glm::normalize(reach), glm::normalize(local));
  engine::tween::LocalRotate(t, toFace, kHandsTurnSeconds);
  // Drops the turn back scheduled by an earlier reaction. Otherwise, for a punch 0.5 s after a
  // tap, the tap's return at 0.8 s would end the punch's turn after 0.3 s instead of 0.7 s.
  CancelInvoke();
  const Ref<engine::Transform> turned(&t);
  Invoke(
      [turned] {
        if (engine::Transform* back = turned.Get()) {
          // The identity rotation, w first, is the hands' rest pose.
          engine::tween::LocalRotate(*back, engine::Quat(1.f, 0.f, 0.f, 0.f), kHandsTurnSeconds);
        }
      },
      seconds);
}

// Same course as Fruit_Tap with its own hold time and reach, but without hearts.
void ToolsManager::Punch() {
  FP::GameManager* gm = gameManager.Get();
  if (!gm || !gm->Towards_player) return;
  TurnHandsToFace(kPunchSeconds, kPunchReach);
  if (engine::Animator* a = playerAnimator.Get()) a->CrossFade("Punch", kReactionFade);
  if (engine::Animator* p = PatientAnimator()) p->CrossFade("Sad", kReactionFade);
}

// Same course again, with a sound added; the patient turns angry.
void ToolsManager::Tease() {
  FP::GameManager* gm = gameManager.Get();
  if (!gm || !gm->Towards_player) return;
  TurnHandsToFace(kTeaseSeconds, kTeaseReach);
  if (engine::Animator* a = playerAnimator.Get()) a->CrossFade("Tease", kReactionFade);
  if (engine::Animator* p = PatientAnimator()) p->CrossFade("Angry", kReactionFade);
  Play_audio(Tickling_audio);
}

void ToolsManager::Play_audio(std::shared_ptr<engine::AudioClip> audio) {
  AudioPlayer::PlayAudio(std::move(audio));
}

// Plays a random throw sound, or nothing when the list is empty; the overload above plays the clip
// it is given.
void ToolsManager::Play_audio() {
  if (Throw_clip.empty()) return;
  const int i = engine::Random::Range(0, static_cast<int>(Throw_clip.size()));
  AudioPlayer::PlayAudio(Throw_clip[static_cast<std::size_t>(i)]);
}

// The hold state and currentTool are left out, so scene content cannot preset them.
void ToolsManager::Reflect(engine::Reflector<ToolsManager>& r) {
  r.Field("toolsData", &ToolsManager::toolsData);
  r.Field("isInAction", &ToolsManager::isInAction);
  r.Field("forceMultiplier", &ToolsManager::forceMultiplier);
  r.Field("maxHoldTime", &ToolsManager::maxHoldTime);
  r.Field("Throw_clip", &ToolsManager::Throw_clip);
  r.Field("Tickling_audio", &ToolsManager::Tickling_audio);
  r.Field("fakeGunInHand", &ToolsManager::fakeGunInHand);
  r.Field("Audio_source", &ToolsManager::Audio_source);
  r.Method("Fruit_Tap", &ToolsManager::Fruit_Tap);
  r.Method("Punch", &ToolsManager::Punch);
  r.Method("Tease", &ToolsManager::Tease);
}

// Lets a caller get the audio source without naming ToolsManager.
engine::AudioSource* ToolsManagerAudioSource() {
  return ToolsManager::Instance()->Audio_source.Get();
}

ORCHARD_REGISTER_TYPE(ToolsManager, "ToolsManager")
