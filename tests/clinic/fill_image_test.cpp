// Fill bars that grow at their rate in game time and stop full.

#include <gtest/gtest.h>

#include <string>

#include "clinic/fill_image.h"
#include "hud_fixture.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Time;
using hud_testing::HudPartsTest;

TEST_F(HudPartsTest, FillImageFillsAtItsRateAndStopsFull) {
  GameObject* go = nullptr;
  auto* fill = AddInactive<FillImage>("Bar", go);
  auto* image = go->AddComponent<engine::ui::Image>();
  image->type = engine::ui::ImageType::Filled;
  image->SetFillAmount(0.f);
  fill->image = image;
  fill->FillAmount = 0.25f;
  fill->Speed = 2.f;  // 0.5 a second
  go->SetActive(true);

  world.RunFor(1.0);
  EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f);
  Time::timeScale = 0.f;
  world.RunFor(1.0);
  EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f) << "game time";
  Time::timeScale = 1.f;
  world.RunFor(1.2);
  EXPECT_EQ(image->fillAmount(), 1.f);

  // Full, the sequence has ended: an emptied bar stays empty.
  image->SetFillAmount(0.f);
  world.RunFor(0.5);
  EXPECT_EQ(image->fillAmount(), 0.f);
}

}  // namespace
