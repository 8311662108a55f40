// The bot's hand procedures and scanner: it pulls every caterpillar off the patient and delivers
// every baby with empty hands, punches every third patient to see it cry, and holds the scanner
// over the patient until the X-ray view shows.

#include <string_view>

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "main/autoplay.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "procedures/catepillar_action.h"
#include "procedures/pregnent_action.h"
#include "procedures/tear_spawner.h"
#include "procedures/x_ray_layer_reveal.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::GameObject;
using engine::Log;
using engine::Ref;

// The aiming finds interactive parts on this layer; a finished part leaves it.
constexpr int kInteractiveLayer = 8;
// Longest a hand procedure may take once the glide has arrived (the delivery runs about 6.3 s).
constexpr float kProcedureLimit = 20.f;
constexpr int kPunchEvery = 3;
// The hit frame of the punch comes well within this.
constexpr float kTearLimit = 1.5f;
// A person watches the tear slide and the X-ray view for about this long.
constexpr float kWatchTear = 3.f;
constexpr float kWatchXRay = 1.5f;
constexpr float kXRayLimit = 1.5f;

/// The interactive parts of `kind` still waiting on the patient.
template <class Part>
std::vector<Ref<GameObject>> Waiting(GameObject& patient) {
  std::vector<Ref<GameObject>> out;
  for (Part* part : patient.GetComponentsInChildren<Part>()) {
    GameObject* go = part->gameObject();
    if (go->activeInHierarchy() && go->layer == kInteractiveLayer) out.emplace_back(go);
  }
  return out;
}

int TearsOn(const TearSpawner& spawner) {
  const engine::Transform* eye = spawner.startPosition.Get();
  return eye ? static_cast<int>(eye->childCount()) : 0;
}

}  // namespace

engine::Routine Autoplay::RunHandProcedure(Ref<GameObject> part, const char* what) {
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  co_await AimToExecute(part);
  if (!held_) {
    Log::Error("Autoplay: aiming at the {} shows no action button", what);
    co_return;
  }
  co_await Click(hud->actionButton);
  if (!clicked_) {
    Log::Error("Autoplay: the action button on the {} could not be pressed", what);
    held_ = false;
    co_return;
  }
  co_await WaitFor(
      [hud, part] { return hud && HudShown(hud) && (!part || part->layer != kInteractiveLayer); },
      kProcedureLimit);
  if (!held_) Log::Error("Autoplay: the {} procedure never gave the hands back", what);
}

engine::Routine Autoplay::RemoveInsects() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  if (!gm || !gm->Current_Fruit) co_return;
  for (const Ref<GameObject>& part : Waiting<Catepillar_Action>(*gm->Current_Fruit)) {
    co_await RunHandProcedure(part, "caterpillar");
    if (!held_) co_return;
    ++tally_.caterpillarsRemoved;
    Log::Info("Autoplay: pulled off a caterpillar");
  }
}

engine::Routine Autoplay::DeliverBaby() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  if (!gm || !gm->Current_Fruit) co_return;
  for (const Ref<GameObject>& part : Waiting<Pregnent_Action>(*gm->Current_Fruit)) {
    co_await RunHandProcedure(part, "baby");
    if (!held_) co_return;
    ++tally_.babiesDelivered;
    Log::Info("Autoplay: delivered a baby");
  }
}

engine::Routine Autoplay::PunchForTears() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  if (!gm || !gm->Current_Fruit || tally_.patientsCalled % kPunchEvery != 0) co_return;
  Ref<engine::ui::Button> punch(ButtonCalling("Punch"));
  Ref<TearSpawner> tears(gm->Current_Fruit->GetComponent<TearSpawner>());
  if (!punch || !tears) co_return;
  engine::Transform* face = gm->Current_Fruit->transform()->Find("Face");
  co_await AimAt(face ? face->position() : gm->Current_Fruit->transform()->position());
  co_await WaitFor([gm] { return gm && gm->Towards_player; }, 0.5f);
  if (!held_) co_return;
  const int before = TearsOn(*tears);
  co_await Click(punch);
  if (!clicked_) co_return;
  ++tally_.punches;
  co_await WaitFor([tears, before] { return !tears || TearsOn(*tears) > before; }, kTearLimit);
  if (!held_ || !tears) {
    Log::Error("Autoplay: the punched patient shed no tear");
    co_return;
  }
  ++tally_.tearsSeen;
  co_await engine::Wait(kWatchTear);
}

engine::Routine Autoplay::UseScanner() {
  Ref<XRayLayerReveal> reveal(FindObjectOfType<XRayLayerReveal>());
  if (!reveal || !reveal->xray_Camera) {
    Log::Error("Autoplay: the scanner in hand has no X-ray view");
    co_return;
  }
  co_await WaitFor([reveal] { return !reveal || reveal->xray_Camera->activeSelf(); }, kXRayLimit);
  if (!held_ || !reveal) {
    Log::Error("Autoplay: the scanner held over the patient shows no X-ray view");
    co_return;
  }
  ++tally_.xrayScans;
  co_await engine::Wait(kWatchXRay);
}

}  // namespace orchard
