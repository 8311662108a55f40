// The wash progress: the counting rules on top of the painting kit, the slider and percentage,
// finishing a part and the whole washing, and the HUD wiring of a washable patient.

#include <gtest/gtest.h>

#include "procedures/texture_status.h"
#include "washing_fixture.h"

using namespace washing_testing;
using engine::Ref;

namespace {

class WashProgress : public WashingRig {};

class Accuracy : public WashingRig, public ::testing::WithParamInterface<float> {};

// The part finishes exactly when its clean count reaches AccuracyLevel percent of the mask:
// one texel short it does not, with that texel it does (clean texture shown, no more paint).
TEST_P(Accuracy, APartFinishesAtItsShareOfTheMask) {
  const float accuracy = GetParam();
  Part part = AddPart("Part", {0, 0, 0}, accuracy);
  Activate();
  int finishes = 0;
  props->Complete_event.AddListener([&finishes] { ++finishes; });
  const int goal = static_cast<int>(kTexels * kTexels * accuracy / 100.f);

  part.PaintTexels(0, goal - 1);
  part.counter->SetEnabled(true);
  part.counter->ReadBack();
  EXPECT_EQ(part.counter->total, goal);
  EXPECT_EQ(part.counter->countA, goal - 1);
  EXPECT_FALSE(part.paint->finished());
  EXPECT_TRUE(part.texture->enabled());

  part.PaintTexels(goal - 1, 1);
  part.counter->ReadBack();
  EXPECT_TRUE(part.paint->finished());
  EXPECT_FALSE(part.texture->enabled()) << "a finished part takes no more paint";
  EXPECT_EQ(part.renderer->materials()[0]->mainTexture(), part.paint->Texture);
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(slider->gameObject()->activeSelf()) << "the part's slider hides";
  EXPECT_FALSE(propText->gameObject()->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Levels, Accuracy, ::testing::Values(100.f, 80.f, 50.f));

struct UnreadableCase {
  const char* name;
  bool noMask;
  int maskSize;
  bool textureOff;
};

class UnreadablePart : public WashingRig, public ::testing::WithParamInterface<UnreadableCase> {};

// A part whose texels cannot be read counts as full, so it never blocks the washing.
TEST_P(UnreadablePart, CountsAsFull) {
  const UnreadableCase& c = GetParam();
  Part part = AddPart("Part", {0, 0, 0});
  Activate();
  part.counter->total = 40;
  part.counter->countA = 3;
  part.counter->maskTexture = c.noMask ? nullptr : Solid(255, 255, c.maskSize);
  part.texture->SetEnabled(!c.textureOff);
  part.counter->ReadBack();
  EXPECT_EQ(part.counter->countA, 40);
  EXPECT_EQ(part.counter->total, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePart,
                         ::testing::Values(UnreadableCase{"NoMask", true, kTexels, false},
                                           UnreadableCase{"MaskOfAnotherSize", false, 8, false},
                                           UnreadableCase{"TextureSwitchedOff", false, kTexels,
                                                          true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WashProgress, ReadBackWaitsWhileTheCounterIsNotChecking) {
  Part part = AddPart("Part", {0, 0, 0});
  Activate();
  part.PaintTexels(0, 10);
  part.counter->checkingCounter = false;
  part.counter->ReadBack();
  EXPECT_EQ(part.counter->countA, 0);
  part.counter->checkingCounter = true;
  part.counter->ReadBack();
  EXPECT_EQ(part.counter->countA, 10);
}

// A coarser read-back grid keeps the counts' meaning: texels of the whole picture.
TEST_F(WashProgress, ReadBackStepScalesTheCountsToThePicture) {
  Part part = AddPart("Part", {0, 0, 0});
  Activate();
  part.PaintTexels(0, 2 * kTexels);  // the top two rows
  part.counter->readbackStep = 2;
  part.counter->ReadBack();
  EXPECT_EQ(part.counter->total, kTexels * kTexels);
  EXPECT_EQ(part.counter->countA, 2 * kTexels);
}

struct PercentCase {
  float value;
  float maximum;
  const char* text;
};

class Percentage : public WashingRig, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(Percentage, ShowsOneDecimalAndAPercentSign) {
  Activate();
  slider->maxValue = GetParam().maximum;
  slider->SetValue(GetParam().value);
  washing->CalculatePercentage();
  EXPECT_EQ(percent->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, Percentage,
                         ::testing::Values(PercentCase{25, 200, "12.5%"},
                                           PercentCase{85, 200, "42.5%"},
                                           PercentCase{0, 200, "0.0%"},
                                           PercentCase{200, 200, "100.0%"}));

// An increase below 1 is not added, but the text is refreshed all the same.
TEST_F(WashProgress, SmallOrNegativeStepsOnlyRefreshTheText) {
  Activate();
  slider->maxValue = 200.f;
  slider->SetValue(25.f);
  for (int amount : {0, -7}) {
    percent->text = "stale";
    washing->AddTotal(amount);
    EXPECT_FLOAT_EQ(slider->value(), 25.f);
    EXPECT_EQ(percent->text, "12.5%");
  }
  washing->AddTotal(15);
  EXPECT_FLOAT_EQ(slider->value(), 40.f);
  EXPECT_EQ(percent->text, "20.0%");
  EXPECT_FALSE(washing->isComplete);
}

// Found full, the washing completes once: every part is shown clean at once, and the smile and
// the washing-complete event come 2 s later, not at once, and only once.
TEST_F(WashProgress, AFullSliderCompletesOnceAndSmilesTwoSecondsLater) {
  Part a = AddPart("Peel", {0, 0, 0});
  Part b = AddPart("Leaf", {2, 0, 0});
  Activate();
  int raised = 0;
  washing->TaskCompletedEvent.AddListener([&raised] { ++raised; });
  slider->maxValue = 100.f;
  slider->SetValue(100.f);
  washing->AddTotal(0);
  EXPECT_TRUE(washing->isComplete);
  for (const Part* p : {&a, &b}) {
    EXPECT_TRUE(p->paint->finished());
    EXPECT_EQ(p->renderer->materials()[0]->mainTexture(), p->paint->Texture);
    EXPECT_FALSE(p->counter->enabled());
    EXPECT_FALSE(p->paintable->enabled());
  }
  washing->Complete();
  washing->AddTotal(5);
  world.RunFor(1.9);
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(animator->IsName("Smile") || animator->GetNextStateInfo().IsName("Smile"));
  world.RunFor(0.2);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(animator->IsName("Smile") || animator->GetNextStateInfo().IsName("Smile"));
  world.RunFor(5.0);
  EXPECT_EQ(raised, 1) << "a second Complete() does nothing";
}

TEST_F(WashProgress, StartSequenceSwitchesPaintingAndCountingOffAfterAStepPerPart) {
  Part a = AddPart("Peel", {0, 0, 0});
  Part b = AddPart("Leaf", {2, 0, 0});
  holder->SetActive(true);
  world.RunFor(0.07);
  EXPECT_TRUE(a.paintable->enabled()) << "0.05 s per part: still going after one";
  world.RunFor(0.06);
  for (const Part* p : {&a, &b}) {
    EXPECT_FALSE(p->paintable->enabled());
    EXPECT_FALSE(p->counter->enabled());
  }
  EXPECT_EQ(washing->Slider.Get(), slider);
  EXPECT_EQ(washing->PercentageText.Get(), percent);
}

// Enabled, the patient wires the HUD to its progress; enabled again, it binds each listener once.
TEST_F(WashProgress, WiringToTheHudOnEnableBindsEachListenerOnce) {
  slider->SetValue(0.6f);
  percent->text = "60";
  Activate();
  EXPECT_FLOAT_EQ(slider->value(), 0.f);
  EXPECT_EQ(percent->text, "0");
  EXPECT_EQ(props->PropSlider.Get(), slider);
  EXPECT_EQ(props->PropText.Get(), propText);
  holder->SetActive(false);
  holder->SetActive(true);
  EXPECT_EQ(props->Complete_event.ListenerCount(), 1);
  EXPECT_EQ(washing->TaskCompletedEvent.ListenerCount(), 1);
}

TEST_F(WashProgress, TextureStatusSwitchesTheListedPaintableTexturesOff) {
  Part a = AddPart("Peel", {0, 0, 0});
  Part b = AddPart("Leaf", {2, 0, 0});
  auto* status = world.Add<TextureStatus>("TextureStatus");
  status->meshes = {Ref<engine::GameObject>(a.object)};
  Activate();
  EXPECT_FALSE(a.texture->enabled());
  EXPECT_TRUE(b.texture->enabled());
}

}  // namespace
