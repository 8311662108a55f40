// The splash and the loading-screen parts: the splash's fixed 10 s, the animated "Loading" text,
// the icons started once each in a random order, the random background, the self-removing object,
// the sliding material and the panel shown while a load runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/adds.h"
#include "platform/media/sprite.h"
#include "platform/render/material.h"
#include "platform/runtime/random.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/view/screen.h"
#include "shell/animate_loading.h"
#include "shell/destroy_on_load.h"
#include "shell/loading_script.h"
#include "shell/loading_test.h"
#include "shell/loading_text.h"
#include "shell/random_bg.h"
#include "shell/splash.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::SceneManager;
using engine::TweenAnimation;
using engine::testing::World;

// Drives the splash and the loading parts through a World whose clock moves only when a test steps
// it, so times can be checked to the frame. Scene tests watch the name of the active scene, which
// reads as empty when there is none, while component tests build a few objects and look at their
// texts, sprites, tweens or material. References are set before the step or the activation that
// makes a component use them. Where an object is expected to disappear, a Ref stands in for the
// raw pointer.
std::string ActiveScene() {
  const engine::Scene* s = SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

// ---------------------------------------------------------------------------------------------
// Splash
// ---------------------------------------------------------------------------------------------

struct FrameRate {
  const char* name;
  double dt;
};

// GoogleTest finds this through the argument's namespace and prints the name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const FrameRate& f, std::ostream* os) { *os << f.name; }

// GoogleTest builds a new fixture for each parameter, so each frame rate starts in a World of its
// own.
class SplashPacing : public ::testing::TestWithParam<FrameRate> {
 protected:
  World world;
};

// However short or long the frames, the menu comes after 10 s of game time and not a frame before.
TEST_P(SplashPacing, LoadsTheMenuOnlyAfterTenSeconds) {
  // Set to the other value first, so that the NeverSleep seen after one frame can only have been
  // set by the splash.
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::SystemSetting);
  ASSERT_TRUE(world.LoadScene("Splash"));
  const double dt = GetParam().dt;
  const double start = engine::Time::time;
  world.Step(dt);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  // Steps as long as the next frame would still end before the 10 s, with a small margin for
  // rounding in the summed time. At 1/3 s a frame the loop stops after 29 frames, at 9.667 s,
  // because the next would land on 10 s.
  while (engine::Time::time - start + dt < Splash::kSplashSeconds - 1e-6) {
    world.Step(dt);
    ASSERT_EQ(ActiveScene(), "Splash") << "after " << engine::Time::time - start << " s";
    // The menu must not be loaded yet at all, not even behind the splash.
    ASSERT_EQ(SceneManager::GetSceneByName("MainMenu"), nullptr);
  }
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 1.0, dt));
}

// The names given here become part of the test names, which is why they hold letters and digits
// alone.
INSTANTIATE_TEST_SUITE_P(Machines, SplashPacing,
                         ::testing::Values(FrameRate{"Fast240Hz", 1.0 / 240.0},
                                           FrameRate{"Normal60Hz", 1.0 / 60.0},
                                           FrameRate{"Slow3Hz", 1.0 / 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplashScene, AFailedLoadLeavesTheSplashUp) {
  World world;
  Adds::KeepLogOn(true);  // the first scene's ad settings would silence the log this test reads
  ASSERT_TRUE(world.LoadScene("Splash"));
  // Changed after the scene is loaded but before any frame has run, so the splash finds the wrong
  // name when its time is up.
  engine::FindObjectOfType<Splash>()->Scene_Name = "Nowhere";
  world.RunFor(11.0);
  EXPECT_EQ(ActiveScene(), "Splash");
  EXPECT_TRUE(
      world.Logged("Scene 'Nowhere' couldn't be loaded because it is not in the build list"));
}

// ---------------------------------------------------------------------------------------------
// The animated loading text
// ---------------------------------------------------------------------------------------------

class LoadingTextOwner : public engine::Behaviour {
 public:
  // Has to be set before the first step, since Start passes it on to the routine.
  Ref<engine::ui::Text> text;
  // The routine belongs to this behaviour, which is what ends the animation when the owner's
  // object is destroyed.
  void Start() override { StartRoutine(LoadingText::Animate(text)); }
};

TEST(LoadingTextTest, CyclesZeroToThreeDotsEveryHalfSecond) {
  World world;
  auto* text = world.Add<engine::ui::Text>("Text");
  auto* owner = world.Add<LoadingTextOwner>("Owner");
  owner->text = text;
  world.Step(0.01);
  const std::vector<std::string> expected{"Loading", "Loading.", "Loading..", "Loading...",
                                          "Loading"};
  // The fifth entry shows the wrap from three dots back to none. Each text is checked before the
  // clock moves on half a second.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(text->text, expected[i]) << "at " << 0.5 * static_cast<double>(i) << " s";
    world.RunFor(0.5, 0.01);
  }
  // Gone with its owner: the text keeps what it showed.
  engine::DestroyImmediate(owner->gameObject());
  const std::string last = text->text;
  // A full second would cover two changes of the text if the routine were still alive.
  world.RunFor(1.0);
  EXPECT_EQ(text->text, last);
}

// ---------------------------------------------------------------------------------------------
// LoadingTest: random icon start
// ---------------------------------------------------------------------------------------------

class LoadingIconsTest : public ::testing::Test {
 protected:
  // `icons` icons, each with a paused "Loading" fill tween and a second tween of another id.
  void Build(World& world, int icons) {
    // Kept inactive while it is filled, so the loader doesn't begin before its list of icons is
    // complete.
    GameObject* row = world.Create("Row");
    row->SetActive(false);
    loader = row->AddComponent<LoadingTest>();
    for (int i = 0; i < icons; ++i) {
      GameObject* icon = world.Create("Icon " + std::to_string(i), row->transform());
      auto* image = icon->AddComponent<engine::ui::Image>();
      image->SetFillAmount(0.f);
      auto* anim = icon->AddComponent<TweenAnimation>();
      // This id tells the tween the loader has to start from the second one on the same object.
      anim->id = LoadingTest::kTweenId;
      anim->animationType = engine::TweenAnimationType::Fill;
      anim->endValueFloat = 1.f;
      anim->duration = 0.5f;
      // Endless, because a single pass of 0.5 s would be over when the positions are read, and a
      // finished tween would no longer count as playing.
      anim->loops = -1;
      anim->loopType = engine::tween::LoopType::Yoyo;
      anim->autoPlay = false;
      anim->autoKill = false;
      auto* other = icon->AddComponent<TweenAnimation>();
      other->id = "Other";
      other->animationType = engine::TweenAnimationType::Fill;
      other->autoPlay = false;
      animations.push_back(anim);
      others.push_back(other);
      // Added in the same order as to animations, so an index means the same icon in both.
      loader->AnimationSprites.emplace_back(anim);
    }
    row->SetActive(true);
  }
  // Returns indices in list order, not in the order of starting. The test below works out that
  // order by comparing one frame with the last.
  std::vector<int> Playing() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < animations.size(); ++i) {
      if (animations[i]->GetTween().IsPlaying()) out.push_back(static_cast<int>(i));
    }
    return out;
  }

  // These pointers belong to objects of the current World and dangle once it is gone. Hence the
  // lists are cleared for each seed, and Build sets the loader again.
  LoadingTest* loader = nullptr;
  std::vector<TweenAnimation*> animations;
  std::vector<TweenAnimation*> others;
};

TEST_F(LoadingIconsTest, FiveIconsStartOnceEachWithinHalfASecondInARandomOrder) {
  // Fixed seeds make the run repeatable. Six of them have to give at least two different orders
  // between them.
  std::set<std::vector<int>> orders;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    World world(engine::testing::WorldOptions{.seed = seed});
    animations.clear();
    others.clear();
    Build(world, 5);
    std::vector<int> order;
    std::vector<int> seen;
    for (int step = 0; step < 5; ++step) {
      world.Step(0.1);  // one icon more each 0.1 s, the first in the first frame
      const std::vector<int> now = Playing();
      // Exactly one icon more per frame: none may be skipped, and no two may start together.
      ASSERT_EQ(now.size(), seen.size() + 1) << "seed " << seed << ", step " << step;
      for (int i : now) {
        if (std::find(seen.begin(), seen.end(), i) == seen.end()) order.push_back(i);
      }
      seen = now;
    }
    // The fifth icon's wait ends the sequence at 0.5 s; a restart of a running icon would show as
    // a position set back to 0.
    world.Step(0.1);
    // The icon at place k started in frame k + 1 of six, so it has run for 5 - k steps: the first
    // stands at 0.5 s and the last at 0.1 s.
    for (std::size_t k = 0; k < order.size(); ++k) {
      const double position = animations[static_cast<std::size_t>(order[k])]->GetTween().Position();
      EXPECT_NEAR(position, 0.1 * static_cast<double>(5 - k), 1e-6) << "seed " << seed;
    }
    EXPECT_TRUE(loader->_originalList.empty());
    EXPECT_TRUE(loader->_numbersToGenerate.empty());
    for (const TweenAnimation* other : others) {
      EXPECT_FALSE(other->GetTween().IsPlaying()) << "only the \"Loading\" tweens start";
    }
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 1u) << "the order is drawn at random";
}

TEST(LoadingIconsEdges, SwapElementsExchangesAndIgnoresPositionsOutOfRange) {
  std::vector<int> list{0, 1, 2};
  LoadingTest::SwapElements(list, 0, 2);
  EXPECT_EQ(list, (std::vector<int>{2, 1, 0}));
  // Three elements have positions 0 to 2, so 3 is the first one past the end. Both bad calls pair
  // it or -1 with a valid position, which must stay untouched as well.
  LoadingTest::SwapElements(list, 1, 3);
  LoadingTest::SwapElements(list, -1, 0);
  EXPECT_EQ(list, (std::vector<int>{2, 1, 0}));
}

// ---------------------------------------------------------------------------------------------
// RandomBG, DestroyOnLoad, AnimateLoading, LoadingScript
// ---------------------------------------------------------------------------------------------

std::shared_ptr<engine::Sprite> MakeSprite() { return std::make_shared<engine::Sprite>(); }

TEST(RandomBGTest, EveryEnablePicksOneOfItsBackgrounds) {
  World world;
  GameObject* go = world.Create("Background");
  auto* image = go->AddComponent<engine::ui::Image>();
  auto* bg = go->AddComponent<RandomBG>();

  const auto only = MakeSprite();
  bg->LoadingBgs = {only};
  for (int i = 0; i < 20; ++i) {
    // The pick happens on enabling, and setting an active object active again would not count as
    // that, so it is switched off first.
    go->SetActive(false);
    go->SetActive(true);
    ASSERT_EQ(image->sprite, only) << "a single background is always the one shown";
  }

  const std::vector<std::shared_ptr<engine::Sprite>> three{MakeSprite(), MakeSprite(),
                                                           MakeSprite()};
  bg->LoadingBgs = three;
  std::set<engine::Sprite*> shown;
  // With even chances, 60 draws miss one of the three about once in ten billion runs, so the check
  // below doesn't fail by bad luck.
  for (int i = 0; i < 60; ++i) {
    go->SetActive(false);
    go->SetActive(true);
    ASSERT_NE(std::find(three.begin(), three.end(), image->sprite), three.end());
    shown.insert(image->sprite.get());
  }
  EXPECT_EQ(shown.size(), 3u);

  bg->LoadingBgs.clear();
  const auto before = image->sprite;
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(image->sprite, before) << "no backgrounds: the image keeps its own";
}

TEST(DestroyOnLoadTest, RemovesItsObjectAfterTheDelay) {
  World world;
  auto* d = world.Add<DestroyOnLoad>("Card");
  d->delayDestroy = 2.5f;
  // Turns false once the object is destroyed, where the raw pointer d would be left dangling.
  Ref<GameObject> card(d->gameObject());
  world.RunFor(2.4);
  EXPECT_TRUE(card);
  world.RunFor(0.2);
  EXPECT_FALSE(card);
}

TEST(AnimateLoadingTest, SlidesTheOffsetInWhenEnabledAndOutWhenDisabled) {
  World world;
  auto material = engine::Material::Create();
  material->SetFloat(AnimateLoading::kOffsetProperty, 1.f);
  GameObject* go = world.Create("Loading");
  // Inactive while the component is added, so that the material is in place before the first
  // enable uses it.
  go->SetActive(false);
  go->AddComponent<AnimateLoading>()->LoadingShader = material;
  go->SetActive(true);
  world.RunFor(0.5);
  const float half = material->GetFloat(AnimateLoading::kOffsetProperty);
  // Halfway in time the offset need only lie strictly between the two ends, which leaves the
  // easing curve free.
  EXPECT_LT(half, 1.f);
  EXPECT_GT(half, -1.f);
  world.RunFor(0.6);
  EXPECT_FLOAT_EQ(material->GetFloat(AnimateLoading::kOffsetProperty), -1.f);
  // The slide back has to run to its end although its object is now inactive, so it can't depend
  // on that object being updated.
  go->SetActive(false);
  world.RunFor(1.1);
  EXPECT_FLOAT_EQ(material->GetFloat(AnimateLoading::kOffsetProperty), 1.f);
}

TEST(LoadingScriptTest, ThePanelShowsExactlyWhileTheLoadRuns) {
  World world;
  auto* loader = world.Add<LoadingScript>("Loader");
  GameObject* panel = world.Create("Panel");
  panel->SetActive(false);
  loader->_loadPanel = panel;
  EXPECT_EQ(LoadingScript::Instance(), loader);

  loader->LoadScene("Nowhere");
  EXPECT_TRUE(panel->activeSelf());
  // The panel is up as soon as LoadScene returns. The failure is then given two frames to be
  // noticed.
  world.Step();
  world.Step();
  EXPECT_FALSE(panel->activeSelf()) << "a failed load takes the panel down";

  loader->LoadScene("MainMenu");
  EXPECT_TRUE(panel->activeSelf());
  // The panel is destroyed with its scene, so it is watched through a Ref instead of the raw
  // pointer.
  Ref<GameObject> shown(panel);
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 1.0));
  EXPECT_FALSE(shown) << "the panel goes with its scene once the next one is up";
}

}  // namespace
