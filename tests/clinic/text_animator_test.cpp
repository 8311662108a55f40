// Animated "waiting" texts: their dots, their pace, and stopping with the object.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clinic/text_animator.h"
#include "hud_fixture.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using hud_testing::HudPartsTest;

TEST_F(HudPartsTest, TextAnimatorCyclesZeroToThreeDotsEveryThreeTenths) {
  GameObject* go = nullptr;
  // The animator is added to an inactive object so that its text can be assigned before activation
  // starts the sequence.
  auto* animator = AddInactive<TextAnimator>("NextPatient", go);
  auto* text = go->AddComponent<engine::ui::Text>();
  animator->animatedText = text;
  go->SetActive(true);
  EXPECT_TRUE(animator->isAnimating);

  const std::string base = "Next patient is Waiting";
  // Seven entries cover one full cycle of four texts and most of the next, so the wrap from three
  // dots back to none is included.
  const std::vector<std::string> expected = {base, base + ".", base + "..", base + "...",
                                             base, base + ".", base + ".."};
  for (const std::string& shown : expected) {
    // The text is checked before time runs, so the bare base text must be there as soon as the
    // object is activated.
    EXPECT_EQ(text->text, shown);
    world.RunFor(0.3, 0.05);
  }
}

TEST_F(HudPartsTest, TextAnimatorStopsWhenDisabledAndKeepsItsPaceWhenReenabled) {
  GameObject* go = nullptr;
  auto* animator = AddInactive<TextAnimator>("NextPatient", go);
  auto* text = go->AddComponent<engine::ui::Text>();
  animator->animatedText = text;
  animator->baseText = "Wait";
  go->SetActive(true);
  world.RunFor(0.3, 0.05);
  ASSERT_EQ(text->text, "Wait.");

  animator->SetEnabled(false);
  EXPECT_FALSE(animator->isAnimating);
  // Three further changes would fit into 0.9 s. The text keeps its last dot rather than returning
  // to the base.
  world.RunFor(0.9, 0.05);
  EXPECT_EQ(text->text, "Wait.") << "stopped";

  // Off and on again within one step: one sequence, from no dots, one step per 0.3 s.
  animator->SetEnabled(true);
  // The first sequence is 0.1 s old when it is switched off and on. Had it survived, it would add
  // a dot 0.2 s later, inside the 0.25 s run below; the unchanged "Wait" there shows that only the
  // new sequence is running.
  world.RunFor(0.1, 0.05);
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  EXPECT_EQ(text->text, "Wait");
  world.RunFor(0.25, 0.05);
  EXPECT_EQ(text->text, "Wait");
  world.RunFor(0.05, 0.05);
  EXPECT_EQ(text->text, "Wait.");
  world.RunFor(0.3, 0.05);
  EXPECT_EQ(text->text, "Wait..");

  // Deactivating the object ends the sequence; activating it starts again.
  go->SetActive(false);
  EXPECT_FALSE(animator->isAnimating);
  go->SetActive(true);
  EXPECT_EQ(text->text, "Wait");
  world.RunFor(0.3, 0.05);
  EXPECT_EQ(text->text, "Wait.");
}

}  // namespace
