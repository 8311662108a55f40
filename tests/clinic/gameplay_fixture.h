#pragma once
// The shipped clinic scene loaded for a test, with the moves a player makes: turning to aim and
// pressing HUD buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager.h"
#include "platform/app/application.h"
#include "platform/input/first_person_controller.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/view/screen.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace gameplay_testing {

using engine::GameObject;
using engine::LogLevel;
using engine::Transform;
using engine::Vec3;

/// Lines at warning level or above, one per line, for failure messages.
inline std::string Problems(const engine::testing::World& world) {
  std::string out;
  for (const auto& line : world.logs()) {
    if (line.level >= LogLevel::Warning) out += line.text + "\n";
  }
  return out;
}

/// An object below the active HUD canvas, found even while it (or a parent) is inactive.
inline engine::GameObject* HudObject(std::string_view path) {
  GameObject* canvas = GameObject::Find("HUD_Canvas");
  Transform* t = canvas ? canvas->transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}

inline std::vector<std::string> ShippedTemplates() {
  std::vector<std::string> names;
  const auto dir = engine::Application::DefaultContentDir() / "prefabs";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    const std::string suffix = ".prefab.json";
    if (file.size() > suffix.size() && file.ends_with(suffix)) {
      names.push_back(file.substr(0, file.size() - suffix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class GamePlaySceneTest : public engine::testing::WorldTest {
 protected:
  /// A returning player has finished the first-run tutorial before the clinic opens; otherwise
  /// the clinic opens on a fresh install, with the tutorial holding the controls.
  virtual bool ReturningPlayer() const { return false; }

  void SetUp() override {
    engine::Screen::SetResolution(1920, 1080);
    if (ReturningPlayer()) SettingsKeys::kTutorialCompleted.Set(1);
    ASSERT_TRUE(world.LoadScene("GamePlay")) << Problems(world);
    // Start runs in the frame after activation.
    world.Step();
    gm = FP::GameManager::Instance();
    hanger = FP::Hanger::Instance();
    board = ScreenManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(hanger, nullptr);
    ASSERT_NE(board, nullptr);
  }

  Transform* CarriageTransform() const { return hanger->Hanger_obj->transform(); }

  /// Turns the rig (yaw) and the camera (pitch) to face `point`, as the look control would.
  void AimAt(const Vec3& point) {
    Transform* cam = GameObject::FindWithTag("MainCamera")->transform();
    const Vec3 d = point - cam->position();
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = glm::degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    gm->player->SetRotation(engine::math::Euler({0.f, yaw, 0.f}));
    // The look control pitches its view, which carries the camera and the hands.
    auto* look = gm->player->gameObject()->GetComponent<engine::FirstPersonController>();
    Transform* view = look && look->cameraTransform ? look->cameraTransform.Get() : cam;
    view->SetLocalRotation(engine::math::Euler({pitch, 0.f, 0.f}));
    world.Step();
    world.Step();
    EXPECT_GT(glm::dot(cam->forward(), glm::normalize(d)), 0.999f);
  }

  /// Clicks a HUD button as a player would, once it shows.
  void PressHud(const engine::ui::Button& button) {
    ASSERT_TRUE(button.gameObject()->activeInHierarchy()) << button.gameObject()->name;
    ASSERT_TRUE(engine::ui::Click(button));
    world.Step();
    world.Step();
  }

  FP::GameManager* gm = nullptr;
  FP::Hanger* hanger = nullptr;
  ScreenManager* board = nullptr;
};

class ReturningPlayerSceneTest : public GamePlaySceneTest {
 protected:
  bool ReturningPlayer() const override { return true; }
};

/// A returning player with the HUD, the detection and the tools at hand: calls patients and
/// takes instruments through the HUD, as a person does.
class ReturningPlayerToolsTest : public ReturningPlayerSceneTest {
 protected:
  void SetUp() override {
    ReturningPlayerSceneTest::SetUp();
    hud = FP::UIManager::Instance();
    detection = engine::FindObjectOfType<DetectionSystem>();
    tools = ToolsManager::Instance();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(detection, nullptr);
    ASSERT_NE(tools, nullptr);
    world.RunFor(0.5);
  }

  void CallPatient() {
    AimAt(hanger->patientcall->transform()->position());
    PressHud(*hud->actionButton);
    ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
    ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
  }

  void Take(const std::string& pickup) {
    engine::GameObject* go = engine::GameObject::Find(pickup);
    ASSERT_NE(go, nullptr) << pickup;
    AimAt(go->transform()->position());
    ASSERT_EQ(detection->target.Get(), go) << pickup;
    PressHud(*hud->actionButton);
  }

  FP::UIManager* hud = nullptr;
  DetectionSystem* detection = nullptr;
  ToolsManager* tools = nullptr;
};

}  // namespace gameplay_testing
