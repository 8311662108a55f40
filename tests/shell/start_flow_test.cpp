// A fresh start as the executable makes it without --scene: the first scene of the build list,
// the main menu after the splash, Play clicked through the event system, the clinic, and the
// clinic's Home back to the menu.

#include <gtest/gtest.h>

#include <string>

#include "clinic/ui_manager.h"
#include "platform/scene/scene.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/view/screen.h"
#include "shell/main_menu.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::SceneManager;

std::string ActiveScene() {
  const engine::Scene* s = SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

bool ClickAndStep(engine::testing::World& world, const std::string& name) {
  GameObject* go = GameObject::Find(name);
  auto* b = go ? go->GetComponent<engine::ui::Button>() : nullptr;
  if (!b || !engine::ui::Click(*b)) return false;
  world.Step();
  world.Step();
  return true;
}

TEST(StartFlow, FromTheFirstSceneThroughTheMenuIntoTheClinicAndHomeAgain) {
  engine::testing::World world;
  engine::Screen::SetResolution(1920, 1080);
  const std::string first = SceneManager::GetSceneNameByBuildIndex(0);
  ASSERT_EQ(first, "Splash");
  ASSERT_TRUE(SceneManager::buildList().size() > 2);
  ASSERT_TRUE(world.LoadScene(first));

  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 10.5));
  world.Step();
  ASSERT_TRUE(ClickAndStep(world, "Play_Button"));
  ASSERT_TRUE(
      world.RunUntil([] { return engine::FindObjectOfType<FP::UIManager>() != nullptr; }, 3.0));
  EXPECT_EQ(ActiveScene(), "GamePlay");
  world.Step();

  ASSERT_TRUE(ClickAndStep(world, "Pause_Button"));
  // The pause's interstitial covers the game until the player closes it.
  auto* ad = engine::FindObjectOfType<engine::sdk::FullscreenAdOverlay>();
  ASSERT_NE(ad, nullptr);
  ASSERT_TRUE(world.RunUntil([ad] { return ad->canClose(); }, 10.0));
  ASSERT_TRUE(engine::ui::Click(*ad->closeButton()));
  world.Step();
  world.Step();
  EXPECT_EQ(engine::FindObjectOfType<engine::sdk::FullscreenAdOverlay>(), nullptr);
  ASSERT_TRUE(ClickAndStep(world, "Home_Button"));
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 3.0));
  world.Step();
  EXPECT_NE(GameObject::Find("Play_Button"), nullptr) << "Home lands on a working menu";
  EXPECT_EQ(world.CountLogged("Default"), 1) << "the save file is made once, on the splash";
}

}  // namespace
