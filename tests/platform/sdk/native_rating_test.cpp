// The rating dialog stand-in: recorded without a window, an overlay with one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/destroy.h"
#include "platform/sdk/native_rating.h"
#include "platform/sdk/native_rating_dialog.h"
#include "platform/ui/ui.h"
#include "platform/view/screen.h"
#include "support/world.h"

namespace engine::testing {
namespace {

using namespace engine::sdk;

// Drives the dialog through the real event system at a fixed screen size, which the full-screen
// button in one of the tests relies on. Callbacks are counted, so a close reported twice fails
// just like one that never comes.
class NativeRatingTest : public WorldTest {
 protected:
  void SetUp() override { Screen::SetResolution(1920, 1080); }

  NativeRating& rating() { return NativeRating::Get(); }

  /// Clicks through the event system as a player would; two frames.
  void Click(const Component* control) {
    // Both assertions leave only this helper. A null control therefore fails the test without
    // being dereferenced, but the caller carries on.
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(ui::Click(*control));
    world.Step();
    world.Step();
  }

  int closedCalls = 0;
  // The returned callback refers to the fixture, so every callback made here adds to the same
  // counter.
  std::function<void()> CountClose() {
    return [this] { ++closedCalls; };
  }
};

TEST_F(NativeRatingTest, WithoutAWindowTheRequestIsRecordedAndClosesInTheNextFrame) {
  rating().ShowRatingDialog(CountClose());
  EXPECT_EQ(closedCalls, 0) << "never inside the request";
  EXPECT_FALSE(rating().IsShowing());
  EXPECT_EQ(GameObject::Find("NativeRatingDialog"), nullptr);
  world.Step();
  EXPECT_EQ(closedCalls, 1);
  world.Step();
  EXPECT_EQ(closedCalls, 1);
  ASSERT_EQ(rating().requests().size(), 1u);
  // A request without a window still ends as closed. Game code waiting for the callback goes on,
  // and "shown" tells the two situations apart.
  EXPECT_FALSE(rating().requests()[0].shown);
  EXPECT_TRUE(rating().requests()[0].closed);
  EXPECT_TRUE(world.Logged("Rating dialog requested: recorded, no window to show it in"));
}

// Covers the ways to answer. The last star clicked counts: Star2, Star5, Submit gives 5. Submit
// without a star leaves the dialog up, so Star1 can still be clicked after it, and NotNow then
// discards that star and gives 0.
TEST_F(NativeRatingTest, TheOverlayAnswersWithTheStarsSubmittedOrNoneForNotNow) {
  struct Case {
    const char* name;
    std::vector<const char*> clicks;
    int stars;
    const char* logged;
  };
  const Case cases[] = {
      {"four stars", {"Star4", "Submit"}, 4, "Rating dialog closed: 4 star(s) submitted"},
      {"a change of mind",
       {"Star2", "Star5", "Submit"},
       5,
       "Rating dialog closed: 5 star(s) submitted"},
      {"not now", {"NotNow"}, 0, "Rating dialog closed without a rating"},
      {"submit needs a star",
       {"Submit", "Star1", "NotNow"},
       0,
       "Rating dialog closed without a rating"},
  };
  // Turns the overlay on explicitly, as without this a request in these tests is only recorded.
  rating().SetShowDialogs(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closedCalls = 0;
    world.ClearLogs();
    rating().ShowRatingDialog(CountClose());
    ASSERT_TRUE(rating().IsShowing());
    NativeRatingDialog* dialog = rating().dialog();
    ASSERT_NE(dialog, nullptr);
    for (const char* name : c.clicks) {
      // The dialog pointer was fetched once before the loop, so this check must pass before each
      // click that goes through it.
      ASSERT_NE(rating().dialog(), nullptr) << "closed before " << name;
      const std::string button = std::string(name);
      // The digit at the end of the name selects the star: for "Star4", '4' - '0' is 4. The casts
      // give the three branches one common type.
      Click(button == "Submit"   ? static_cast<Component*>(dialog->submitButton())
            : button == "NotNow" ? static_cast<Component*>(dialog->notNowButton())
                                 : static_cast<Component*>(dialog->star(button.back() - '0')));
    }
    world.Step();  // the answer reaches the game through the SDK dispatcher, after the click
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(rating().IsShowing());
    EXPECT_EQ(GameObject::Find("NativeRatingDialog"), nullptr) << "the overlay is gone";
    // Requests pile up over the cases, so the current one is the last.
    EXPECT_EQ(rating().requests().back().stars, c.stars);
    EXPECT_TRUE(rating().requests().back().shown);
    EXPECT_TRUE(world.Logged(c.logged));
  }
}

TEST_F(NativeRatingTest, TheOverlayTakesThePressesMeantForTheGameUnderIt) {
  auto* canvas = world.Add<ui::Canvas>("Hud");
  GameObject* go = world.Create("Pause", canvas->transform());
  auto* rect = go->AddComponent<ui::RectTransform>();
  // As large as the screen, so wherever the click lands, only the overlay can keep it from the
  // button.
  rect->sizeDelta = {1920.f, 1080.f};
  go->AddComponent<ui::Image>();
  auto* pause = go->AddComponent<ui::Button>();
  int paused = 0;
  pause->onClick.AddListener([&] { ++paused; });
  Click(pause);
  ASSERT_EQ(paused, 1) << "the game's button works before the dialog";

  rating().SetShowDialogs(true);
  rating().ShowRatingDialog();
  Click(pause);
  // Click() did not fail although the press was swallowed: ui::Click() returning true does not
  // mean that the control reacted, and the counter decides.
  EXPECT_EQ(paused, 1);
  Click(rating().dialog()->notNowButton());
  Click(pause);
  EXPECT_EQ(paused, 2) << "and again once it has gone";
}

TEST_F(NativeRatingTest, ASecondRequestWhileOneIsUpShowsNothingNew) {
  rating().SetShowDialogs(true);
  int first = 0, second = 0;
  rating().ShowRatingDialog([&] { ++first; });
  NativeRatingDialog* dialog = rating().dialog();
  rating().ShowRatingDialog([&] { ++second; });
  world.Step();
  // The second caller is answered in the next frame, while the first still waits for the player.
  // Each callback has to run exactly once, or one of the callers would hang or resume twice.
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(rating().dialog(), dialog);
  EXPECT_TRUE(world.Logged("Rating dialog requested while one is up: not shown again"));
  Click(dialog->star(3));
  Click(dialog->submitButton());
  world.Step();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  ASSERT_EQ(rating().requests().size(), 2u);
  // The stars go to the request that opened the dialog; the second is recorded as not shown.
  EXPECT_EQ(rating().requests()[0].stars, 3);
  EXPECT_FALSE(rating().requests()[1].shown);
}

TEST_F(NativeRatingTest, AnOverlayRemovedByAnyoneElseCountsAsDismissed) {
  rating().SetShowDialogs(true);
  rating().ShowRatingDialog(CountClose());
  // The star is chosen but never submitted, so the removal below must give 0 and not 5.
  Click(rating().dialog()->star(5));
  Destroy(rating().dialog()->gameObject());
  // Nobody pressed a button of the dialog, yet the callback must still come, or the game would
  // wait forever. Two frames leave room for the removal and for the answer that follows it.
  world.Step();
  world.Step();
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(rating().IsShowing());
  EXPECT_EQ(rating().requests()[0].stars, 0);
}

}  // namespace
}  // namespace engine::testing
