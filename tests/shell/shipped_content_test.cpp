// The game's shipped content: every scene of the build list and every template loads with its
// game components, without a warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/runtime/log.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::SceneManager;

TEST(ShippedContentTest, EverySceneAndTemplateLoadsCleanly) {
  const std::filesystem::path root = engine::Application::DefaultContentDir();
  std::vector<std::string> scenes, prefabs;
  for (const auto& e : std::filesystem::directory_iterator(root / "scenes")) {
    const std::string file = e.path().filename().string();
    // 11 is the length of ".scene.json", so "MainMenu.scene.json" becomes "MainMenu", the name the
    // scene is loaded by.
    if (file.ends_with(".scene.json")) scenes.push_back(file.substr(0, file.size() - 11));
  }
  for (const auto& e : std::filesystem::directory_iterator(root / "prefabs")) {
    const std::string file = e.path().filename().string();
    // 12 is the length of ".prefab.json".
    if (file.ends_with(".prefab.json")) prefabs.push_back(file.substr(0, file.size() - 12));
  }
  // Without this an empty directory would pass, since the loop over the scenes would check
  // nothing.
  ASSERT_FALSE(scenes.empty());

  engine::testing::World world;
  for (const auto& name : scenes) {
    SCOPED_TRACE(name);
    EXPECT_GE(SceneManager::GetBuildIndexByName(name), 0) << "not in build.json";
    EXPECT_TRUE(world.LoadScene(name));
    // One frame lets the components run, so what they log while starting is checked too.
    world.Step();
  }
  for (const auto& name : prefabs) {
    SCOPED_TRACE(name);
    EXPECT_NE(engine::Content::GetPrefab(name), nullptr);
  }
  // The log is checked once at the end and covers all scenes and templates, so a failure shows the
  // message but no scene name.
  for (const auto& line : world.logs()) {
    EXPECT_LT(line.level, engine::LogLevel::Warning) << line.text;
  }
}

}  // namespace
