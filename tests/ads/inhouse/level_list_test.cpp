// The shipped level screen with its in-house cards, against the dev server's catalogue served by a
// test server: where the cards land, what they show, that they never count as levels, and that
// the keyboard reaches every tile with the list scrolling along.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/adds.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/levels_ads_handler.h"
#include "platform/app/application.h"
#include "platform/input/input_injector.h"
#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "platform/view/screen.h"
#include "shell/level_selection.h"
#include "shell/settings_keys.h"
#include "support/http_server.h"
#include "support/world.h"

using namespace engine;
using engine::testing::HttpServer;
using engine::testing::World;
using engine::ui::Rect;

namespace {

std::vector<std::string> EntryNames(const Transform& content) {
  std::vector<std::string> names;
  for (const Transform* t : content.children()) names.push_back(t->gameObject()->name);
  return names;
}

class LevelListTest : public ::testing::Test {
 protected:
  LevelListTest() : server(Application::DefaultContentDir() / "dev-server") {
    Screen::SetResolution(1920, 1080);
    EXPECT_TRUE(GameServer::SetBaseUrl(server.BaseUrl()).ok());
    // Frames on the manual clock take no time: give the loopback server a moment each frame.
    HttpClient::Get().SetPollWait(20);
  }
  ~LevelListTest() override { GameServer::Reset(); }

  void Open() {
    ASSERT_TRUE(world.LoadScene("LevelSelection"));
    world.Step();
    screen = FindObjectOfType<LevelSelection>();
    ASSERT_NE(screen, nullptr);
    GameObject* board = GameObject::Find("Board");
    ASSERT_NE(board, nullptr);
    list = board->GetComponent<ui::ScrollRect>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->content);
  }
  std::vector<LevelsAdsHandler*> Cards() const { return FindObjectsOfType<LevelsAdsHandler>(); }
  bool AllCardsPlaced() const {
    const auto cards = Cards();
    return cards.size() == 3 &&
           std::ranges::all_of(cards, [](const LevelsAdsHandler* c) { return c->isPlaced(); });
  }
  Transform& Content() const { return *list->content->transform(); }
  ui::Button* Entry(const std::string& name) const {
    GameObject* go = GameObject::Find(name);
    if (go == nullptr) return nullptr;
    if (auto* b = go->GetComponent<ui::Button>()) return b;
    // A card's tap target is its ad window.
    return go->transform()->childCount() > 0
               ? go->transform()->GetChild(0)->gameObject()->GetComponent<ui::Button>()
               : nullptr;
  }
  bool InView(const ui::Button& b) const {
    const Rect view = list->ViewRect();
    const Rect r = b.GetComponent<ui::RectTransform>()->canvasRect();
    return r.min().x >= view.min().x && r.max().x <= view.max().x && r.min().y >= view.min().y &&
           r.max().y <= view.max().y;
  }
  void Tap(KeyCode key) {
    InputInjector::TapKey(key);
    world.Step();
    world.Step();
  }

  HttpServer server;
  World world;
  LevelSelection* screen = nullptr;
  ui::ScrollRect* list = nullptr;
};

TEST_F(LevelListTest, CardsJoinTheListAfterLevelsThreeSixAndNineOnceTheirAdsShow) {
  Open();
  ASSERT_TRUE(world.RunUntil([&] { return AllCardsPlaced(); }, 60.0));
  world.Step();  // one layout pass with every card in

  EXPECT_EQ(EntryNames(Content()),
            (std::vector<std::string>{"Level_1", "Level_2", "Level_3", "Level_Ad_1", "Level_4",
                                      "Level_5", "Level_6", "Level_Ad_2", "Level_7", "Level_8",
                                      "Level_9", "Level_Ad_3", "Level_10"}));
  EXPECT_EQ(SettingsKeys::kTotalLevels.Get(), 10) << "cards are not levels";
  EXPECT_EQ(screen->levels.size(), 10u);

  // The catalogue's first three apps, one per card, each with its picture and title.
  const char* titles[] = {"Orchard Rush", "Garden Doctor", "Plum Puzzle Paradise"};
  const Rect tile = screen->levels[0]->GetComponent<ui::RectTransform>()->canvasRect();
  for (int i = 0; i < 3; ++i) {
    GameObject* card = GameObject::Find("Level_Ad_" + std::to_string(i + 1));
    ASSERT_NE(card, nullptr);
    auto* handler = card->GetComponent<LevelsAdsHandler>();
    auto* slot = card->GetComponent<CrossPromoController>();
    EXPECT_EQ(handler->InhouseIndex, i);
    EXPECT_EQ(card->transform()->localScale(), Vec3(1.f));
    EXPECT_TRUE(slot->IsShowing);
    EXPECT_NE(slot->PromoImage->sprite, nullptr);
    EXPECT_EQ(handler->Title->text, titles[i]);
    const Rect r = card->GetComponent<ui::RectTransform>()->canvasRect();
    EXPECT_EQ(r.size(), tile.size()) << "a card is a tile of the grid";
  }
  // Two rows of seven cells: the second row starts with the second card.
  const Rect second =
      GameObject::Find("Level_Ad_2")->GetComponent<ui::RectTransform>()->canvasRect();
  EXPECT_EQ(second.x, tile.x);
  EXPECT_LT(second.y, tile.y);

  // A tap on a card opens its app's store page.
  ui::Button* card = Entry("Level_Ad_1");
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(ui::Click(*card));
  world.Step();
  world.Step();
  ASSERT_FALSE(Application::openedUrls().empty());
  EXPECT_NE(Application::openedUrls().back().find("id=com.tinyheron.orchardrush"),
            std::string::npos);
}

TEST_F(LevelListTest, WithAdsDisabledTheCardsAreGoneAndTheLevelsCloseUp) {
  Adds* adds = world.Add<Adds>("Adds");
  adds->DisableAds = Adds::Status::Yes;
  Open();
  ASSERT_EQ(Adds::Instance(), adds) << "the ad settings outlive the scene change";
  world.RunFor(1.0);
  EXPECT_TRUE(Cards().empty());
  EXPECT_EQ(GameObject::Find("Level_Ad_1"), nullptr);
  EXPECT_EQ(Content().childCount(), 10);
  EXPECT_EQ(SettingsKeys::kTotalLevels.Get(), 10);
  // Five to a row, as the board was laid out before it scrolled.
  const Rect l3 = Entry("Level_3")->GetComponent<ui::RectTransform>()->canvasRect();
  const Rect l4 = Entry("Level_4")->GetComponent<ui::RectTransform>()->canvasRect();
  const Rect l6 = Entry("Level_6")->GetComponent<ui::RectTransform>()->canvasRect();
  EXPECT_EQ(l4.x - l3.x, 250.f);
  EXPECT_EQ(l6.x, Entry("Level_1")->GetComponent<ui::RectTransform>()->canvasRect().x);
  EXPECT_TRUE(InView(*Entry("Level_10"))) << "ten levels fit the board";
}

TEST_F(LevelListTest, TheKeyboardWalksIntoTilesOutOfViewAndTheListFollows) {
  SettingsKeys::kUnlockLevel.Set(40);
  Open();
  ASSERT_TRUE(world.RunUntil([&] { return AllCardsPlaced(); }, 60.0));
  world.Step();
  ASSERT_FALSE(InView(*Entry("Level_10"))) << "thirteen tiles overflow the board";

  Tap(KeyCode::RightArrow);  // nothing selected yet: the first level
  ui::EventSystem& events = ui::EventSystem::Get();
  ASSERT_EQ(events.selected(), Entry("Level_1"));
  Tap(KeyCode::DownArrow);
  EXPECT_EQ(events.selected(), Entry("Level_Ad_2"));
  for (const char* next : {"Level_7", "Level_8", "Level_9", "Level_Ad_3", "Level_10"}) {
    Tap(KeyCode::RightArrow);
    ASSERT_EQ(events.selected(), Entry(next)) << next;
    EXPECT_TRUE(InView(*Entry(next))) << next << " scrolled into view";
    EXPECT_TRUE(Entry(next)->selectionMark->activeSelf()) << next;
  }
  EXPECT_FALSE(InView(*Entry("Level_1")));

  // Up to the top row and on to its last tile: the list's far end.
  Tap(KeyCode::UpArrow);
  EXPECT_EQ(events.selected(), Entry("Level_5"));
  Tap(KeyCode::RightArrow);
  EXPECT_EQ(events.selected(), Entry("Level_6"));
  EXPECT_FLOAT_EQ(list->horizontalNormalizedPosition(), 1.f);
  // Back along it to the start; the list follows the other way.
  for (const char* next : {"Level_5", "Level_4", "Level_Ad_1", "Level_3", "Level_2", "Level_1"}) {
    Tap(KeyCode::LeftArrow);
    ASSERT_EQ(events.selected(), Entry(next)) << next;
    EXPECT_TRUE(InView(*Entry(next))) << next;
  }
  EXPECT_FLOAT_EQ(list->horizontalNormalizedPosition(), 0.f);

  // Under the loading overlay no tile is reachable, scrolled out of view or not.
  screen->loading->SetActive(true);
  world.Step();
  for (const ui::Selectable* s : events.NavigableControls())
    EXPECT_FALSE(s->transform()->IsChildOf(Content())) << s->gameObject()->name;
  screen->loading->SetActive(false);
  world.Step();

  // Enter plays the selected level.
  Tap(KeyCode::Return);
  EXPECT_EQ(SettingsKeys::kActivity.Get(), 0);
}

TEST_F(LevelListTest, TheWheelAndADragScrollTheListSideways) {
  Open();
  ASSERT_TRUE(world.RunUntil([&] { return AllCardsPlaced(); }, 60.0));
  world.Step();
  const auto centre = ui::ScreenCenter(*list);
  ASSERT_TRUE(centre.has_value());
  InputInjector::MovePointer(*centre);
  InputInjector::ScrollWheel({0.f, -1.f});  // one step down: what is to the right
  world.Step();
  const float afterWheel = list->horizontalNormalizedPosition();
  EXPECT_GT(afterWheel, 0.f);
  EXPECT_LT(afterWheel, 1.f);

  // A drag to the right from a tile pulls the content back to the start and clicks nothing.
  InputInjector::PressPointer();
  world.Step();
  for (int i = 1; i <= 10; ++i) {
    InputInjector::MovePointer(*centre + Vec2(60.f * static_cast<float>(i), 0.f));
    world.Step();
  }
  InputInjector::ReleasePointer();
  world.Step();
  EXPECT_FLOAT_EQ(list->horizontalNormalizedPosition(), 0.f);
  EXPECT_TRUE(Application::openedUrls().empty()) << "a drag is no tap on a card";
}

}  // namespace
