/*
 * Checks how in-house cards share a level list with real levels, on a small list built by hand. A
 * card records its sibling index, leaves the content while it has no ad to show, and returns when
 * its slot's window becomes active. The cases create their cards before the first world step,
 * because indexes are handed out and cards taken out of the list by the time that step ends.
 */
#include "ads/inhouse/levels_ads_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/inhouse/cross_promo_controller.h"
#include "platform/scene/transform.h"
#include "platform/ui/scroll_rect.h"
#include "support/world.h"

using namespace engine;
using engine::testing::WorldTest;

namespace {

// Level cards are built as the level list holds them: a scroll view whose content has levels and
// in-house cards among them. The card's handler is added after its slot, as in the scene data.
class LevelsAdsHandlerTest : public WorldTest {
 protected:
  LevelsAdsHandlerTest() {
    GameObject* view = world.Create("List");
    list = view->AddComponent<ui::ScrollRect>();
    content = world.Create("Content", view->transform());
    list->content = content->AddComponent<ui::RectTransform>();
    // Two levels come first, so the first card made by Card() has sibling index 2.
    for (int i = 0; i < 2; ++i) world.Create("Level", content->transform());
  }

  LevelsAdsHandler* Card() {
    GameObject* card = world.Create("Card", content->transform());
    GameObject* window = world.Create("Window", card->transform());
    auto* slot = card->AddComponent<CrossPromoController>();
    slot->inHouse = InHouse::LevelAd;
    slot->PromoWindow = window;
    return card->AddComponent<LevelsAdsHandler>();
  }

  ui::ScrollRect* list = nullptr;
  GameObject* content = nullptr;
};

TEST_F(LevelsAdsHandlerTest, AtMostThreeCardsTakeTheIndexesInTurn) {
  // Held through Ref, because the fourth card is destroyed during the step and a raw pointer to it
  // would dangle instead of reading as null.
  std::vector<Ref<LevelsAdsHandler>> cards;
  for (int i = 0; i < 4; ++i) cards.emplace_back(Card());
  world.Step();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(cards[i].Get(), nullptr);
    EXPECT_EQ(cards[i]->GetIndex(), i);
    EXPECT_FALSE(cards[i]->useVideo) << "no video list: pictures";
  }
  EXPECT_EQ(cards[3].Get(), nullptr) << "a fourth card destroys itself";
}

TEST_F(LevelsAdsHandlerTest, ACardLeavesTheListUntilItsAdShowsThenReturnsInPlace) {
  LevelsAdsHandler* card = Card();
  world.Step();
  EXPECT_EQ(card->SiblingIndex, 2);
  EXPECT_NE(card->transform()->parent(), content->transform()) << "an empty card leaves no gap";
  world.RunFor(0.5);
  EXPECT_FALSE(card->isPlaced());

  card->m_ScrollViewAdd->PromoWindow->SetActive(true);
  world.Step();
  EXPECT_TRUE(card->isPlaced());
  EXPECT_EQ(card->transform()->parent(), content->transform());
  EXPECT_EQ(card->transform()->GetSiblingIndex(), 2);
}

TEST_F(LevelsAdsHandlerTest, CardsComingBackInAnyOrderKeepTheOrderTheSceneGaveThem) {
  // Content: Level, Level, A, Level, B, C, Level (two cards side by side at the end).
  LevelsAdsHandler* a = Card();
  world.Create("Level", content->transform());
  LevelsAdsHandler* b = Card();
  LevelsAdsHandler* c = Card();
  world.Create("Level", content->transform());
  world.Step();
  EXPECT_EQ(a->SiblingIndex, 2);
  EXPECT_EQ(b->SiblingIndex, 4) << "counted as the scene placed it, not after A left";
  EXPECT_EQ(c->SiblingIndex, 5);
  // C returns first, when the content holds just four levels and its index 5 lies past the end.
  // Inserting at the raw index would append it, and A at 2 and B at 4 would then give Level,
  // Level, A, Level, B, Level, C, with the last level on the wrong side of C.
  for (LevelsAdsHandler* card : {c, a, b}) {
    card->m_ScrollViewAdd->PromoWindow->SetActive(true);
    world.Step();
  }
  std::vector<std::string> order;
  for (const Transform* t : content->transform()->children())
    order.push_back(t->gameObject()->name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Level", "Level", "Card", "Level", "Card", "Card", "Level"}));
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 2);
  EXPECT_EQ(b->transform()->GetSiblingIndex(), 4);
  EXPECT_EQ(c->transform()->GetSiblingIndex(), 5);
}

}  // namespace
