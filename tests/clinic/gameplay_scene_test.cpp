// The shipped clinic scene "GamePlay" and its patient templates: they load cleanly, every
// reference the clinic components read is wired, and the conveyor runs a patient in and out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/fruit_transform.h"
#include "clinic/game_manager.h"
#include "clinic/gameplay_fixture.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/screen_ui.h"
#include "clinic/ui_manager.h"
#include "clinic/washed_status.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager.h"
#include "interaction/tweezer.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_source.h"
#include "platform/content/type_registry.h"
#include "platform/input/first_person_controller.h"
#include "platform/input/input_injector.h"
#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/math.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/vertical_layout_group.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::LogLevel;
using engine::Transform;
using engine::Vec3;
using gameplay_testing::GamePlaySceneTest;
using gameplay_testing::HudObject;
using gameplay_testing::Problems;
using gameplay_testing::ShippedTemplates;

/// Every reflected reference or asset of `c` (lists included) that is unset, holds a dead object,
/// or is an empty list or has a null entry, except the fields named in `mayBeUnset`.
std::vector<std::string> Unwired(Component& c, const std::set<std::string>& mayBeUnset = {}) {
  std::vector<std::string> missing;
  // A type with no registered info has no fields to walk. The placeholder entry makes a comparison
  // with an expected list fail, where an empty result would pass a component that was never
  // examined.
  const engine::TypeInfo* type = c.GetTypeInfo();
  if (!type) return {"<unregistered type>"};
  // Fields arrive as untyped pointers, so their descriptor does the reading. Only references and
  // assets can count as missing; other kinds, such as a number left at zero, report as set.
  auto isSet = [](const engine::ValueType& t, void* value) {
    if (t.kind == engine::ValueKind::ObjectRef) return static_cast<bool>(*t.asRef(value));
    if (t.kind == engine::ValueKind::Asset) return t.getAsset(value) != nullptr;
    return true;
  };
  type->ForEachField(c, [&](const engine::FieldInfo& field, void* value) {
    // The exemption is checked by name before the value is read, so a listed field passes whether
    // it is set or not. A misspelt name here exempts nothing.
    if (mayBeUnset.contains(field.name)) return;
    const engine::ValueType& t = *field.type;
    if (t.kind == engine::ValueKind::List) {
      const engine::ValueKind element = t.element->kind;
      // Lists of plain values are skipped before their size is taken, so an empty list of numbers
      // is not reported while an empty list of references is.
      if (element != engine::ValueKind::ObjectRef && element != engine::ValueKind::Asset) return;
      const std::size_t n = t.size(value);
      // Starting from the size makes an empty list fail without entering the loop. With three
      // entries and a null at index 1, the loop stops there and the field is named once, not per
      // bad entry.
      bool ok = n > 0;
      for (std::size_t i = 0; i < n && ok; ++i) ok = isSet(*t.element, t.at(value, i));
      if (!ok) missing.push_back(field.name);
      return;
    }
    if (!isSet(t, value)) missing.push_back(field.name);
  });
  return missing;
}

/// The component of the registered game type `typeName` on the object at `path`.
Component* ComponentAt(const std::string& path, const std::string& typeName) {
  // Looking the type up by its registered name lets a table of strings drive the checks. A missing
  // object, an unregistered type and an absent component all come back as null, so callers assert
  // the result before using it.
  GameObject* go = GameObject::Find(path);
  const engine::TypeInfo* type = engine::FindType(typeName);
  if (!go || !type) return nullptr;
  return go->GetComponent(*type);
}

// The result refers to a list inside `roles`, so it must not outlive that component. Washing
// leaves the switch for the final return, which is also where a kind without a case of its own
// would end up.
const std::vector<engine::Ref<GameObject>>& PartsOf(const Assign_roles& roles,
                                                    Assign_roles::CustomEnum kind) {
  switch (kind) {
    case Assign_roles::CustomEnum::Belly_Worm:
      return roles.bellyWormObjects;
    case Assign_roles::CustomEnum::Insects:
      return roles.insectsObjects;
    case Assign_roles::CustomEnum::Pregnant:
      return roles.pregnantObjects;
    case Assign_roles::CustomEnum::Stitch:
      return roles.stitchObjects;
    case Assign_roles::CustomEnum::Washing:
      break;
  }
  return roles.washingObjects;
}

// Labels keep the order of the spawned rows. A null row or a row without a text still adds a
// placeholder, so the count stays right and a broken row shows up in the comparison.
std::vector<std::string> RowLabels(const ScreenManager& board) {
  std::vector<std::string> labels;
  for (const auto& row : board.spawnedProblems) {
    const engine::ui::Text* label = row ? row->taskText.Get() : nullptr;
    labels.push_back(label ? label->text : "<no row>");
  }
  return labels;
}

TEST_F(GamePlaySceneTest, LoadsAndRunsWithoutWarningsOrErrors) {
  // Checking before the idle run tells trouble raised by loading and the first frame apart from
  // trouble that only appears as time passes.
  EXPECT_EQ(Problems(world), "");
  // A minute of play on the manual clock, idle.
  world.RunFor(60.0);
  EXPECT_EQ(Problems(world), "");
}

TEST_F(GamePlaySceneTest, ThePlayerRigCarriesTheMainCameraAndTheHands) {
  GameObject* cameraObject = GameObject::FindWithTag("MainCamera");
  ASSERT_NE(cameraObject, nullptr);
  EXPECT_NE(cameraObject->GetComponent<engine::Camera>(), nullptr);
  ASSERT_TRUE(gm->player);
  auto* controller = gm->player->gameObject()->GetComponent<engine::FirstPersonController>();
  ASSERT_NE(controller, nullptr);
  // The manager's own controller reference is exempt from the wiring test below because it is
  // filled at activation; here it must be the very component found on the player.
  EXPECT_EQ(gm->_playerController.Get(), controller) << "taken from the player when activated";
  // The look pitches the view; the camera rides it and the close-ups move the camera alone.
  ASSERT_TRUE(controller->cameraTransform);
  EXPECT_EQ(controller->cameraTransform->parent(), gm->player.Get())
      << "the view turns with the rig";
  EXPECT_EQ(cameraObject->transform()->parent(), controller->cameraTransform.Get());
  // The controller stands on the floor instead of falling through it.
  world.RunFor(1.0);
  EXPECT_NEAR(gm->player->position().y, 0.95f, 0.1f);

  ASSERT_TRUE(gm->playerAnimator);
  EXPECT_NE(gm->playerAnimator->controller, nullptr);
  // The three ancestry checks work together: a hand has to be below both the animator and the
  // view, yet outside the camera's own branch. Moving the hands under the camera would satisfy the
  // second check and break the third.
  for (const auto& hand : {gm->Left_hand, gm->Right_hand}) {
    ASSERT_TRUE(hand);
    EXPECT_TRUE(hand->transform()->IsChildOf(*gm->playerAnimator->transform()))
        << hand->name << " is driven by the hands animator";
    EXPECT_TRUE(hand->transform()->IsChildOf(*controller->cameraTransform))
        << hand->name << " stays in view";
    EXPECT_FALSE(hand->transform()->IsChildOf(*cameraObject->transform()))
        << hand->name << " stays where it works while a close-up moves the camera";
  }
}

TEST_F(GamePlaySceneTest, ManagersHaveEveryReferenceTheyRead) {
  // Checkpoint, tool and run-time references are not scene data of the clinic.
  EXPECT_EQ(
      Unwired(*gm, {"stampcam", "stampPos", "currentNPC", "_playerController", "Current_patient",
                    "Tweezer", "tweezer_worm_pos", "Water_Gun", "Current_Fruit"}),
      std::vector<std::string>{});
  EXPECT_EQ(Unwired(*hanger), std::vector<std::string>{}) << "gm, Um and the tutorial are fetched";
  // The expected list is exact. The empty row list has to be reported as the one unwired field, so
  // a scene saved with rows already on the board would fail here too.
  EXPECT_EQ(Unwired(*board), std::vector<std::string>{"spawnedProblems"}) << "no rows yet";

  struct Manager {
    std::string path, type;
    std::set<std::string> mayBeUnset;
  };
  const std::vector<Manager> managers = {
      {"Managers/UIManager", "FP::UIManager", {}},
      {"Managers/Transforms", "Transforms", {}},
      {"Managers/GameEconomy", "GameEconomy", {}},
      // The clinic has no guns; the instrument trays come with the tutorial's tool slots.
      {"Managers/ToolsManager", "ToolsManager", {"fakeGunInHand"}},
      // The dialogue to start next is chosen while the tutorial runs.
      {"Managers/TutorialManager", "TutorialManager", {"currentDialogue"}},
      {"Managers/DetectionSystem", "DetectionSystem", {}},
      {"Managers/Timer", "Timer", {}},
      {"Task_Board_Stand/Task_Board/Next_Patient_text", "TextAnimator", {}},
  };
  // A manager that cannot be found ends the test, since there is nothing to inspect, while unwired
  // fields are only recorded and the loop goes on to the next manager.
  for (const Manager& m : managers) {
    Component* c = ComponentAt(m.path, m.type);
    ASSERT_NE(c, nullptr) << m.type << " at " << m.path;
    EXPECT_EQ(Unwired(*c, m.mayBeUnset), std::vector<std::string>{}) << m.type;
  }
  // The loading panel's bar fills itself once the panel is shown.
  GameObject* bar = HudObject("Loading_Panal/Loading_Bar");
  ASSERT_NE(bar, nullptr);
  const engine::TypeInfo* fillType = engine::FindType("FillImage");
  ASSERT_NE(fillType, nullptr);
  Component* fill = bar->GetComponent(*fillType);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(Unwired(*fill), std::vector<std::string>{});
}

TEST_F(GamePlaySceneTest, TheConveyorRailHookAndBuzzerAreWired) {
  EXPECT_EQ(hanger->Start_target->gameObject()->name, "Start_target");
  EXPECT_EQ(hanger->Mid_target->gameObject()->name, "Mid_target");
  EXPECT_EQ(hanger->End_target->gameObject()->name, "End_target");
  // The ride runs along increasing x, so the three stops must be strictly ordered; two stops at
  // the same x would fail.
  const Vec3 start = hanger->Start_target->position();
  const Vec3 mid = hanger->Mid_target->position();
  const Vec3 end = hanger->End_target->position();
  EXPECT_LT(start.x, mid.x);
  EXPECT_LT(mid.x, end.x);
  EXPECT_LT(glm::distance(CarriageTransform()->position(), start), 1e-4f)
      << "the empty hook rests at the entry";

  // The rail sound is switched on only while the hook moves.
  auto* rail = hanger->Hanger_obj->GetComponent<engine::AudioSource>();
  ASSERT_NE(rail, nullptr);
  EXPECT_FALSE(rail->enabled());
  EXPECT_TRUE(rail->loop);
  EXPECT_NE(rail->clip, nullptr);

  // The hook swings with the carriage and carries the patients' spawn point.
  EXPECT_TRUE(hanger->Hook->transform()->IsChildOf(*CarriageTransform()));
  auto* swing = hanger->Hook->GetComponent<engine::TweenAnimation>();
  ASSERT_NE(swing, nullptr);
  EXPECT_FALSE(swing->autoPlay);
  EXPECT_FALSE(swing->autoKill) << "it is played backwards after it has finished";
  EXPECT_TRUE(gm->Fruit_spawn_point->IsChildOf(*hanger->Hook->transform()));

  Patient_call* buzzer = hanger->patientcall.Get();
  ASSERT_NE(buzzer, nullptr);
  auto* box = buzzer->gameObject()->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->enabled()) << "unlocked at scene start";
  ASSERT_TRUE(buzzer->Buzzer_target);
  auto* press = buzzer->Buzzer_target->gameObject()->GetComponent<engine::TweenAnimation>();
  ASSERT_NE(press, nullptr);
  EXPECT_FALSE(press->autoPlay);
  // The two exempt fields pass either way; any other reference or asset of the buzzer has to come
  // from the scene.
  EXPECT_EQ(Unwired(*buzzer, {"gm", "Um"}), std::vector<std::string>{});

  ASSERT_TRUE(hanger->press_Next);
  EXPECT_TRUE(hanger->press_Next->activeInHierarchy()) << "the prompt shows at scene start";
}

TEST_F(GamePlaySceneTest, TheTaskBoardHasARowTemplateAndALaidOutContainer) {
  EXPECT_TRUE(board->Next_Patient_text->activeInHierarchy());
  EXPECT_NE(board->problemContainer->gameObject()->GetComponent<engine::ui::VerticalLayoutGroup>(),
            nullptr);
  auto* canvas = board->gameObject()->GetComponent<engine::ui::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->isWorldSpace()) << "a screen in the clinic";

  // The template itself is inspected, before any row is spawned from it. Its red border with the
  // cross and its green border with the tick must start in opposite states, or a new row would
  // show both or neither.
  auto* row = board->problemUITemplate->GetComponent<Screen_UI>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Unwired(*row), std::vector<std::string>{});
  EXPECT_TRUE(row->Red_border->activeSelf());
  EXPECT_TRUE(row->cross->activeSelf());
  EXPECT_FALSE(row->Green_border->activeSelf());
  EXPECT_FALSE(row->tickmark->activeSelf());
}

TEST_F(GamePlaySceneTest, HudButtonsCallTheHudOperations) {
  Component* ui = ComponentAt("Managers/UIManager", "FP::UIManager");
  ASSERT_NE(ui, nullptr);
  const std::vector<std::pair<std::string, std::string>> bindings = {
      {"HUD/Pause_Button", "PauseGame"},
      {"HUD/Info_Button", "OnClickInfoBtn"},
      {"Pause_Panel/Pause_Window/Resume_Button", "ResumeGame"},
      {"Pause_Panel/Pause_Window/Restart_Button", "RestartGame"},
      {"Pause_Panel/Pause_Window/Home_Button", "GoToHome"},
      {"Pause_Panel/Pause_Window/Rate_Us_Button", "RateUs"},
  };
  for (const auto& [path, method] : bindings) {
    GameObject* go = HudObject(path);
    ASSERT_NE(go, nullptr) << path;
    auto* button = go->GetComponent<engine::ui::Button>();
    ASSERT_NE(button, nullptr) << path;
    // This count must stop the test on failure, because the next line indexes the first call. It
    // also rejects a button with a second operation bound to it.
    ASSERT_EQ(button->onClick.PersistentCount(), 1) << path;
    const engine::PersistentCall& call = button->onClick.persistentCalls()[0];
    EXPECT_EQ(call.methodName, method) << path;
    // The method name is only text, so the target is compared as well: the right name bound to
    // another object would fail. Only pause and resume are actually clicked below; the other
    // bindings are checked without being run.
    EXPECT_EQ(call.target.GetObject(), ui) << path;
  }

  // Pressing pause as a player would opens the pause menu and freezes time; resume undoes it.
  GameObject* pausePanel = HudObject("Pause_Panel");
  ASSERT_NE(pausePanel, nullptr);
  auto* pause = HudObject("HUD/Pause_Button")->GetComponent<engine::ui::Button>();
  ASSERT_TRUE(engine::ui::Click(*pause));
  world.Step();
  world.Step();
  EXPECT_TRUE(pausePanel->activeSelf());
  EXPECT_EQ(engine::Time::timeScale, 0.f);
  auto* resume =
      HudObject("Pause_Panel/Pause_Window/Resume_Button")->GetComponent<engine::ui::Button>();
  // This click happens while the time scale is 0, so button handling and the resume operation must
  // not wait on scaled time, or the menu could never be closed.
  ASSERT_TRUE(engine::ui::Click(*resume));
  world.Step();
  world.Step();
  EXPECT_FALSE(pausePanel->activeSelf());
  EXPECT_EQ(engine::Time::timeScale, 1.f);
}

TEST_F(GamePlaySceneTest, OnePressBringsTheTutorialPatientOntoTheHookWithinTwoSeconds) {
  // The base fixture leaves the setting alone unless the player is a returning one, so this guards
  // against a value carried in from elsewhere, which would change who arrives.
  ASSERT_EQ(SettingsKeys::kTutorialCompleted.Get(), 0) << "a fresh install";
  // Starting the conveyor directly skips the buzzer's hand press, so the two-second limit measures
  // the conveyor alone.
  hanger->MoveSequence();
  ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 2.0));
  // Searching backwards from position 0 is a prefix test: a name with something appended still
  // matches, while one that merely contains the text further on does not.
  EXPECT_EQ(gm->Current_Fruit->name.rfind("Patient_Apple_Tutorial", 0), 0u)
      << gm->Current_Fruit->name;
  EXPECT_EQ(gm->Current_Fruit->transform()->parent(), gm->Fruit_spawn_point.Get());

  // The wait counts from the moment the patient exists, not from the press. By its end the
  // carriage must be at the middle stop with the moving flag cleared.
  world.RunFor(1.1);
  EXPECT_LT(glm::distance(CarriageTransform()->position(), hanger->Mid_target->position()), 1e-3f);
  EXPECT_FALSE(hanger->ismoving);
  EXPECT_EQ(RowLabels(*board), (std::vector<std::string>{"Stuckbales", "Pregnant", "Staple"}));
  EXPECT_FALSE(board->Next_Patient_text->activeSelf());
  EXPECT_FALSE(hanger->patientcall->GetComponent<engine::BoxCollider>()->enabled())
      << "locked until the tutorial's last task";
  EXPECT_EQ(Problems(world), "");
}

TEST_F(GamePlaySceneTest, AfterTheTutorialPatientsComeAndGoThroughTheBuzzer) {
  // The fixture has already loaded the scene as a fresh install, so only code that reads the
  // setting after this point sees the tutorial as completed. It has to be set before the first
  // call.
  SettingsKeys::kTutorialCompleted.Set(1);
  auto* buzzer = hanger->patientcall.Get();
  auto* box = buzzer->gameObject()->GetComponent<engine::BoxCollider>();

  // The buzzer's hand press: the right hand travels to the buzzer and back, then the hook moves.
  const Vec3 rest = gm->Right_hand->transform()->position();
  buzzer->Execute();
  world.RunFor(0.5);
  EXPECT_LT(glm::distance(gm->Right_hand->transform()->position(),
                          buzzer->transform()->position() + buzzer->offset),
            0.02f);
  // Together with the first wait this makes 1.05 seconds since the press: the hand is back and
  // exactly one call has been counted. The return is allowed 0.05 of distance, against 0.02 at the
  // buzzer.
  world.RunFor(0.55);
  EXPECT_EQ(hanger->callCount, 1);
  EXPECT_LT(glm::distance(gm->Right_hand->transform()->position(), rest), 0.05f);

  // The fixed second patient arrives with its own ailments; the buzzer unlocks on arrival.
  ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
  ASSERT_TRUE(gm->Current_Fruit);
  EXPECT_EQ(gm->Current_Fruit->name.rfind("Patient_Pear", 0), 0u) << gm->Current_Fruit->name;
  // One more frame after the ride ends gives the board, the buzzer lock and the prompt time to
  // settle before they are read.
  world.Step();
  EXPECT_EQ(RowLabels(*board), (std::vector<std::string>{"Cut", "Wash"}));
  EXPECT_TRUE(box->enabled());
  EXPECT_FALSE(hanger->press_Next->activeSelf());

  // The next press carries it away: destroyed, board cleared, prompt back.
  hanger->MoveSequence();
  // No frame has run since the call, so the lock must take effect within the call itself;
  // otherwise a second press could slip in while the hook is moving.
  EXPECT_FALSE(box->enabled());
  ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
  world.Step();
  EXPECT_FALSE(gm->Current_Fruit);
  EXPECT_TRUE(board->spawnedProblems.empty());
  EXPECT_TRUE(board->Next_Patient_text->activeSelf());
  EXPECT_TRUE(hanger->press_Next->activeSelf());
  EXPECT_TRUE(box->enabled());
  // Although the patient is carried away, the carriage must finish at the entry and not at the far
  // stop, because the next ride begins there.
  EXPECT_LT(glm::distance(CarriageTransform()->position(), hanger->Start_target->position()),
            1e-3f);

  // Later presses draw from the random templates.
  hanger->MoveSequence();
  // This is read straight after the call, without stepping the world, so the patient has to be
  // created inside the call and not by a later frame.
  ASSERT_TRUE(static_cast<bool>(gm->Current_Fruit)) << "spawned as the ride starts";
  const std::string name = gm->Current_Fruit->name;
  EXPECT_TRUE(std::any_of(hanger->Spawn_Fruit.begin(), hanger->Spawn_Fruit.end(),
                          [&](const auto& t) { return name.rfind(t->name, 0) == 0; }))
      << name;
  ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
  world.Step();
  // The draw is random, so the exact labels cannot be predicted; the test asks only for at least
  // one row.
  EXPECT_FALSE(board->spawnedProblems.empty());
  EXPECT_EQ(Problems(world), "");
}

// Templates are examined straight from the content, so this fixture takes the bare world and skips
// the cost and side effects of loading the clinic scene.
class GamePlayTemplatesTest : public engine::testing::WorldTest {};

TEST_F(GamePlayTemplatesTest, EveryTemplateLoads) {
  const std::vector<std::string> names = ShippedTemplates();
  // Without this stop, an empty template folder would let the loop below pass without checking
  // anything.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_NE(engine::Content::GetPrefab(name), nullptr) << name;
  }
  EXPECT_EQ(Problems(world), "");
}

TEST_F(GamePlayTemplatesTest, PatientsHangInAPoseAndShowTheirAilmentsOnlyWhenTreated) {
  // The set compares whole lists, order included: the same two ailments in reverse order count as
  // a different list.
  std::set<std::vector<Assign_roles::CustomEnum>> ailmentLists;
  int patients = 0;
  for (const std::string& name : ShippedTemplates()) {
    if (name.rfind("Patient_", 0) != 0) continue;
    ++patients;
    GameObject* tpl = engine::Content::GetPrefab(name);
    ASSERT_NE(tpl, nullptr) << name;
    EXPECT_NE(tpl->GetComponent<Fruit_Transform>(), nullptr) << name;
    auto* washed = tpl->GetComponent<Washed_status>();
    ASSERT_NE(washed, nullptr) << name;
    EXPECT_FALSE(washed->Washed);
    auto* roles = tpl->GetComponent<Assign_roles>();
    ASSERT_NE(roles, nullptr) << name;
    EXPECT_FALSE(roles->selectedEnums.empty()) << name;
    // The count is stored separately from the list, so adding an ailment to a template means
    // updating both.
    EXPECT_EQ(roles->numberOfdiseases, static_cast<int>(roles->selectedEnums.size())) << name;
    ailmentLists.insert(roles->selectedEnums);
    // The walk covers kinds up to Washing, including those missing from the patient's own list, so
    // a template needs parts even for ailments it does not start with. A kind added after Washing
    // would be left out.
    for (int k = 0; k <= static_cast<int>(Assign_roles::CustomEnum::Washing); ++k) {
      const auto kind = static_cast<Assign_roles::CustomEnum>(k);
      const auto& parts = PartsOf(*roles, kind);
      EXPECT_FALSE(parts.empty()) << name << " " << Assign_roles::NameOf(kind);
      for (const auto& p : parts) {
        ASSERT_TRUE(p) << name;
        // The part's own flag is tested, so a part hidden only by an inactive parent fails: it
        // would appear as soon as that parent was switched on.
        EXPECT_FALSE(p->activeSelf()) << name << "/" << p->name << " shows before treatment";
        EXPECT_TRUE(p->transform()->IsChildOf(*tpl->transform())) << name << "/" << p->name;
      }
    }
  }
  EXPECT_GE(patients, 3);
  // Duplicates collapse in the set, so four patients of which two share a list would give 3
  // against 4 and fail.
  EXPECT_EQ(static_cast<int>(ailmentLists.size()), patients) << "every patient has its own list";
}

}  // namespace
