// SaveManager: the cash account in the settings store and the "$" texts that show it.

#include "shell/save_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::ui::Text;

class SaveManagerTest : public engine::testing::WorldTest {
 protected:
  // A SaveManager whose texts are set before it wakes, as a scene would have them.
  SaveManager* Make(int texts) {
    engine::GameObject* go = world.Create("Economy");
    // Adding the component to an inactive object holds back its waking. On an active object it
    // would wake inside AddComponent, with Cashtxt still empty, and the texts would miss the first
    // refresh.
    go->SetActive(false);
    auto* sm = go->AddComponent<SaveManager>();
    for (int i = 0; i < texts; ++i) {
      auto* t = world.Add<Text>("Cash " + std::to_string(i));
      this->texts.push_back(t);
      sm->Cashtxt.push_back(t);
    }
    go->SetActive(true);
    return sm;
  }
  std::vector<Text*> texts;
};

TEST_F(SaveManagerTest, ShowsTheBalanceWhenItWakes) {
  // The balance is stored before Make, because waking is what puts it into the texts.
  SettingsKeys::kCash.Set(1250);
  Make(2);
  for (Text* t : texts) EXPECT_EQ(t->text, "$1250");
}

TEST_F(SaveManagerTest, SpendingRefreshesEveryText) {
  SettingsKeys::kCash.Set(1000);
  SaveManager* sm = Make(3);
  // Cashtxt still lists the destroyed text, so the refresh has to pass over a dead entry in the
  // middle and still reach the third one.
  engine::DestroyImmediate(texts[1]->gameObject());  // a text gone from the scene is skipped

  sm->AddCash(-300);
  // Reads the store by its literal key, which pins the name that other code shares.
  EXPECT_EQ(engine::Prefs::GetInt("Cash"), 700);
  EXPECT_EQ(sm->Cash(), 700);
  EXPECT_EQ(texts[0]->text, "$700");
  EXPECT_EQ(texts[2]->text, "$700");
}

TEST_F(SaveManagerTest, AssigningCashAdds) {
  SettingsKeys::kCash.Set(5);
  SaveManager* sm = Make(1);
  // SetCash adds to the balance instead of replacing it: 5 stored and 10 set give 15.
  sm->SetCash(10);
  EXPECT_EQ(sm->Cash(), 15);
  EXPECT_EQ(texts[0]->text, "$15");
}

TEST_F(SaveManagerTest, HaveCashComparesWithTheStoredBalance) {
  SaveManager* sm = Make(0);
  struct Case {
    int stored, cost;
    bool enough;
  };
  // An exact match is enough, and negative numbers compare as usual: -50 covers a cost of -60.
  for (const Case& c : std::vector<Case>{
           {700, 700, true}, {700, 701, false}, {700, 0, true}, {0, 1, false}, {-50, -60, true}}) {
    // The store is changed without telling the manager, so HaveCash has to read it on each call.
    SettingsKeys::kCash.Set(c.stored);
    EXPECT_EQ(sm->HaveCash(c.cost), c.enough) << c.stored << " for " << c.cost;
  }
}

TEST_F(SaveManagerTest, TheBalanceStaysInTheIntRange) {
  SaveManager* sm = Make(1);
  // 2147483642 plus 100 does not fit an int, so the balance has to stop at 2147483647; the lower
  // end mirrors this.
  SettingsKeys::kCash.Set(std::numeric_limits<int>::max() - 5);
  sm->AddCash(100);
  EXPECT_EQ(sm->Cash(), std::numeric_limits<int>::max());
  SettingsKeys::kCash.Set(std::numeric_limits<int>::min() + 5);
  sm->AddCash(-100);
  EXPECT_EQ(sm->Cash(), std::numeric_limits<int>::min());
  EXPECT_EQ(texts[0]->text, "$" + std::to_string(std::numeric_limits<int>::min()));
}

TEST_F(SaveManagerTest, ButtonsReachItByName) {
  SettingsKeys::kCash.Set(100);
  SaveManager* sm = Make(1);
  EXPECT_TRUE(engine::CallMethod(*sm, "AddCash", 50));
  EXPECT_EQ(texts[0]->text, "$150");
  engine::Prefs::SetInt("Cash", 7);  // written behind its back, e.g. by the clinic economy
  // Writing to the store does not touch the texts; calling Init again brings them up to date.
  EXPECT_TRUE(engine::CallMethod(*sm, "Init"));
  EXPECT_EQ(texts[0]->text, "$7");
}

TEST_F(SaveManagerTest, TheFirstOneStaysRegistered) {
  EXPECT_EQ(SaveManager::Instance(), nullptr);
  SaveManager* first = Make(0);
  SaveManager* second = Make(0);
  EXPECT_EQ(SaveManager::Instance(), first);
  engine::DestroyImmediate(first->gameObject());
  // The second manager takes over as soon as the first is destroyed, with no frame in between.
  EXPECT_EQ(SaveManager::Instance(), second);
}

}  // namespace
