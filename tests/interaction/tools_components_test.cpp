/*
 * Checks that the tool enum and the tool component classes can be found in the type registry under
 * the exact names and values listed, and exercises two small components directly. The first two
 * tests compare hand-written tables with the registry and need no world, while the last two build
 * their objects in the test world that the WorldTest fixture provides.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "interaction/attachables.h"
#include "interaction/next_tool_activation.h"
#include "interaction/tools_titles.h"
#include "platform/content/type_registry.h"
#include "support/world.h"

namespace {

TEST(ToolsTitlesTest, RegisteredByNameWithTheFixedValues) {
  const engine::EnumInfo* info =
      engine::TypeRegistry::Get().FindEnum(engine::detail::TypeKey<ToolsTitles>());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "ToolsTitles");
  const std::vector<std::pair<std::string, int>> expected = {
      {"waterGun", 0}, {"Stiching_Gun", 1}, {"Gun1", 2},    {"Gun2", 3}, {"BeardSpray", 4},
      {"Tweezer", 5},  {"Scalpel", 6},      {"Scanner", 7}, {"None", 8}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    // Starts at a value outside the table, so a lookup that reports success without writing v
    // still fails the comparison below.
    std::int64_t v = -1;
    ASSERT_TRUE(info->ValueOf(name, v));
    EXPECT_EQ(v, value);
  }
}

TEST(ToolsTypesTest, EveryClassIsRegisteredWithItsSceneFields) {
  // An empty field list still checks that the class itself is registered. Only the listed names
  // are looked up, so an extra field on a class does not fail the test.
  const std::vector<std::pair<std::string, std::vector<std::string>>> types = {
      {"ToolsManager",
       {"toolsData", "forceMultiplier", "maxHoldTime", "Throw_clip", "Tickling_audio",
        "fakeGunInHand", "Audio_source"}},
      {"ToolsData", {"toolInHand", "prefebTool", "detectionObject", "tool"}},
      {"ToolUsageTracker", {}},
      {"Attachables", {"Cut_Decal", "Angry_symbol", "Hearts"}},
      {"Next_tool_activation", {"Activate_Next"}},
      {"Tweezer", {"info"}},
      {"Scalpel", {"info"}},
      {"Stiching_Gun", {"info"}},
      {"worm_Scanner", {"info"}},
      {"Water_Gun", {"info"}},
      {"WaterGunPicker", {"price"}},
      {"AutoGun", {"price"}},
      {"BeardSpray", {"price"}},
      {"Scanner", {"price"}},
      {"HairTrimmer", {"price"}},
      {"GunInventory", {"currentGun"}},
      {"PhysicsPickup", {}},
  };
  for (const auto& [name, fields] : types) {
    SCOPED_TRACE(name);
    const engine::TypeInfo* type = engine::FindType(name);
    ASSERT_NE(type, nullptr);
    for (const auto& field : fields) {
      SCOPED_TRACE(field);
      EXPECT_NE(type->FindField(field), nullptr);
    }
  }
}

class ToolsComponentsTest : public engine::testing::WorldTest {};

TEST_F(ToolsComponentsTest, HeartShowsAndHidesEveryHeart) {
  auto* marks = world.Add<Attachables>("Patient");
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* heart = world.Create("Heart");
    heart->SetActive(false);
    marks->Hearts.push_back(heart);
  }
  // The null entry makes both Heart calls prove that they skip empty slots. The checking loops
  // stop at index 2 because index 3 must not be dereferenced.
  marks->Hearts.push_back(nullptr);
  marks->Heart(true);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(marks->Hearts[static_cast<std::size_t>(i)]->activeSelf());
  marks->Heart(false);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(marks->Hearts[static_cast<std::size_t>(i)]->activeSelf());
}

TEST_F(ToolsComponentsTest, ActivateRunsTheNextStepEventAndToleratesNone) {
  auto* next = world.Add<Next_tool_activation>("Patient");
  // Called with no listener attached, this must simply return. The counter is added afterwards, so
  // one run is expected rather than two.
  next->Activate();
  int runs = 0;
  next->Activate_Next.AddListener([&runs] { ++runs; });
  next->Activate();
  EXPECT_EQ(runs, 1);
}

}  // namespace
