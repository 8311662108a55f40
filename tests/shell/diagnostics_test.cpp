// The frame counter's long-run average and the render-scale slider.

#include <gtest/gtest.h>

#include "platform/render/render_system.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "shell/fps_display.h"
#include "shell/render_scale_.h"
#include "support/world.h"

namespace {

using engine::testing::World;

// Steps a World by hand with chosen frame lengths and compares the numbers and texts that the two
// components produce. The frame counter writes to a text it is given, while the render scale goes
// from slider to renderer and back to a text, so each test wires those references before its first
// step.
TEST(FPSDisplayTest, ShowsTheAverageSinceLaunchNotTheLastSecond) {
  World world;
  auto* text = world.Add<engine::ui::Text>("FPS");
  auto* fps = world.Add<FPSDisplay>("Counter");
  fps->display_Text = text;
  // 570 frames in the first 9 s, then a slow last second at 30 frames.
  for (int i = 0; i < 570; ++i) world.Step(9.0 / 570.0);
  // In all 600 frames pass in 10 s, which is 60. The last second alone would give 30, and the
  // first nine about 63.
  for (int i = 0; i < 30; ++i) world.Step(1.0 / 30.0);
  EXPECT_EQ(fps->avgFrameRate, 60);
  EXPECT_EQ(text->text, "60 FPS");
}

TEST(RenderScaleTest, TheSliderSetsTheRendererScaleAndShowsIt) {
  World world;
  auto* slider = world.Add<engine::ui::Slider>("Slider");
  slider->minValue = 0.f;
  slider->maxValue = 2.f;
  auto* value = world.Add<engine::ui::Text>("Value");
  auto* scale = world.Add<RenderScale_>("Render Scale");
  scale->m_Test = slider;
  scale->Value = value;
  world.Step();
  EXPECT_FLOAT_EQ(engine::render::RenderSystem::Get().renderScale(), 1.f)
      << "nothing happens until the slider moves";

  slider->onValueChanged.AddListener([scale](float) { scale->Update_RenderScale(); });
  slider->SetValue(0.75f);
  EXPECT_FLOAT_EQ(engine::render::RenderSystem::Get().renderScale(), 0.75f);
  EXPECT_EQ(value->text, "0.75");
  // The slider's own range allows 0, so a text of 0.25 has to come from reading the scale back
  // from the renderer after the set.
  slider->SetValue(0.f);
  EXPECT_EQ(value->text, "0.25") << "the renderer's floor is shown, not the slider's";
}

}  // namespace
