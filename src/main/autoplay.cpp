// The autoplay bot's core: finding what it acts on, watching the scenes and the patient board
// for its summary, person-like pointer moves and clicks, and each round's calling, reacting,
// treating and sending away. Sections: finding things | life and watching | moving and
// clicking | the round. The menu, tutorial, operation, washing and hand procedures are in
// autoplay_*.cpp.

#include "main/autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "ads/adds_calling.h"
#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/screen_ui.h"
#include "clinic/ui_manager.h"
#include "interaction/detection_system.h"
#include "interaction/scalpel.h"
#include "interaction/stiching_gun.h"
#include "interaction/tools_manager.h"
#include "interaction/tweezer.h"
#include "interaction/water_gun.h"
#include "interaction/worm_scanner.h"
#include "platform/camera/camera_brain.h"
#include "platform/input/first_person_controller.h"
#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/key_binding.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"
#include "shell/settings_keys.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;

// A person's flick: at most this many pixels of drag per frame.
constexpr float kDragPerFrame = 40.f;
// The drag goes back to where it began before the pointer wanders this far.
constexpr float kDragReach = 360.f;
constexpr int kAimFrames = 240;
/// The longest a close-up takes to hand the view back (its 2 s blend, and some).
constexpr double kCloseUpSettleSeconds = 4.0;

float WrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Finding things
// ---------------------------------------------------------------------------------------------

bool Autoplay::Shown(const Ref<engine::ui::Button>& button) {
  return button && button->gameObject()->activeInHierarchy();
}

// The reaction buttons name their manager's calls.
Interactible* Autoplay::NearestInstrument(int kind, const Vec3& from) {
  std::vector<Interactible*> found;
  auto collect = [&found](auto list) {
    for (auto* item : list) found.push_back(item);
  };
  switch (kind) {
    case 0:
      collect(engine::FindObjectsOfType<Tweezer>());
      break;
    case 1:
      collect(engine::FindObjectsOfType<Scalpel>());
      break;
    case 2:
      collect(engine::FindObjectsOfType<Stiching_Gun>());
      break;
    case 3:
      collect(engine::FindObjectsOfType<worm_Scanner>());
      break;
    default:
      collect(engine::FindObjectsOfType<Water_Gun>());
      break;
  }
  Interactible* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (Interactible* item : found) {
    if (!item->gameObject()->activeInHierarchy()) continue;
    const float d = glm::distance(item->transform()->position(), from);
    if (d < bestDistance) best = item, bestDistance = d;
  }
  return best;
}

bool Autoplay::HudShown(const Ref<FP::UIManager>& hud) {
  return !hud || !hud->_canvasGroup || hud->_canvasGroup->gameObject()->activeInHierarchy();
}

engine::ui::Button* Autoplay::ButtonCalling(std::string_view method) {
  for (engine::ui::Button* b : engine::FindObjectsOfType<engine::ui::Button>()) {
    for (const auto& call : b->onClick.persistentCalls()) {
      if (call.methodName == method) return b;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life and watching
// ---------------------------------------------------------------------------------------------

Autoplay* Autoplay::Create() {
  GameObject* go = GameObject::Create("Autoplay");
  engine::DontDestroyOnLoad(go);
  return go->AddComponent<Autoplay>();
}

void Autoplay::Start() {
  Log::Info("Autoplay: playing the clinic");
  StartRoutine(Play());
}

void Autoplay::OnDestroy() {
  Log::Info(
      "Autoplay: {} patient(s) called, {} sent away, {} reaction(s), {} instrument(s) taken, {} "
      "thrown back",
      tally_.patientsCalled, tally_.patientsSentAway, tally_.reactions, tally_.instrumentsTaken,
      tally_.instrumentsThrown);
}

void Autoplay::Update() {
  WatchAds();
  WatchScenes();
  WatchBoard();
}

void Autoplay::WatchScenes() {
  const engine::Scene* active = engine::SceneManager::GetActiveScene();
  // Only the game's own scenes: the engine's empty start-up scene is not one.
  if (!active || active->buildIndex() < 0) return;
  if (scenes_.empty() || scenes_.back() != active->name()) scenes_.push_back(active->name());
}

void Autoplay::WatchBoard() {
  // Looked up again only when the clinic changed (a scene load), not every frame.
  if (!boardGm_) boardGm_ = Ref<FP::GameManager>(FindObjectOfType<FP::GameManager>());
  FP::GameManager* gm = boardGm_.Get();
  GameObject* patient = gm ? gm->Current_Fruit.Get() : nullptr;
  if (patient != watched_.Get()) {
    watched_ = Ref<GameObject>(patient);
    rowsCounted_.clear();
  }
  if (!patient) return;
  Assign_roles* roles = patient->GetComponent<Assign_roles>();
  ScreenManager* board = roles ? roles->sm.Get() : nullptr;
  if (!board) return;
  const std::size_t rows = std::min(roles->selectedEnums.size(), board->spawnedProblems.size());
  if (rows == 0) return;
  if (rowsCounted_.size() != rows) rowsCounted_.assign(rows, false);
  bool newlyTicked = false;
  for (std::size_t i = 0; i < rows; ++i) {
    const Screen_UI* row = board->spawnedProblems[i].Get();
    if (rowsCounted_[i] || !row || !row->tickmark || !row->tickmark->activeSelf()) continue;
    rowsCounted_[i] = true;
    newlyTicked = true;
    const auto kind = static_cast<std::size_t>(roles->selectedEnums[i]);
    if (kind < kAilmentKinds) ++tally_.tasksTicked[kind];
  }
  if (newlyTicked &&
      std::all_of(rowsCounted_.begin(), rowsCounted_.end(), [](bool b) { return b; }))
    ++tally_.patientsTreated;
}

std::string Autoplay::Summary(std::uint64_t errors) const {
  std::string tasks;
  for (std::size_t kind = 0; kind < kAilmentKinds; ++kind) {
    if (!tasks.empty()) tasks += ',';
    tasks += fmt::format("{}:{}", Assign_roles::NameOf(static_cast<Assign_roles::CustomEnum>(kind)),
                         tally_.tasksTicked[kind]);
  }
  std::string scenes;
  for (const std::string& name : scenes_) scenes += (scenes.empty() ? "" : ">") + name;
  // Without the orchestrator (a scene started on its own) no ad was shown.
  const AddsCalling* calling = AddsCalling::Instance();
  return fmt::format(
      "autoplay: patients={} treated={} tasks={} errors={} tutorial={} scenes={} "
      "ads=impressions:{},revenue:{:.4f}",
      tally_.patientsCalled, tally_.patientsTreated, tasks, errors,
      SettingsKeys::kTutorialCompleted.Get() == 1 ? "done" : "not-done", scenes,
      calling ? calling->IntCount : 0, calling ? calling->TotalRevenue : 0.0);
}

bool Autoplay::TutorialHolds() const { return SettingsKeys::kTutorialCompleted.Get() == 0; }

// ---------------------------------------------------------------------------------------------
// Moving and clicking
// ---------------------------------------------------------------------------------------------

Vec2 Autoplay::DragPoint() const {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  constexpr std::array<Vec2, 6> kCandidates{
      {{0.5f, 0.5f}, {0.62f, 0.55f}, {0.38f, 0.55f}, {0.5f, 0.7f}, {0.7f, 0.7f}, {0.3f, 0.7f}}};
  for (const Vec2& c : kCandidates) {
    const Vec2 p{c.x * w, c.y * h};
    if (!engine::Input::IsPointerOverUi(p)) return p;
  }
  return {0.5f * w, 0.5f * h};
}

engine::Routine Autoplay::WaitFor(std::function<bool()> done, float seconds) {
  double waited = 0.0;
  co_await engine::Until([&done, &waited, seconds] {
    if (!AdInTheWay()) waited += engine::Time::deltaTime;
    return done() || waited >= static_cast<double>(seconds);
  });
  held_ = done();
}

engine::Routine Autoplay::AimAt(Vec3 point) {
  aimed_ = false;
  if (AdInTheWay()) co_await engine::While(AdInTheWay);
  // A close-up may still be handing the view back: aim once the camera shows the player's view,
  // as a person would.
  const double settled = engine::Time::time + kCloseUpSettleSeconds;
  co_await engine::Until([settled] {
    const engine::CameraBrain* brain = FindObjectOfType<engine::CameraBrain>();
    return !brain || (!brain->IsBlending() && !brain->ActiveCamera()) ||
           engine::Time::time >= settled;
  });
  Ref<engine::FirstPersonController> player(FindObjectOfType<engine::FirstPersonController>());
  if (!player || !engine::Camera::main()) co_return;
  // A locked cursor looks by its motion alone; a touch profile looks by a drag.
  const bool byDrag = player->LooksByDrag();
  const Vec2 grab = DragPoint();
  if (byDrag) {
    engine::InputInjector::MovePointer(grab);
    engine::InputInjector::PressPointer();
  }
  co_await engine::NextFrame();
  Vec2 drift{0.f};
  for (int frame = 0; frame < kAimFrames && player; ++frame) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) break;
    const Vec3 d = point - camera->transform()->position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float wantYaw = glm::degrees(std::atan2(d.x, d.z));
    const float wantPitch = std::clamp(glm::degrees(std::atan2(-d.y, flat)), player->minimumPitch,
                                       player->maximumPitch);
    const float sensitivity = player->LookDegreesPerPixel();
    if (sensitivity <= 0.f) break;
    const float up = player->LooksInverted() ? -1.f : 1.f;
    Vec2 drag{WrapDegrees(wantYaw - player->yaw()) / sensitivity,
              up * (player->pitch() - wantPitch) / sensitivity};
    const float length = glm::length(drag);
    if (length < 0.05f) {
      aimed_ = true;
      break;
    }
    if (length > kDragPerFrame) drag *= kDragPerFrame / length;
    if (byDrag && glm::length(drift + drag) > kDragReach) {
      // Lift and put the pointer down where the drag began, as a thumb would.
      engine::InputInjector::ReleasePointer();
      co_await engine::NextFrame();
      engine::InputInjector::MovePointer(grab);
      engine::InputInjector::PressPointer();
      co_await engine::NextFrame();
      drift = Vec2(0.f);
      continue;
    }
    drift += drag;
    engine::InputInjector::MovePointerBy(drag);
    co_await engine::NextFrame();
  }
  if (byDrag) engine::InputInjector::ReleasePointer();
  co_await engine::NextFrame();
}

engine::Routine Autoplay::AimToExecute(Ref<GameObject> target) {
  held_ = false;
  if (!target) co_return;
  co_await AimAt(target->transform()->position());
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<DetectionSystem> detection(FindObjectOfType<DetectionSystem>());
  co_await WaitFor(
      [detection, hud, target] {
        return detection && hud && target && detection->target.Get() == target.Get() &&
               Shown(hud->actionButton);
      },
      1.f);
}

engine::Routine Autoplay::Click(Ref<engine::ui::Button> button) {
  if (AdInTheWay()) co_await engine::While(AdInTheWay);
  // With the cursor locked a mouse click is the HUD's "use", wherever the pointer was put: a
  // person presses the button's key instead.
  const auto* binding = button ? button->GetComponent<engine::ui::KeyBinding>() : nullptr;
  const auto keys = binding ? binding->ParsedKeys() : std::vector<engine::KeyCode>{};
  if (Shown(button) && engine::Cursor::locked() && !keys.empty()) {
    clicked_ = true;
    engine::InputInjector::PressKey(keys.front());
    co_await engine::NextFrame();
    engine::InputInjector::ReleaseKey(keys.front());
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    co_return;
  }
  clicked_ = Shown(button) && engine::ui::Click(*button);
  co_await engine::NextFrame();
  co_await engine::NextFrame();
}

// ---------------------------------------------------------------------------------------------
// The round
// ---------------------------------------------------------------------------------------------

engine::Routine Autoplay::Play() {
  for (;;) {
    co_await PassMenus();
    co_await engine::Until([] {
      return FindObjectOfType<FP::UIManager>() && FindObjectOfType<FP::Hanger>() &&
             FindObjectOfType<FP::GameManager>() && FindObjectOfType<DetectionSystem>() &&
             FindObjectOfType<engine::FirstPersonController>() && engine::Camera::main();
    });
    // The player lands on the floor first.
    co_await engine::Wait(0.5f);
    co_await ReadTutorialDialogue();
    // A throw lost to something (an ad over the button, say) leaves the instrument in the hand,
    // where it keeps the buzzer from offering itself: a person puts it down first.
    if (ToolsManager* tools = FindObjectOfType<ToolsManager>();
        tools && tools->CurrentTool() && !TutorialHolds()) {
      Log::Info("Autoplay: an instrument is still in the hand; putting it down");
      co_await HoldThrow();
    }
    co_await CallPatient();
    FP::GameManager* gm = FindObjectOfType<FP::GameManager>();
    if (!gm || !gm->Current_Fruit) {
      co_await engine::Wait(1.f);
      continue;
    }
    if (TutorialHolds()) {
      if (!waitingForTutorial_) co_await PlayTutorialPatient();
      if (TutorialHolds()) {
        // A step the game did not offer has been reported; a person would be stuck here too.
        waitingForTutorial_ = true;
        co_await engine::Until([this] { return !TutorialHolds() || TutorialDialogueShows(); });
        co_await ReadTutorialDialogue();
        continue;
      }
      co_await SendPatientAway();
      continue;
    }
    co_await React();
    co_await Operate();
    co_await RemoveInsects();
    co_await DeliverBaby();
    co_await Wash();
    co_await PunchForTears();
    co_await TreatWithAnInstrument();
    co_await SendPatientAway();
  }
}

engine::Routine Autoplay::CallPatient() {
  Ref<FP::Hanger> hanger(FindObjectOfType<FP::Hanger>());
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<DetectionSystem> detection(FindObjectOfType<DetectionSystem>());
  if (!hanger || !hud || !detection) co_return;
  co_await WaitFor([hanger] { return !hanger || !hanger->ismoving; }, 10.f);
  if (!hanger || !hanger->patientcall) {
    Log::Error("Autoplay: the clinic has no buzzer");
    co_return;
  }
  co_await AimToExecute(Ref<GameObject>(hanger->patientcall->gameObject()));
  if (!held_) {
    // The tutorial locks the buzzer until its patient is done: no error then.
    if (!TutorialHolds()) Log::Error("Autoplay: aiming at the buzzer shows no action button");
    co_await engine::Wait(1.f);
    co_return;
  }
  co_await Click(hud->actionButton);
  ++tally_.patientsCalled;
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  co_await WaitFor([gm, hanger] { return gm && hanger && gm->Current_Fruit && !hanger->ismoving; },
                   10.f);
  if (!held_) {
    Log::Error("Autoplay: no patient came in after the buzzer");
    co_return;
  }
  Log::Info("Autoplay: patient {} is in: {}", tally_.patientsCalled, gm->Current_Fruit->name);
}

engine::Routine Autoplay::React() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  if (!gm || !gm->Current_Fruit) co_return;
  Ref<engine::ui::Button> tap(ButtonCalling("Fruit_Tap"));
  if (!tap) co_return;
  engine::Transform* face = gm->Current_Fruit->transform()->Find("Face");
  co_await AimAt(face ? face->position() : gm->Current_Fruit->transform()->position());
  co_await WaitFor([gm] { return gm && gm->Towards_player; }, 0.5f);
  if (!held_) co_return;
  co_await Click(tap);
  if (!clicked_) co_return;
  ++tally_.reactions;
  // The hearts show for a while; a person watches them.
  co_await engine::Wait(2.6f);
}

engine::Routine Autoplay::TreatWithAnInstrument() {
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<DetectionSystem> detection(FindObjectOfType<DetectionSystem>());
  Ref<ToolsManager> tools(FindObjectOfType<ToolsManager>());
  if (!gm || !hud || !detection || !tools || !gm->Current_Fruit) co_return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) co_return;

  // Take the next kind in turn that can be aimed at from here.
  Ref<GameObject> pickup;
  int kind = 0;
  for (int tries = 0; tries < kInstrumentKinds && !pickup; ++tries) {
    kind = nextInstrument_;
    nextInstrument_ = (nextInstrument_ + 1) % kInstrumentKinds;
    Interactible* item = NearestInstrument(kind, camera->transform()->position());
    if (!item) continue;
    Ref<GameObject> candidate(item->gameObject());
    co_await AimToExecute(candidate);
    if (held_) pickup = candidate;
  }
  if (!pickup) {
    Log::Info("Autoplay: no instrument within reach");

    co_return;
  }
  const std::string name = pickup->name;
  auto& home = home_[static_cast<std::size_t>(kind)];
  if (!home) home = pickup->transform()->position();
  const Vec3 tossAt = *home + Vec3(0.f, kTossLift, 0.f);
  co_await Click(hud->actionButton);
  co_await WaitFor([tools] { return tools && tools->CurrentTool(); }, 1.f);
  if (!held_) {
    Log::Error("Autoplay: pressing the action button on {} did not put it in the hand", name);
    co_return;
  }
  ++tally_.instrumentsTaken;
  Log::Info("Autoplay: took {}", name);

  // Offer it to the patient: the tool's own ray brings up the subtask button over what it treats.
  if (gm && gm->Current_Fruit) {
    co_await AimAt(gm->Current_Fruit->transform()->position());
    co_await engine::Wait(0.5f);
    if (kind == 3) co_await UseScanner();
    if (hud && Shown(hud->subtask_action_Button)) {
      co_await Click(hud->subtask_action_Button);
      // A procedure hides the HUD while the hand works; wait for it to come back.
      co_await WaitFor([hud] { return HudShown(hud); }, 15.f);
    }
  }

  // Toss it back towards where it lay.
  co_await AimAt(tossAt);
  if (!hud || !Shown(hud->throughTool_btn)) {
    Log::Error("Autoplay: no throw button while holding {}", name);
    co_return;
  }
  co_await HoldThrow();
  if (!held_) {
    Log::Error("Autoplay: releasing the throw button kept {} in the hand", name);
    co_return;
  }
  ++tally_.instrumentsThrown;
  co_await engine::Wait(0.5f);
}

engine::Routine Autoplay::HoldThrow() {
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<ToolsManager> tools(FindObjectOfType<ToolsManager>());
  held_ = false;
  // An ad that comes up mid-throw takes the release: once it is closed, throw again.
  for (int attempt = 0; attempt < kThrowAttempts && hud && hud->throughTool_btn; ++attempt) {
    if (AdInTheWay()) co_await engine::While(AdInTheWay);
    const double began = engine::Time::realtimeSinceStartup;
    engine::ui::Press(*hud->throughTool_btn);
    co_await engine::Wait(kTossHold);
    if (hud && hud->throughTool_btn) engine::ui::Release(*hud->throughTool_btn);
    co_await WaitFor([tools] { return !tools || !tools->CurrentTool(); }, 1.5f);
    if (held_ || lastAdSeen_ < began) co_return;
    Log::Info("Autoplay: an ad came up during the throw; throwing again");
  }
}

engine::Routine Autoplay::SendPatientAway() {
  Ref<FP::Hanger> hanger(FindObjectOfType<FP::Hanger>());
  Ref<FP::GameManager> gm(FindObjectOfType<FP::GameManager>());
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<DetectionSystem> detection(FindObjectOfType<DetectionSystem>());
  if (!hanger || !gm || !hud || !detection || !hanger->patientcall) co_return;
  co_await AimToExecute(Ref<GameObject>(hanger->patientcall->gameObject()));
  if (!held_) {
    Log::Error("Autoplay: the buzzer offers no action button to send the patient away");
    co_return;
  }
  co_await Click(hud->actionButton);
  co_await WaitFor([gm, hanger] { return gm && hanger && !gm->Current_Fruit && !hanger->ismoving; },
                   12.f);
  if (!held_) {
    Log::Error("Autoplay: the patient did not leave after the buzzer");
    co_return;
  }
  ++tally_.patientsSentAway;
  Log::Info("Autoplay: patient {} sent away", tally_.patientsSentAway);
}

}  // namespace orchard
