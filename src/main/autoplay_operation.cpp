// The bot's operation: it opens the marked belly with the scalpel, plucks every worm with the
// tweezers and staples every open wound, each by taking the instrument from the desk, aiming at
// the part and pressing the subtask button the instrument's ray offers, as a person would.

#include <algorithm>
#include <limits>
#include <vector>

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/attachables.h"
#include "interaction/detection_system.h"
#include "interaction/scalpel.h"
#include "interaction/stiching_gun.h"
#include "interaction/tools_manager.h"
#include "interaction/tweezer.h"
#include "main/autoplay.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/view/camera.h"
#include "procedures/belly_worms.h"
#include "procedures/stich_points.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Vec3;

// The bot's turn order of instruments (Autoplay::kInstrumentKinds).
constexpr int kTweezers = 0;
constexpr int kScalpel = 1;
constexpr int kStapler = 2;
constexpr const char* kKindNames[] = {"tweezers", "scalpel", "stapler"};

// A procedure's hand moves take at most this long (a stitching of many points).
constexpr float kProcedureLimit = 20.f;
// After the hand is back: the view blends back from a close-up, and a person looks.
constexpr float kAfterProcedure = 1.2f;
// Aim points around an instrument, tried in turn when its centre shows something else.
constexpr Vec3 kAimNudges[] = {{0.f, 0.04f, 0.f},  {-0.05f, 0.f, 0.f}, {0.05f, 0.f, 0.f},
                               {0.f, 0.f, 0.06f},  {0.f, 0.f, -0.05f}, {-0.05f, 0.f, 0.06f},
                               {0.05f, 0.f, 0.06f}};
// More worms than any patient carries: the loop cannot spin for ever on a stuck one.
constexpr int kMostWorms = 12;

bool Aimable(const GameObject* part) {
  if (!part || !part->activeInHierarchy()) return false;
  for (auto* collider : part->GetComponents<engine::Collider>()) {
    if (collider->enabled()) return true;
  }
  return false;
}

/// The worms still in the patient that the tweezers can reach.
std::vector<Ref<GameObject>> WormsLeft(GameObject& fruit) {
  std::vector<Ref<GameObject>> left;
  if (auto* worms = fruit.GetComponent<Belly_Worms>()) {
    for (const auto& worm : worms->wormSegments) {
      if (Aimable(worm.Get())) left.push_back(worm);
    }
  }
  return left;
}

/// The open wounds: stitching colliders that show.
std::vector<Ref<GameObject>> WoundsOpen(GameObject& fruit) {
  std::vector<Ref<GameObject>> open;
  for (auto* points : fruit.GetComponentsInChildren<Stich_points>()) {
    if (Aimable(points->gameObject())) open.emplace_back(points->gameObject());
  }
  return open;
}

}  // namespace

engine::Routine Autoplay::Operate() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  if (!gm || !gm->Current_Fruit) co_return;
  Ref<GameObject> fruit = gm->Current_Fruit;

  // The incision: the marked belly opens for the worms.
  auto* marks = fruit->GetComponent<Attachables>();
  Ref<GameObject> decal = marks ? marks->Cut_Decal : Ref<GameObject>();
  if (Aimable(decal.Get())) {
    co_await TakeInstrument(kScalpel);
    if (held_) co_await UseOn(decal);
  }

  if (fruit && !WormsLeft(*fruit).empty()) {
    co_await TakeInstrument(kTweezers);
    for (int pluck = 0; held_ && fruit && pluck < kMostWorms; ++pluck) {
      const auto left = WormsLeft(*fruit);
      if (left.empty()) break;
      co_await UseOn(left.front());
    }
  }

  if (fruit && !WoundsOpen(*fruit).empty()) {
    co_await TakeInstrument(kStapler);
    for (int wound = 0; held_ && fruit && wound < kMostWorms; ++wound) {
      const auto open = WoundsOpen(*fruit);
      if (open.empty()) break;
      co_await UseOn(open.front());
    }
    // The thread fades and the stitch points go with the stapler's own timers: a person watches
    // them before putting the stapler down.
    co_await engine::Wait(4.f);
  }
  if (kindInHand_ >= 0) co_await TossBack();
  // The board ticks a row one second after its ailment is done.
  co_await engine::Wait(kAfterProcedure);
}

engine::Routine Autoplay::TakeInstrument(int kind) {
  held_ = false;
  if (kindInHand_ == kind) {
    held_ = true;
    co_return;
  }
  if (kindInHand_ >= 0) co_await TossBack();
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<ToolsManager> tools(FindObjectOfType<ToolsManager>());
  if (!hud || !tools) co_return;
  // A hand procedure still running has the HUD away: a person waits for the hands first.
  co_await WaitFor([hud] { return HudShown(hud); }, kProcedureLimit);
  engine::Camera* camera = engine::Camera::main();
  if (!hud || !camera) co_return;
  if (tools->CurrentTool()) {
    Log::Error("Autoplay: the hand is not empty before taking the {}", kKindNames[kind]);
    co_return;
  }
  Interactible* item = NearestInstrument(kind, camera->transform()->position());
  if (!item) {
    Log::Error("Autoplay: no {} on the desk for the operation", kKindNames[kind]);
    co_return;
  }
  Ref<GameObject> pickup(item->gameObject());
  auto& home = home_[static_cast<std::size_t>(kind)];
  if (!home) home = pickup->transform()->position();
  co_await AimToExecute(pickup);
  // Half hidden by another instrument: a person aims at the part that shows.
  Ref<DetectionSystem> detection(FindObjectOfType<DetectionSystem>());
  for (const Vec3& nudge : kAimNudges) {
    if (held_ || !pickup || !detection) break;
    co_await AimAt(pickup->transform()->position() + nudge);
    co_await WaitFor(
        [detection, hud, pickup] {
          return detection && hud && pickup && detection->target.Get() == pickup.Get() &&
                 Shown(hud->actionButton);
        },
        0.5f);
  }
  if (!held_) {
    Log::Error("Autoplay: aiming at the {} shows no action button", kKindNames[kind]);
    co_return;
  }
  co_await Click(hud->actionButton);
  co_await WaitFor([tools] { return tools && tools->CurrentTool(); }, 1.f);
  if (!held_) {
    Log::Error("Autoplay: pressing the action button did not put the {} in the hand",
               kKindNames[kind]);
    co_return;
  }
  kindInHand_ = kind;
  ++tally_.instrumentsTaken;
  Log::Info("Autoplay: took the {} for the operation", kKindNames[kind]);
}

engine::Routine Autoplay::UseOn(Ref<GameObject> part) {
  held_ = false;
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  if (!hud || !gm || !part) co_return;
  const std::string name = part->name;
  co_await AimAt(part->transform()->position());
  // The ray picks the nearest part along the aim: another worm in front is as good as this one.
  co_await WaitFor(
      [hud, gm] {
        return hud && gm && Shown(hud->subtask_action_Button) && Aimable(gm->Current_patient.Get());
      },
      1.f);
  if (!held_) {
    Log::Error("Autoplay: aiming the {} at {} shows no subtask button",
               kKindNames[std::max(kindInHand_, 0)], name);
    co_return;
  }
  co_await Click(hud->subtask_action_Button);
  co_await WaitFor([hud] { return !HudShown(hud); }, 0.5f);
  if (!held_) {
    Log::Error("Autoplay: pressing the subtask button on {} started nothing", name);
    co_return;
  }
  co_await WaitFor([hud] { return HudShown(hud); }, kProcedureLimit);
  if (!held_) {
    Log::Error("Autoplay: the hand never came back from {}", name);
    co_return;
  }
  co_await engine::Wait(kAfterProcedure);
}

engine::Routine Autoplay::TossBack() {
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<ToolsManager> tools(FindObjectOfType<ToolsManager>());
  const int kind = kindInHand_;
  kindInHand_ = -1;
  if (!hud || !tools || !tools->CurrentTool() || kind < 0) co_return;
  const auto& home = home_[static_cast<std::size_t>(kind)];
  co_await AimAt((home ? *home : Vec3(-0.45f, 0.85f, -0.5f)) + Vec3(0.f, kTossLift, 0.f));
  if (!Shown(hud->throughTool_btn)) {
    Log::Error("Autoplay: no throw button while holding the {}", kKindNames[kind]);
    co_return;
  }
  co_await HoldThrow();
  if (!held_) {
    Log::Error("Autoplay: releasing the throw button kept the {} in the hand", kKindNames[kind]);
    co_return;
  }
  ++tally_.instrumentsThrown;
  co_await engine::Wait(0.5f);
}

}  // namespace orchard
