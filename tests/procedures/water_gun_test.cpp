// The water gun: the beam's lifetime, what the washing ray paints and counts, the progress
// baseline when the water moves to another part, the too-close guard and the spray triggers.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "checkpoint/npc.h"
#include "platform/render/line_renderer.h"
#include "platform/runtime/log.h"
#include "procedures/beard_spray_gun.h"
#include "procedures/gun_clip_handler.h"
#include "procedures/shoot_.h"
#include "procedures/water_gun.h"
#include "washing_fixture.h"

using namespace washing_testing;
using engine::GameObject;
using engine::Ref;
using engine::Vec3;

namespace {

class WaterGunTest : public WashingRig {
 protected:
  void SetUp() override {
    WashingRig::SetUp();
    a = AddPart("Peel", {0, 0, 0});
    b = AddPart("Leaf", {1.5f, 0, 0});
    Activate();

    // Templates: inactive objects the gun copies.
    auto templ = [this](const char* name) {
      GameObject* t = world.Create(name);
      t->SetActive(false);
      return t;
    };
    GameObject* lineTemplate = templ("BeamLine");
    lineTemplate->AddComponent<engine::LineRenderer>()->SetSharedMaterial(
        engine::Material::Create("Lines"));

    gunObject = world.Create("Gun");
    gunObject->SetActive(false);
    nozzle = world.Create("Nozzle", gunObject->transform())->transform();
    GameObject* brushObject = world.Create("Brush", gunObject->transform());
    brush = brushObject->AddComponent<engine::SphereBrush>();
    painter = brushObject->AddComponent<engine::HitThroughPainter>();
    painter->brush = brush;
    hitPoint = world.Create("HitPoint", gunObject->transform())->transform();
    hands = world.Create("Hands")->AddComponent<engine::Animator>();
    auto controller = engine::Content::Load<engine::AnimatorController>("Hands");
    if (controller) hands->SetController(controller.value());

    gun = gunObject->AddComponent<Shoot_>();
    gun->StartPosition = nozzle;
    gun->HitPoint = hitPoint;
    gun->Eraser = painter;
    gun->sphere = brush;
    gun->Player = hands;
    gun->layers = engine::LayerMask::Layer(kWashLayer);
    gun->Radius = 0.3f;
    gun->beamLineTemplate = lineTemplate;
    gun->beamStartTemplate = templ("BeamStart");
    gun->beamEndTemplate = templ("BeamEnd");
    AimAt({0, 0, 0});
  }
  /// Puts the nozzle 2 units in front of `point` (on -Z), pointing at it.
  void AimAt(Vec3 point) {
    nozzle->SetPosition(point + Vec3(0, 0, -2));
    nozzle->LookAt(point);
  }
  /// Takes the gun: it is enabled and its beam turns on.
  void TakeGun() {
    gunObject->SetActive(true);
    world.Step();
  }
  int Changed(const Part& p) const {
    int n = 0;
    const auto& px = p.texture->Surface()->texture()->pixels;
    for (std::size_t i = 3; i < px.size(); i += 4) n += px[i] == 255;
    return n;
  }

  Part a, b;
  GameObject* gunObject = nullptr;
  engine::Transform* nozzle = nullptr;
  engine::Transform* hitPoint = nullptr;
  engine::SphereBrush* brush = nullptr;
  engine::HitThroughPainter* painter = nullptr;
  engine::Animator* hands = nullptr;
  Shoot_* gun = nullptr;
};

// The beam exists exactly while the gun fires: made on the first frame it is on, gone on the
// first frame it is off; its end stops a unit short of what it hits; the hands get "fire".
TEST_F(WaterGunTest, BeamLivesExactlyWhileTheGunFires) {
  TakeGun();
  EXPECT_TRUE(gun->GunState) << "taking the gun turns it on";
  ASSERT_TRUE(gun->beam && gun->beamStart && gun->beamEnd && gun->line);
  EXPECT_TRUE(gun->particleon);
  EXPECT_TRUE(hands->GetBool("fire"));
  const Vec3 end = gun->line->GetPosition(1);
  EXPECT_NEAR(glm::distance(end, Vec3(0, 0, -1.01f)), 0.f, 1e-3f)
      << "1 unit short of the face of the part at z -0.01";
  EXPECT_FALSE(hud->_crossHair->activeSelf());
  EXPECT_TRUE(world.Logged("Water_Gun_Enable"));

  const Ref<GameObject> beam = gun->beam;
  gun->ToggleGun();
  world.Step();
  EXPECT_FALSE(beam) << "destroyed on the first frame off";
  EXPECT_FALSE(gun->particleon);
  EXPECT_FALSE(hands->GetBool("fire"));
  EXPECT_FALSE(a.paintable->enabled() || a.counter->enabled()) << "nothing paints or counts";

  gunObject->SetActive(false);
  EXPECT_TRUE(gun->GunState) << "every disable inverts the state too";
  EXPECT_TRUE(hud->_crossHair->activeSelf());
  EXPECT_TRUE(world.Logged("Water_Gun_Disable"));
}

// Only the part the water hits takes paint and is counted, although the brush reaches both.
TEST_F(WaterGunTest, OnlyThePartHitIsPaintedAndCounted) {
  brush->radius = 0.5f;
  b.object->transform()->SetPosition({0.6f, 0, 0.05f});
  TakeGun();
  world.Step();
  EXPECT_EQ(gun->currentPart.Get(), a.object);
  EXPECT_GT(Changed(a), 0);
  EXPECT_EQ(Changed(b), 0);
  EXPECT_TRUE(a.counter->enabled() && a.counter->checkingCounter);
  EXPECT_FALSE(b.counter->enabled());
  EXPECT_FALSE(b.paintable->enabled());
  EXPECT_EQ(propText->text, "Peel");
  EXPECT_EQ(brush->paintTexture, a.paint->Texture);
}

// Moving the water to another part resets the baseline to that part's clean count: the switch
// itself adds nothing to the wash slider.
TEST_F(WaterGunTest, SwitchingPartsAddsNoProgress) {
  b.PaintTexels(0, 40);  // the second part was partly washed before
  TakeGun();
  world.RunFor(0.3);
  AimAt(b.object->transform()->position());
  world.Step();
  EXPECT_EQ(gun->currentPart.Get(), b.object);
  EXPECT_EQ(gun->previousPart.Get(), a.object);
  EXPECT_FALSE(a.counter->enabled());
  EXPECT_EQ(progress->temp, static_cast<int>(slider->value()));
  EXPECT_EQ(progress->addAmount, 0);
  EXPECT_FLOAT_EQ(slider->value(), static_cast<float>(b.counter->countA));
  EXPECT_FLOAT_EQ(slider->maxValue, static_cast<float>(b.counter->total));
}

// Sweeping across a part washes it: the slider reaches its goal, the washing completes and the
// event follows 2 s later.
TEST_F(WaterGunTest, SweepingAPartCompletesTheWashing) {
  int raised = 0;
  washing->TaskCompletedEvent.AddListener([&raised] { ++raised; });
  TakeGun();
  for (int row = 0; row < 5 && !washing->isComplete; ++row) {
    for (int col = 0; col < 5 && !washing->isComplete; ++col) {
      AimAt({-0.4f + 0.2f * col, -0.4f + 0.2f * row, 0});
      world.RunFor(0.1);
    }
  }
  EXPECT_TRUE(washing->isComplete);
  world.RunFor(2.1);
  EXPECT_EQ(raised, 1);
}

TEST_F(WaterGunTest, AimingAtNothingWashableStopsPaintingAndCounting) {
  TakeGun();
  world.Step();
  EXPECT_TRUE(gun->isWashable);
  AimAt({0, 5, 0});
  world.Step();
  EXPECT_FALSE(gun->isWashable);
  EXPECT_FALSE(a.paintable->enabled());
  EXPECT_FALSE(a.counter->enabled());
  EXPECT_TRUE(gun->beam) << "the beam still shows";
}

class ClipGuard : public WaterGunTest {
 protected:
  void SetUp() override {
    WaterGunTest::SetUp();
    model = world.Create("Model", gunObject->transform())->transform();
    toggle = world.Create("FireToggle");
    tooClose = world.Create("TooClose")->AddComponent<engine::ui::Text>();
    tooClose->gameObject()->SetActive(false);
    guard = gunObject->AddComponent<GunClipHandler>();
    guard->StartPos = nozzle;
    guard->Gun = model;
    guard->Mask = engine::LayerMask::Layer(3);
    guard->GunStat = gun;
    guard->GunToggleButton = toggle;
    guard->gunText = tooClose;
    wall = world.Create("Wall");
    wall->layer = 3;
    wall->AddComponent<engine::BoxCollider>()->size = {4, 4, 0.1f};
    wall->SetActive(false);
  }
  float Tilt() const { return model->localEulerAngles().x; }

  engine::Transform* model = nullptr;
  GameObject* toggle = nullptr;
  engine::ui::Text* tooClose = nullptr;
  GunClipHandler* guard = nullptr;
  GameObject* wall = nullptr;
};

TEST_F(ClipGuard, TooCloseTiltsTheGunStopsTheWaterAndComesBackWhenClear) {
  TakeGun();
  wall->transform()->SetPosition(nozzle->position() + Vec3(0, 0, 0.6f));
  wall->SetActive(true);
  world.Step();
  // One frame: a third of the way (1/60 s x 20), then all the way up.
  EXPECT_NEAR(Tilt(), -30.f, 0.5f);
  EXPECT_FALSE(gun->GunState);
  EXPECT_FALSE(toggle->activeSelf());
  EXPECT_TRUE(tooClose->gameObject()->activeSelf());
  EXPECT_EQ(tooClose->text, "Too Close!!");
  world.RunFor(0.5);
  EXPECT_NEAR(Tilt(), -90.f, 0.5f);
  EXPECT_FALSE(gun->beam) << "firing stopped";

  wall->SetActive(false);
  world.RunFor(0.5);
  EXPECT_NEAR(Tilt(), 0.f, 0.5f);
  EXPECT_TRUE(toggle->activeSelf());
  EXPECT_FALSE(tooClose->gameObject()->activeSelf());
  EXPECT_FALSE(gun->GunState) << "the player turns the water on again";
}

TEST_F(ClipGuard, AnObstacleBeyondTheDistanceIsNoConcern) {
  TakeGun();
  wall->transform()->SetPosition(nozzle->position() + Vec3(0, 0, 1.2f));
  wall->SetActive(true);
  world.RunFor(0.2);
  EXPECT_NEAR(Tilt(), 0.f, 0.01f);
  EXPECT_TRUE(gun->GunState);
  EXPECT_TRUE(toggle->activeSelf());
}

struct SprayCase {
  const char* name;
  bool beard;
  const char* tag;
  bool cleaning;
  bool enhancing;
  bool cashier;
};

class SprayTrigger : public engine::testing::WorldTest,
                     public ::testing::WithParamInterface<SprayCase> {};

// While something stays in a spray, the called character's flag says whether it is a character;
// a cashier in the spray gets angry.
TEST_P(SprayTrigger, SetsTheCalledCharactersFlag) {
  const SprayCase& c = GetParam();
  auto* gm = world.Add<FP::GameManager>("GameManager");
  NPC* called = world.Add<NPC>("Called");
  gm->currentNPC = called;
  called->isCleaning = called->isBeardEnhancing = !c.cleaning && !c.enhancing;

  GameObject* spray = world.Create("Spray");
  spray->AddComponent<engine::BoxCollider>()->isTrigger = true;
  if (c.beard) {
    spray->AddComponent<BeardSprayGun>();
  } else {
    spray->AddComponent<WaterGun>();
  }
  GameObject* other = world.Create("Other");
  other->tag = c.tag;
  other->AddComponent<engine::BoxCollider>();
  world.RunFor(0.1);
  EXPECT_EQ(called->isCleaning, c.beard ? !c.enhancing : c.cleaning);
  EXPECT_EQ(called->isBeardEnhancing, c.beard ? c.enhancing : !c.cleaning);
  EXPECT_EQ(world.Logged("Cashier Found"), c.cashier);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SprayTrigger,
    ::testing::Values(SprayCase{"WaterOnACharacter", false, "NPC", true, false, false},
                      SprayCase{"WaterOnSomethingElse", false, "Untagged", false, false, false},
                      SprayCase{"BeardOnACharacter", true, "NPC", false, true, false},
                      SprayCase{"BeardOnSomethingElse", true, "Untagged", false, false, false},
                      SprayCase{"WaterOnTheCashier", false, "Cashier", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
