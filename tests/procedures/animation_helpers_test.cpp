// The small components the hand clips and the patient models lean on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clinic/game_manager.h"
#include "interaction/attachables.h"
#include "platform/anim/anim.h"
#include "platform/camera/impulse_source.h"
#include "platform/input/input_injector.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"
#include "procedure_fixture.h"
#include "procedures/animation_events.h"
#include "procedures/particle_follow.h"
#include "procedures/player_animator_refferences.h"
#include "procedures/poses.h"
#include "procedures/rag_doll.h"
#include "procedures/tear_spawner.h"

namespace {

using engine::Animator;
using engine::GameObject;
using engine::Vec3;
using procedures_testing::Controller;
using procedures_testing::ProcedureTest;

// The default of 0 lies outside every range the cases below accept, so a matching "pose" shows
// that the component wrote the parameter.
constexpr const char* kPoseController = R"({
  "parameters": [ { "name": "pose", "type": "int", "default": 0 } ],
  "states": [ { "name": "Idle" } ] })";

// One starting pose and the inclusive bounds of the pose expected after a step. Equal bounds, as
// in {5, 5, 5}, mean the pose must be kept; 1 to 11 means it must be drawn anew.
struct PoseCase {
  const char* name;
  int sceneSet;
  int lowest;
  int highest;
};

class PosesTest : public ProcedureTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PosesTest, KeepsAPoseInRangeAndDrawsOtherwise) {
  const PoseCase c = GetParam();
  // Forty fixed seeds try the rule on many draws, yet each run repeats exactly, and the seed in a
  // failure message is enough to replay it.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::InitState(seed);
    GameObject* model = world.Create("Model");
    auto* animator = model->AddComponent<Animator>();
    animator->controller = Controller(kPoseController);
    auto* picker = model->AddComponent<poses>();
    // The pose has to be set before the step, because that step is where it is kept or replaced. A
    // value set afterwards would be compared without having been through the component.
    picker->pose = c.sceneSet;
    world.Step();
    EXPECT_GE(picker->pose, c.lowest) << "seed " << seed;
    EXPECT_LE(picker->pose, c.highest) << "seed " << seed;
    EXPECT_EQ(animator->GetInteger("pose"), picker->pose) << "seed " << seed;
  }
}

// The value 12 is kept when the scene sets it although a draw never yields it, so it needs its own
// row. Then 0, -3 and 13 probe both sides of the accepted range. The last argument turns each name
// into a test name suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Poses, PosesTest,
                         ::testing::Values(PoseCase{"Five", 5, 5, 5},
                                           PoseCase{"Twelve", 12, 12, 12},
                                           PoseCase{"Zero", 0, 1, 11},
                                           PoseCase{"Negative", -3, 1, 11},
                                           PoseCase{"Thirteen", 13, 1, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcedureTest, PosesDrawsEveryPoseFromOneToElevenAndNeverTwelve) {
  // Thirteen slots let a pose from 1 to 12 index the vector directly, with slot 0 unused. The two
  // assertions in the loop guard that index, and they let 12 through so that the count at the end
  // can report it.
  std::vector<int> seen(13, 0);
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    engine::Random::InitState(seed);
    auto* picker = world.Add<poses>("Model");
    world.Step();
    ASSERT_GE(picker->pose, 1);
    ASSERT_LE(picker->pose, 12);
    ++seen[static_cast<std::size_t>(picker->pose)];
  }
  for (int p = 1; p <= 11; ++p) EXPECT_GT(seen[static_cast<std::size_t>(p)], 0) << "pose " << p;
  EXPECT_EQ(seen[12], 0);
}

// The hand-over shows as the animator being switched off. Each seed gives a delay that must lie
// between 1 and 4 seconds, and the loop runs to at least 4.2 seconds, so even the longest delay
// has passed when the final checks are made.
TEST_F(ProcedureTest, RagDollHandsOverBetweenOneAndFourSecondsOfGameTime) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    engine::Random::InitState(seed);
    GameObject* model = world.Create("Model");
    auto* animator = model->AddComponent<Animator>();
    animator->controller = Controller(kPoseController);
    auto* doll = model->AddComponent<RagDoll>();
    // Uneven frames, as a real run has them.
    double elapsed = 0.0;
    for (int frame = 0; elapsed < 4.2; ++frame) {
      // Three frames last 1/30 + 1/90 + 1/90 seconds, about 0.056 in all. A component that counted
      // frames instead of adding up their lengths would drift from the expected time.
      const double dt = frame % 3 == 0 ? 1.0 / 30.0 : 1.0 / 90.0;
      world.Step(dt);
      elapsed += dt;
      // Below one second no permitted delay can have run out, so the animator must still be on
      // whatever the seed drew. Between 1 and 4 seconds either state is allowed, and nothing is
      // checked.
      if (doll->counter < 1.f) {
        ASSERT_TRUE(animator->enabled()) << "seed " << seed;
      }
    }
    EXPECT_GE(doll->time, 1.f);
    EXPECT_LE(doll->time, 4.f);
    EXPECT_FALSE(animator->enabled()) << "seed " << seed;
    engine::Destroy(model);
    world.Step();
  }
}

TEST_F(ProcedureTest, RagDollWaitsWhileTheGameIsPaused) {
  GameObject* model = world.Create("Model");
  auto* animator = model->AddComponent<Animator>();
  animator->controller = Controller(kPoseController);
  model->AddComponent<RagDoll>();
  engine::Time::timeScale = 0.f;
  // Six seconds is longer than the largest delay of 4, so a count that ignored the time scale
  // would have switched the animator off by now.
  world.RunFor(6.0);
  EXPECT_TRUE(animator->enabled());
  // Time has to flow again before the second run. The 4.1 seconds then cover the longest delay
  // from its very start, which is why this test needs no fixed seed.
  engine::Time::timeScale = 1.f;
  world.RunFor(4.1);
  EXPECT_FALSE(animator->enabled());
}

// Enter, each frame inside, exit: three values a state hook writes to the same flag.
struct FlagCase {
  const char* name;
  bool enter;
  bool update;
  bool exit;
};

class StateHookTest : public ProcedureTest, public ::testing::WithParamInterface<FlagCase> {};

// The same three reads are made for each case: after the frame that enters B, after one more frame
// inside it, and after the frame that returns to A. Each read follows a single step, since a
// further frame could overwrite the value being checked.
TEST_P(StateHookTest, SetBoolWritesItsValuesAsTheStateIsEnteredPlayedAndLeft) {
  const FlagCase c = GetParam();
  // The flag's default is the opposite of the enter value, so the first check cannot pass unless
  // the hook writes. With enter set to true, for example, "Grounded" starts as false.
  const std::string text = std::string(R"({
    "parameters": [ { "name": "Go", "type": "trigger" }, { "name": "Back", "type": "trigger" },
                    { "name": "Grounded", "type": "bool", "default": )") +
                           (c.enter ? "false" : "true") + R"( } ],
    "states": [ { "name": "A" },
                { "name": "B", "behaviours": [ { "type": "m_AnimatorSetBool", "fields": {
                    "BoolString": "Grounded", "BoolEnterValue": )" +
                           (c.enter ? "true" : "false") + R"(, "BoolUpdate": )" +
                           (c.update ? "true" : "false") + R"(, "BoolExitValue": )" +
                           (c.exit ? "true" : "false") + R"( } } ] } ],
    "transitions": [
      { "from": "A", "to": "B", "conditions": [ { "parameter": "Go", "mode": "true" } ] },
      { "from": "B", "to": "A", "conditions": [ { "parameter": "Back", "mode": "true" } ] } ] })";
  auto* animator = world.Add<Animator>("Model");
  animator->controller = Controller(text);
  // This step puts the animator in its entry state A, from which the "Go" transition leaves.
  world.Step();
  animator->SetTrigger("Go");
  world.Step();
  ASSERT_EQ(animator->GetCurrentStateName(), "B");
  // The entering frame must not write the update value as well. In the case with enter true and
  // update false, such a write would already show false here.
  EXPECT_EQ(animator->GetBool("Grounded"), c.enter) << "on enter";
  world.Step();
  EXPECT_EQ(animator->GetBool("Grounded"), c.update) << "while playing";
  animator->SetTrigger("Back");
  world.Step();
  ASSERT_EQ(animator->GetCurrentStateName(), "A");
  // The exit value has to be the last one written in the leaving frame. With update false and exit
  // true, a late update would leave the flag false.
  EXPECT_EQ(animator->GetBool("Grounded"), c.exit) << "on exit";
}

// Each row changes the flag at a different moment: the first when B is left, the second one frame
// after entry, the third when B is left but in the opposite direction.
INSTANTIATE_TEST_SUITE_P(Flags, StateHookTest,
                         ::testing::Values(FlagCase{"OnWhileInside", true, true, false},
                                           FlagCase{"OnlyTheEntryFrame", true, false, false},
                                           FlagCase{"OffInsideOnAfter", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Busy" starts as true and the hook clears it, so a value of true after 0.2 seconds shows that
// neither entering B nor playing it touched the flag. The single step after "Back" must then be
// enough to clear it.
TEST_F(ProcedureTest, ExitBoolClearsItsFlagOnlyWhenTheStateIsLeft) {
  auto* animator = world.Add<Animator>("Model");
  animator->controller = Controller(R"({
    "parameters": [ { "name": "Go", "type": "trigger" }, { "name": "Back", "type": "trigger" },
                    { "name": "Busy", "type": "bool", "default": true } ],
    "states": [ { "name": "A" },
                { "name": "B", "behaviours": [ { "type": "m_AnimatorExitBool",
                                                 "fields": { "BoolString": "Busy" } } ] } ],
    "transitions": [
      { "from": "A", "to": "B", "conditions": [ { "parameter": "Go", "mode": "true" } ] },
      { "from": "B", "to": "A", "conditions": [ { "parameter": "Back", "mode": "true" } ] } ] })");
  world.Step();
  animator->SetTrigger("Go");
  world.RunFor(0.2);
  EXPECT_TRUE(animator->GetBool("Busy"));
  animator->SetTrigger("Back");
  world.Step();
  EXPECT_FALSE(animator->GetBool("Busy"));
}

// "Sob" is not the entry state. Sending the patient there first makes a restart visible, because
// the animator then has to leave the state it was in.
constexpr const char* kPatientController = R"({
  "parameters": [ { "name": "Cry", "type": "trigger" } ],
  "states": [ { "name": "Idle" }, { "name": "Sob" } ],
  "transitions": [ { "from": "*", "to": "Sob", "conditions": [ { "parameter": "Cry", "mode": "true" } ] } ] })";
// Neither replacement set has a "Sob" state, and each lists a different state first. The state
// name after a swap therefore tells which set is playing and that it began at its entry.
constexpr const char* kHurtController =
    R"({ "states": [ { "name": "Hurt" }, { "name": "Idle" } ] })";
constexpr const char* kHappyController =
    R"({ "states": [ { "name": "Cheer" }, { "name": "Idle" } ] })";

TEST_F(ProcedureTest, AnimationEventsSwapTheSetAndRestartFromItsEntryState) {
  GameObject* model = world.Create("Model");
  auto* animator = model->AddComponent<Animator>();
  animator->controller = Controller(kPatientController);
  auto* events = model->AddComponent<AnimationEvents>();
  events->newOverrideController = Controller(kHurtController);
  events->newOverrideControllerHappy = Controller(kHappyController);
  world.Step();
  animator->SetTrigger("Cry");
  world.Step();
  ASSERT_EQ(animator->GetCurrentStateName(), "Sob");

  events->Switch_animator();
  // The swap is checked after a step, which gives the animator a frame to enter the first state of
  // its new set.
  world.Step();
  EXPECT_EQ(animator->controller, events->newOverrideController);
  EXPECT_TRUE(animator->enabled());
  EXPECT_EQ(animator->GetCurrentStateName(), "Hurt");
  EXPECT_TRUE(world.Logged("Animator_switched"));

  // A stopped model comes back to life with the happy set.
  animator->SetEnabled(false);
  // The call has two jobs here: to replace the hurt set, which is still assigned from the first
  // swap, and to enable the animator again. Without the second, the step below would not play
  // "Cheer".
  events->StichKr();
  world.Step();
  EXPECT_TRUE(animator->enabled());
  EXPECT_EQ(animator->GetCurrentStateName(), "Cheer");
  EXPECT_TRUE(world.Logged("SWitch kr"));
}

// Builds by hand the little that a punch needs: a manager that refers to the effect, the shaker
// and the patient, and the hands that receive the clip events. The patient starts without a
// TearSpawner, which the first test relies on. The pointers are borrowed from the world and are
// valid only while their objects live.
class PunchTest : public ProcedureTest {
 protected:
  void SetUp() override {
    ClinicOutput();
    gm = world.Add<FP::GameManager>("GameManager");
    particles = world.Add<engine::ParticleSystem>("Punch_Particles");
    // With play on awake turned off, a playing system can be put down to the hit and not to the
    // start of the scene.
    particles->playOnAwake = false;
    gm->Punch_Particles = particles;
    shaker = world.Add<engine::ImpulseSource>("Shaker");
    gm->DefaultCameraShaker = shaker;
    fruit = world.Create("Patient");
    marks = fruit->AddComponent<Attachables>();
    angry = world.Create("Angry_Symbol", fruit->transform());
    // The symbol starts hidden, so a test can tell that the clip event showed it.
    angry->SetActive(false);
    marks->Angry_symbol = angry;
    gm->Current_Fruit = fruit;
    hands = world.Add<Player_animator_refferences>("Hands");
    hands->Punch_audio = procedures_testing::Clip();
    // Runs one frame after all references are set, so the components start with the complete setup
    // before a test calls a clip event.
    world.Step();
  }
  FP::GameManager* gm = nullptr;
  engine::ParticleSystem* particles = nullptr;
  engine::ImpulseSource* shaker = nullptr;
  GameObject* fruit = nullptr;
  Attachables* marks = nullptr;
  GameObject* angry = nullptr;
  Player_animator_refferences* hands = nullptr;
};

// Three hits meet three patients: one without a TearSpawner, one whose spawner has nothing to
// shed, and none at all. The sound and the shake must not depend on the patient, so each hit adds
// one to both counts.
TEST_F(PunchTest, HitFrameFiresTheEffectTheSoundAndTheShakeEvenWithoutTears) {
  hands->Punch_particles();
  world.Step();
  EXPECT_TRUE(particles->isPlaying());
  EXPECT_EQ(TimesPlayed(hands->Punch_audio), 1);
  EXPECT_EQ(shaker->impulseCount(), 1u);
  EXPECT_TRUE(world.Logged("Punch_particles: the patient has no TearSpawner"));

  // With tears the hit makes the patient cry (this one has no tear to shed, and says so).
  fruit->AddComponent<TearSpawner>();
  hands->Punch_particles();
  EXPECT_TRUE(world.Logged("TearSpawner: no tear template or eye on Patient"));

  // No patient on the hook: still the effect and the sound.
  gm->Current_Fruit = engine::Ref<GameObject>();
  hands->Punch_particles();
  world.Step();
  // The second hit had no step of its own, so the step above serves two hits. Both must still be
  // counted: 1 + 2 = 3.
  EXPECT_EQ(TimesPlayed(hands->Punch_audio), 3);
  EXPECT_EQ(shaker->impulseCount(), 3u);
}

TEST_F(PunchTest, AngrySymbolFollowsTheClipEventsAndSkipsAPatientWithoutMarks) {
  hands->Angry_symbole_active();
  EXPECT_TRUE(angry->activeSelf());
  hands->Angry_symbole_Deactive();
  EXPECT_FALSE(angry->activeSelf());
  // Immediate removal matters because the next call follows with no frame in between. The symbol
  // is a separate child object and outlives the component, so its state can still be read. The
  // pointer marks is dead from here on.
  engine::DestroyImmediate(marks);
  hands->Angry_symbole_active();
  EXPECT_FALSE(angry->activeSelf());
}

// Clip events find their method by its name as text, so the compiler cannot notice a renamed or
// unregistered one. This list has to change together with those names.
TEST_F(PunchTest, ClipEventsReachTheHandsByNameWithTheSoundName) {
  const engine::TypeInfo* type = engine::FindType("Player_animator_refferences");
  ASSERT_NE(type, nullptr);
  for (const char* method :
       {"Punch_particles", "Play_audio", "Angry_symbole_active", "Angry_symbole_Deactive"}) {
    EXPECT_NE(type->FindMethod(method), nullptr) << method;
  }
  hands->Play_audio(std::string("Grab"));
  world.Step();
  ASSERT_FALSE(voices().history().empty());
  hands->Play_audio(std::string("No_Such_Sound"));
  bool warned = false;
  // The warning may be anywhere among the logged lines, so the loop collects over all of them. It
  // asks for the warning level and for the sound's name in the same line.
  for (const auto& line : world.logs()) {
    warned |= line.level == engine::LogLevel::Warning &&
              line.text.find("No_Such_Sound") != std::string::npos;
  }
  EXPECT_TRUE(warned);
}

// Sets a camera at the origin facing a wall along z, with the nozzle off to one side. The wall is
// 0.2 deep around z = 10, so its near face is at 9.9. Because the nozzle is at (0.5, -0.5, 0), the
// beam's heading differs from the camera's, and a beam that merely copied the camera's direction
// would miss the expected end.
class BeamTest : public ProcedureTest {
 protected:
  void SetUp() override {
    GameObject* eye = world.Create("Camera");
    camera = eye->AddComponent<engine::Camera>();
    GameObject* wall = world.Create("Wall");
    wall->transform()->SetPosition({0.f, 0.f, 10.f});
    wall->AddComponent<engine::BoxCollider>()->size = Vec3(20.f, 20.f, 0.2f);
    gun = world.Add<ParticleFollow>("Nozzle");
    gun->transform()->SetPosition({0.5f, -0.5f, 0.f});
    GameObject* beamObject = world.Create("Beam");
    line = beamObject->AddComponent<engine::LineRenderer>();
    line->SetSharedMaterial(engine::Material::Create("Lines"));
    gun->beam = beamObject;
    gun->beamStart = world.Create("Beam_Start");
    gun->beamEnd = world.Create("Beam_End");
    gun->Particle = world.Create("Spray");
    gun->Particle->SetActive(false);
    gun->MainCamera = camera;
    world.Step();
  }
  engine::Camera* camera = nullptr;
  ParticleFollow* gun = nullptr;
  engine::LineRenderer* line = nullptr;
};

TEST_F(BeamTest, HeldTouchLaysTheBeamShortOfWhatTheCameraAimsAt) {
  // The pointer stays down until it is released further below, so both steps in between count as a
  // held touch.
  engine::InputInjector::PressPointer();
  world.Step();
  EXPECT_TRUE(gun->Particle->activeSelf());
  ASSERT_EQ(line->positionCount(), 2);
  const Vec3 start = gun->transform()->position();
  // The camera looks at (0, 0, 9.9); the beam stops one metre short of that along its own way.
  const Vec3 hit{0.f, 0.f, 9.9f};
  const Vec3 expectedEnd = hit - glm::normalize(hit - start) * 1.f;
  EXPECT_NEAR(glm::distance(line->GetPosition(0), start), 0.f, 1e-4f);
  EXPECT_NEAR(glm::distance(line->GetPosition(1), expectedEnd), 0.f, 1e-3f);
  EXPECT_NEAR(glm::distance(gun->beamEnd->transform()->position(), expectedEnd), 0.f, 1e-3f);
  EXPECT_GT(glm::dot(gun->beamStart->transform()->forward(), glm::normalize(expectedEnd - start)),
            0.999f);
  const auto material = line->sharedMaterial();
  // One texture repeat covers 3 units. The hit is about 9.925 from the nozzle, which leaves a beam
  // of about 8.925 and a scale near 2.975. The offset check beneath holds because exactly one
  // frame has fired so far; a second would add its own share.
  EXPECT_NEAR(material->mainTextureScale.x, glm::distance(start, expectedEnd) / 3.f, 1e-3f);
  EXPECT_NEAR(material->mainTextureOffset.x, -engine::Time::deltaTime * 8.f, 1e-4f);

  // Aimed at nothing: the beam keeps its last end while the spray stays on.
  camera->transform()->SetRotation(engine::math::Euler({0.f, 180.f, 0.f}));
  world.Step();
  EXPECT_TRUE(gun->Particle->activeSelf());
  EXPECT_NEAR(glm::distance(line->GetPosition(1), expectedEnd), 0.f, 1e-3f);

  engine::InputInjector::ReleasePointer();
  world.Step();
  EXPECT_FALSE(gun->Particle->activeSelf());
}

TEST_F(BeamTest, ShootingIntoTheVoidReachesAHundredTimesTheDirection) {
  // No touch is held in this test and the method is called directly, so the line is assigned by
  // hand.
  gun->line = line;
  const Vec3 nozzle = gun->transform()->position();
  // The direction is not normalised on a miss: 100 times -0.5 puts the end 50 units behind the
  // nozzle, not 100. The wall lies the other way and cannot be hit.
  gun->ShootBeamInDir(nozzle, {0.f, 0.f, -0.5f});
  EXPECT_NEAR(glm::distance(line->GetPosition(1), nozzle + Vec3(0, 0, -50)), 0.f, 1e-3f);
  // A zero direction casts nothing and ends at the nozzle.
  gun->ShootBeamInDir(nozzle, {0.f, 0.f, 0.f});
  EXPECT_NEAR(glm::distance(line->GetPosition(1), gun->transform()->position()), 0.f, 1e-4f);
}

}  // namespace
