/*
 * Stitches a wound on two timelines that Hands_movement starts together: a tween sequence carries
 * the right hand from point to point, while startdelay and DrawLines show staples and draw
 * threads. Neither waits for the other, and it is the hand's sequence that leads on to
 * Stiching_Complete, HandBack and Task_complete. Both work from stichpoints, which Start_Stiching
 * copies from the aimed wound. Each drawn thread gets its own fading routine, which removes the
 * line and then starts Delay to hide points.
 */
#include "procedures/stiching_actions.h"

#include <algorithm>

#include "clinic/assign_roles.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/tween/tween.h"
#include "procedures/animator_refference.h"
#include "procedures/procedure_steps.h"
#include "procedures/stich_points.h"

using namespace engine;
namespace steps = procedure_steps;

namespace {
constexpr float kStopSeconds = 1.f;
constexpr float kStopPause = 0.2f;
constexpr float kReturnSeconds = 1.f;
// Equal to kStopSeconds, so the first staple appears just as the hand reaches the first point;
// change the two together.
constexpr float kFirstStapleDelay = 1.f;
constexpr float kFadeDelay = 0.3f;
constexpr float kFadeSeconds = 0.3f;
constexpr float kHideInterval = 2.f;
constexpr float kMinThreadWidth = 0.01f;
constexpr float kMaxThreadWidth = 0.02f;
constexpr float kReactionFade = 0.2f;
constexpr const char* kColor = "_Color";
constexpr const char* kTintColor = "_TintColor";
}  // namespace

void Stiching_Actions::Start() { Assign_reff(); }

void Stiching_Actions::Assign_reff() {
  if (!gm) gm = FP::GameManager::Instance();
  if (!Um) Um = FP::UIManager::Instance();
  if (!toutorial_manager) toutorial_manager = TutorialManager::Instance();
}

void Stiching_Actions::Start_Stiching() {
  Assign_reff();
  // Kept for the whole stitching, so the reaction and the threads stay with this wound even if
  // Current_patient changes.
  aimed_ = gm ? gm->Current_patient : Ref<GameObject>();
  GameObject* wound = aimed_.Get();
  steps::DisableColliders(wound);
  // Emptied first, so a wound without Stich_points is turned away by Hands_movement instead of
  // being stitched along the previous wound's points.
  stichpoints.clear();
  if (auto* points = wound ? wound->GetComponent<Stich_points>() : nullptr) {
    stichpoints = points->Stich_point;
  }
  Patient_reaction();
  // Has to come before Hands_movement, which starts startdelay; the other way round the new
  // drawing would be stopped at once. It also ends a Delay left from an earlier wound, which would
  // otherwise hide points of the new list.
  StopAllRoutines();
  Hands_movement();
}

void Stiching_Actions::Patient_reaction() {
  if (Animator_Refference::React(aimed_.Get(), kReactionState, kReactionFade)) {
    Log::Info("Fruit Reaction");
  }
}

void Stiching_Actions::Hands_movement() {
  FP::GameManager* game = gm.Get();
  GameObject* hand = game ? game->Right_hand.Get() : nullptr;
  if (!hand) return;
  if (stichpoints.size() < kMinPoints) {
    // Nothing would ever bring the HUD back: leave the controls as they were.
    Log::Warning("Stitching needs at least {} stitch points; this wound has {}", kMinPoints,
                 stichpoints.size());
    return;
  }
  steps::ShowHud(Um.Get(), false);
  // Read before the sequence moves the hand, since Stiching_Complete returns it to this local
  // position.
  Store_transform();
  steps::SetHandAnimator(game, false);
  StartRoutine(startdelay());

  tween::Sequence path = tween::NewSequence();
  for (const Ref<Transform>& point : stichpoints) {
    // The hand passes over an empty entry and goes on, whereas DrawLines stops at one.
    if (!point) continue;
    Play_audio();
    // Each point takes 1 s of travel and a 0.2 s pause, so 4 points take 4.8 s, and with the 1 s
    // return the controls come back after 5.8 s.
    path.Append(tween::Move(*hand->transform(), point->position() + offset, kStopSeconds));
    path.AppendInterval(kStopPause);
  }
  path.OnComplete([self = Ref<Stiching_Actions>(this)] {
    if (self) self->Stiching_Complete();
  });
}

void Stiching_Actions::Store_transform() {
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return;
  const steps::HandRest rest = steps::StoreHand(*hand);
  lastPosition = rest.world;
  lastLocalPosition_ = rest.local;
}

void Stiching_Actions::Stiching_Complete() {
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return;
  // Back beside the player, wherever the view turned meanwhile.
  tween::LocalMove(*hand->transform(), lastLocalPosition_, kReturnSeconds)
      .OnComplete([self = Ref<Stiching_Actions>(this)] {
        if (self) self->HandBack();
      });
}

// Runs once the return tween is over, so the animator is not switched back while the tween still
// moves the hand.
void Stiching_Actions::HandBack() {
  steps::SetHandAnimator(gm.Get(), true);
  steps::ShowHud(Um.Get(), true);
  Task_complete();
}

void Stiching_Actions::Play_audio() { steps::PlayRandom(Staple_audio); }

void Stiching_Actions::StartDrawing() { StopAllRoutines(); }

// Lines may already be gone, hence the check. A drawing or fading routine that still holds one of
// them finds its reference empty and ends, so clearing in mid-drawing also stops the remaining
// threads.
void Stiching_Actions::ClearPreviousLines() {
  for (const Ref<LineRenderer>& line : lineRenderers) {
    if (line) Destroy(line->gameObject());
  }
  lineRenderers.clear();
  StartRoutine(Delay());
}

void Stiching_Actions::Task_complete() {
  // The task is ticked before the tutorial check, so it counts outside the tutorial too. The
  // completion sound plays only if the roles object was found.
  if (Assign_roles* roles = FindObjectOfType<Assign_roles>()) {
    roles->CompleteTask(Assign_roles::CustomEnum::Stitch);
    if (gm) gm->Play_audio_complete();
  }
  if (!steps::TutorialRunning()) return;
  Assign_reff();
  if (GameObject* controls = Um ? Um->Action_Group.Get() : nullptr) controls->SetActive(false);
  if (TutorialManager* tutorial = toutorial_manager.Get()) {
    tutorial->currentDialogue = tutorial->Complete_Dilouge;
  }
  FP::Hanger* hanger = FP::Hanger::Instance();
  if (Patient_call* buzzer = hanger ? hanger->patientcall.Get() : nullptr) {
    // Whichever of the two collider kinds the buzzer carries is turned on, before the closing
    // dialogue starts.
    if (auto* box = buzzer->GetComponent<BoxCollider>()) box->SetEnabled(true);
    if (auto* mesh = buzzer->GetComponent<MeshCollider>()) mesh->SetEnabled(true);
  }
  if (TutorialManager* tutorial = toutorial_manager.Get()) tutorial->StartTutorial();
}

// An index outside the list, an empty point or a point without children is ignored, so callers
// need not check.
void Stiching_Actions::ShowStaple(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= stichpoints.size()) return;
  Transform* point = stichpoints[static_cast<std::size_t>(index)].Get();
  if (point && point->childCount() > 0) point->GetChild(0)->gameObject()->SetActive(true);
}

Routine Stiching_Actions::startdelay() {
  co_await Wait(kFirstStapleDelay);
  ShowStaple(0);
  // The index is a member and keeps its value from the last wound; without the reset the next
  // drawing would begin at the wrong staple.
  a = 0;
  co_await DrawLines();
}

Routine Stiching_Actions::DrawLines() {
  const std::size_t count = stichpoints.size();
  if (count < 2) co_return;
  for (std::size_t i = 1; i < count; ++i) {
    Transform* from = stichpoints[i - 1].Get();
    Transform* to = stichpoints[i].Get();
    // A missing point ends the whole drawing, not just this thread.
    if (!from || !to) co_return;
    // Held as a Ref because the line can be destroyed between two frames; it is tested after each
    // wait before being used.
    Ref<LineRenderer> line(CreateLine());
    const Vec3 startPos = from->position();
    const Vec3 targetPos = to->position();
    // Coming from startdelay, the index equals i - 1, so the staple at the thread's starting point
    // shows as the thread begins: thread 1 shows staple 0, thread 2 staple 1.
    ShowStaple(a);
    ++a;
    float elapsed = 0.f;
    while (elapsed < 1.f) {
      // A thread takes 1 / speed seconds: at speed 2 and a frame of 0.1 s, elapsed grows by 0.2
      // and the thread by a fifth of its length. The speed must be above 0, or this loop does not
      // end.
      elapsed += Time::deltaTime * speed;
      if (!line) co_return;
      line->SetPosition(0, startPos);
      line->SetPosition(1, startPos + (targetPos - startPos) * std::clamp(elapsed, 0.f, 1.f));
      co_await NextFrame();
    }
    if (!line) co_return;
    line->SetPosition(1, targetPos);
    Play_audio();
    co_await Wait(waitTime);
    // Started without co_await, so the next thread is drawn while this one waits 0.3 s and fades
    // for another 0.3 s.
    StartRoutine(FadeAndRemoveLine(line, kFadeDelay, kFadeSeconds));
  }
  Log::Info("Done");
}

LineRenderer* Stiching_Actions::CreateLine() {
  GameObject* holder = GameObject::Create(kLineName);
  if (GameObject* wound = aimed_.Get()) holder->transform()->SetParent(wound->transform());
  auto* line = holder->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  // Each thread draws its own width between 0.01 and 0.02 and keeps it along its length.
  const float width = Random::Range(kMinThreadWidth, kMaxThreadWidth);
  line->startWidth = width;
  line->endWidth = width;
  if (Line_material) line->SetSharedMaterial(Line_material);
  line->alignment = LineAlignment::TransformZ;
  // New lines have to be entered here, because ClearPreviousLines destroys only what this list
  // holds.
  lineRenderers.emplace_back(line);
  return line;
}

// The reference is taken by value on purpose of lifetime: the routine outlives the loop pass in
// DrawLines that owns the original.
Routine Stiching_Actions::FadeAndRemoveLine(Ref<LineRenderer> line, float delay, float fadeTime) {
  co_await Wait(delay);
  if (!line) co_return;
  std::shared_ptr<Material> material = line->material();
  const bool hasColor = material->HasProperty(kColor);
  const bool hasTint = material->HasProperty(kTintColor);
  const Color start = hasColor ? material->GetColor(kColor) : Color::White();
  float elapsed = 0.f;
  while (elapsed < fadeTime) {
    elapsed += Time::deltaTime;
    // Goes from 1 to 0 over fadeTime: 0.15 s into a fade of 0.3 s gives 0.5. The clamp keeps a
    // long last frame from going below 0.
    const float alpha = 1.f - std::clamp(fadeTime > 0.f ? elapsed / fadeTime : 1.f, 0.f, 1.f);
    const Color faded(start.r, start.g, start.b, alpha);
    if (hasColor) {
      material->SetColor(kColor, faded);
    } else if (hasTint) {
      material->SetColor(kTintColor, faded);
    }
    co_await NextFrame();
    // A line cleared during the wait ends the routine here, so it starts no Delay of its own.
    if (!line) co_return;
  }
  // Taken out before it is destroyed, so the list does not keep a dead entry.
  std::erase(lineRenderers, line);
  Destroy(line->gameObject());
  StartRoutine(Delay());
}

// Hides the leading points one by one, and with each its staple, which is a child. Point 0 goes at
// once, point 1 after 2 s, point 2 after 4 s, as far as kPointsHidden reaches. Several of these
// can overlap, one per faded thread; hiding a hidden point again changes nothing.
Routine Stiching_Actions::Delay() {
  for (int k = 0; k < kPointsHidden; ++k) {
    // The list may be shorter than kPointsHidden or may have been replaced during a wait, so the
    // index is checked on each pass.
    if (static_cast<std::size_t>(k) < stichpoints.size()) {
      if (Transform* point = stichpoints[static_cast<std::size_t>(k)].Get()) {
        point->gameObject()->SetActive(false);
      }
    }
    co_await Wait(kHideInterval);
    Log::Info("REmove_Call");
  }
}

// aimed_ and lastLocalPosition_ are left out, since each stitching sets them anew.
void Stiching_Actions::Reflect(Reflector<Stiching_Actions>& r) {
  r.Base<FP::Action>();
  r.Field("stichpoints", &Stiching_Actions::stichpoints);
  r.Field("gm", &Stiching_Actions::gm);
  r.Field("Um", &Stiching_Actions::Um);
  r.Field("lastPosition", &Stiching_Actions::lastPosition);
  r.Field("lineRenderers", &Stiching_Actions::lineRenderers);
  r.Field("speed", &Stiching_Actions::speed);
  r.Field("waitTime", &Stiching_Actions::waitTime);
  r.Field("Line_material", &Stiching_Actions::Line_material);
  r.Field("offset", &Stiching_Actions::offset);
  r.Field("a", &Stiching_Actions::a);
  r.Field("Staple_audio", &Stiching_Actions::Staple_audio);
  r.Field("toutorial_manager", &Stiching_Actions::toutorial_manager);
  r.Method("Start_Stiching", &Stiching_Actions::Start_Stiching);
  r.Method("Patient_reaction", &Stiching_Actions::Patient_reaction);
  r.Method("Hands_movement", &Stiching_Actions::Hands_movement);
  r.Method("Store_transform", &Stiching_Actions::Store_transform);
  r.Method("Stiching_Complete", &Stiching_Actions::Stiching_Complete);
  r.Method("Play_audio", &Stiching_Actions::Play_audio);
  r.Method("StartDrawing", &Stiching_Actions::StartDrawing);
  r.Method("ClearPreviousLines", &Stiching_Actions::ClearPreviousLines);
  r.Method("Task_complete", &Stiching_Actions::Task_complete);
  r.Method("startdelay", &Stiching_Actions::startdelay);
  r.Method("DrawLines", &Stiching_Actions::DrawLines);
  r.Method("Delay", &Stiching_Actions::Delay);
}

ORCHARD_REGISTER_TYPE(Stiching_Actions, "Stiching_Actions")
