// The stored cash: the first launch grant, adding and removing, and the cash effect.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <glm/glm.hpp>

#include "clinic/game_economy.h"
#include "hud_fixture.h"
#include "platform/content/content.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::SceneManager;
using hud_testing::HudPartsTest;

// Prefs are wiped before each case, so whether the key exists, and not its value, decides the
// grant. A stored 0 or -40 is kept as it is, and only the case with nothing stored ends at
// kStartingCash.
TEST_F(HudPartsTest, EconomyGrantsTheStartingBalanceOnlyOnTheFirstLaunch) {
  const struct {
    const char* name;
    bool stored;
    int value;
    int expected;
  } cases[] = {
      {"first launch", false, 0, GameEconomy::kStartingCash},
      {"saved balance", true, 250, 250},
      {"spent to nothing", true, 0, 0},
      {"in debt", true, -40, -40},
  };
  for (const auto& c : cases) {
    engine::Prefs::DeleteAll();
    if (c.stored) SettingsKeys::kCash.Set(c.value);
    auto* economy = world.Add<GameEconomy>("Economy");
    world.Step();
    EXPECT_EQ(economy->CurrentCash(), c.expected) << c.name;
    // The stored key must agree with the component, so the first launch grant has to be written to
    // prefs as well as held in memory.
    EXPECT_EQ(SettingsKeys::kCash.Get(), c.expected) << c.name;
    // Removed at once, so the next case starts with no earlier economy alive while it wipes and
    // refills the prefs.
    engine::DestroyImmediate(economy->gameObject());
  }
}

TEST_F(HudPartsTest, EconomyAddsAndRemovesWithoutALowerBound) {
  auto* economy = world.Add<GameEconomy>("Economy");
  world.Step();
  economy->AddCash(300);
  // The first launch grant of 1000 plus 300. Reading the key shows that AddCash stores the new
  // balance straight away.
  EXPECT_EQ(SettingsKeys::kCash.Get(), 1300);
  economy->RemoveCash(2000);
  EXPECT_EQ(economy->CurrentCash(), -700) << "callers check the balance first";
  economy->SetCurrentCash(5);
  EXPECT_EQ(SettingsKeys::kCash.Get(), 5);

  // Both ends of the int range saturate. One more than the maximum stays at the maximum, and
  // removing 10 from one above the minimum stops at the minimum, where plain signed arithmetic
  // would overflow.
  economy->SetCurrentCash(std::numeric_limits<int>::max());
  economy->AddCash(1);
  EXPECT_EQ(economy->CurrentCash(), std::numeric_limits<int>::max());
  economy->SetCurrentCash(std::numeric_limits<int>::min() + 1);
  economy->RemoveCash(10);
  EXPECT_EQ(economy->CurrentCash(), std::numeric_limits<int>::min());
}

TEST_F(HudPartsTest, CashParticlesAppearAtThePointAndGoAfterThreeSeconds) {
  auto* economy = world.Add<GameEconomy>("Economy");
  auto effect = engine::Content::LoadPrefabText(R"({"name": "Cash_Particles", "components": []})",
                                                "cash.prefab.json");
  ASSERT_TRUE(effect) << effect.error().message;
  economy->cashParticles = effect.value();
  engine::Transform* point = world.Create("Counter")->transform();
  point->SetPositionAndRotation({1.f, 2.f, 3.f}, engine::Quat(glm::radians(glm::vec3(0, 90, 0))));

  economy->InstantiateCashParticles(nullptr);  // no point: nothing
  economy->InstantiateCashParticles(point);
  // A Ref turns false once its object is destroyed, which lets the last checks ask about the copy
  // after its lifetime ends.
  engine::Ref<GameObject> copy;
  for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects()) {
    // Only the start of the name is compared, so a suffix on the copy's name does not matter.
    if (root->name.rfind("Cash_Particles", 0) == 0) {
      ASSERT_FALSE(copy) << "one copy";
      copy = root;
    }
  }
  ASSERT_TRUE(copy);
  EXPECT_LT(glm::distance(copy->transform()->position(), glm::vec3(1.f, 2.f, 3.f)), 1e-5f);
  // A quaternion and its negation describe the same rotation, so the absolute dot product is
  // compared with 1.
  EXPECT_GT(std::abs(glm::dot(copy->transform()->rotation(), point->rotation())), 0.9999f);
  world.RunFor(2.9);
  EXPECT_TRUE(copy);
  world.RunFor(0.2);
  EXPECT_FALSE(copy);

  economy->cashParticles = {};
  economy->InstantiateCashParticles(point);  // no template: nothing, no error
}

}  // namespace
