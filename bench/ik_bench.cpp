// Full-body IK cost: 100 humanoids, each with four effectors (hands and feet) on moving targets
// at full weight and bend goals on the elbows, solved once per frame, with the pose given back
// before the next frame as the frame loop does. Compared with a plain loop that moves the same
// targets and writes the same bones (each limb's two turned bones, and the twelve limb bones
// given back) with rotations that cost nothing to compute, in this same run.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_report.h"
#include "platform/ik/full_body_biped_ik.h"
#include "platform/ik/ik_system.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace {

// Builds a crowd of rigged characters and times two ways of posing them, one by the IK system and
// one by direct bone writes. Both benchmarks make their own engine, then the characters, then step
// a frame counter that MoveTargets turns into target positions. Character carries the raw bone and
// target pointers between these steps, and its array order is a contract that setup, target motion
// and the plain loop share. The summary sets the two timings against each other.
constexpr int kCharacters = 100;
constexpr int kEffectors = 4;

engine::Transform* Bone(const char* name, engine::Transform* parent, engine::Vec3 at) {
  auto* t = engine::GameObject::Create(name)->transform();
  t->SetParent(parent, false);
  t->SetLocalPosition(at);
  return t;
}

// limbBones holds runs of three, upper, middle and end bone, in the order left arm, right arm,
// left leg, right leg. targets runs left hand, right hand, left foot, right foot.
struct Character {
  engine::FullBodyBipedIK* ik = nullptr;
  std::array<engine::Transform*, kEffectors> targets{};
  std::array<engine::Transform*, 12> limbBones{};
};

Character MakeCharacter(int index) {
  Character c;
  auto* root = engine::GameObject::Create("Character")->transform();
  // Ten characters to a row, 2 units apart: index 37 lands at x = 14, z = 6.
  root->SetPosition(
      {static_cast<float>(index % 10) * 2.f, 0.f, static_cast<float>(index / 10) * 2.f});
  auto* pelvis = Bone("Hips", root, {0, 1.f, 0});
  auto* spine = Bone("Spine", pelvis, {0, 0.15f, 0});
  auto* chest = Bone("Chest", spine, {0, 0.2f, 0});
  Bone("Head", chest, {0, 0.3f, 0});
  std::size_t b = 0;
  for (float side : {-1.f, 1.f}) {
    auto* upper = Bone("UpperArm", chest, {0.2f * side, 0.15f, 0});
    // The z offset here and on the calf keeps the rest pose from being a straight limb.
    auto* fore = Bone("Forearm", upper, {0.05f * side, -0.28f, 0.04f});
    auto* hand = Bone("Hand", fore, {0, -0.26f, 0});
    c.limbBones[b++] = upper, c.limbBones[b++] = fore, c.limbBones[b++] = hand;
  }
  for (float side : {-1.f, 1.f}) {
    auto* thigh = Bone("Thigh", pelvis, {0.1f * side, -0.05f, 0});
    auto* calf = Bone("Calf", thigh, {0, -0.42f, 0.03f});
    auto* foot = Bone("Foot", calf, {0, -0.42f, 0});
    c.limbBones[b++] = thigh, c.limbBones[b++] = calf, c.limbBones[b++] = foot;
  }
  c.ik = root->gameObject()->AddComponent<engine::FullBodyBipedIK>();
  auto& r = c.ik->references;
  r.pelvis = pelvis;
  r.spine = {spine, chest};
  // These fixed indices hold because both loops above take side -1, the left, first.
  r.leftUpperArm = c.limbBones[0], r.leftForearm = c.limbBones[1], r.leftHand = c.limbBones[2];
  r.rightUpperArm = c.limbBones[3], r.rightForearm = c.limbBones[4], r.rightHand = c.limbBones[5];
  r.leftThigh = c.limbBones[6], r.leftCalf = c.limbBones[7], r.leftFoot = c.limbBones[8];
  r.rightThigh = c.limbBones[9], r.rightCalf = c.limbBones[10], r.rightFoot = c.limbBones[11];
  engine::IKEffector* effectors[] = {&c.ik->leftHandEffector, &c.ik->rightHandEffector,
                                     &c.ik->leftFootEffector, &c.ik->rightFootEffector};
  for (int e = 0; e < kEffectors; ++e) {
    // Parented to the root, so MoveTargets can use the same local coordinates for each character
    // wherever it stands.
    c.targets[static_cast<std::size_t>(e)] = Bone("Target", root, {0, 1.f, 0.3f});
    effectors[e]->target = c.targets[static_cast<std::size_t>(e)];
    effectors[e]->positionWeight = 1.f;
  }
  auto* elbow = Bone("ElbowGoal", root, {0, 1.2f, -0.5f});
  c.ik->leftArmBendGoal = {elbow, 0.5f};
  c.ik->rightArmBendGoal = {elbow, 0.5f};
  // Comes last, once references, targets and bend goals are filled in.
  c.ik->Initiate();
  return c;
}

// Hands reach about in front, feet step about below: some goals in reach, some not.
void MoveTargets(std::vector<Character>& cs, float t) {
  for (std::size_t i = 0; i < cs.size(); ++i) {
    // The 0.37 rad step per character puts neighbours at different points of the cycle within one
    // frame.
    const float a = t + static_cast<float>(i) * 0.37f;
    const float s = std::sin(a), k = std::cos(a);
    auto& tg = cs[i].targets;
    tg[0]->SetLocalPosition({-0.3f + 0.2f * s, 1.3f + 0.2f * k, 0.35f});
    // The right shoulder rests at (0.2, 1.5, 0) and the arm is about 0.55 long. With s = 1 the
    // target is about 0.41 away, within reach; with s = -1 it is about 0.73 away, beyond it.
    tg[1]->SetLocalPosition({0.3f + 0.2f * k, 1.2f + 0.3f * s, 0.4f});
    tg[2]->SetLocalPosition({-0.12f, 0.1f + 0.05f * s, 0.2f * k});
    tg[3]->SetLocalPosition({0.12f, 0.1f + 0.05f * k, 0.2f * s});
  }
}

void BM_FullBodySolve(benchmark::State& state) {
  engine::Engine engine;
  std::vector<Character> cs;
  for (int i = 0; i < kCharacters; ++i) cs.push_back(MakeCharacter(i));
  auto& system = engine::ik_detail::IKSystem::Get();
  int frame = 0;
  for (auto _ : state) {
    MoveTargets(cs, static_cast<float>(++frame) / 60.f);
    // Restore must precede the solve, so that each frame starts from the given-back pose and not
    // from the last result. Calling the system directly keeps the rest of an engine step out of
    // the timing.
    system.Restore();
    system.AfterLateUpdate();
  }
  benchmark::DoNotOptimize(cs.front().limbBones[2]->position());
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_FullBodySolve)->Unit(benchmark::kMicrosecond);

void BM_FullBodyPlainLoop(benchmark::State& state) {
  engine::Engine engine;
  std::vector<Character> cs;
  for (int i = 0; i < kCharacters; ++i) cs.push_back(MakeCharacter(i));
  for (auto& c : cs) c.ik->SetEnabled(false);
  int frame = 0;
  for (auto _ : state) {
    const float t = static_cast<float>(++frame) / 60.f;
    MoveTargets(cs, t);
    // Computed once per frame and shared by all limbs, leaving only a product and a write per
    // turned bone.
    const engine::Quat q = engine::math::AngleAxis(std::fmod(t, 1.f), {1.f, 0.f, 0.f});
    for (auto& c : cs) {
      for (engine::Transform* bone : c.limbBones) {
        // Writes back the values just read: the cost of a restore without changing the pose.
        bone->SetLocalPositionAndRotation(bone->localPosition(), bone->localRotation());
      }
      for (std::size_t limb = 0; limb < 4; ++limb) {
        // Limb 2, for example, turns bones 6 and 7, the left thigh and calf; the foot at 8 just
        // follows.
        engine::Transform* upper = c.limbBones[limb * 3];
        engine::Transform* mid = c.limbBones[limb * 3 + 1];
        upper->SetRotation(q * upper->rotation());
        mid->SetRotation(q * mid->rotation());
      }
    }
  }
  benchmark::DoNotOptimize(cs.front().limbBones[2]->position());
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
// PrintSummary finds both benchmarks by function name, so a rename must be made there too.
BENCHMARK(BM_FullBodyPlainLoop)->Unit(benchmark::kMicrosecond);

void PrintSummary(const bench::CapturingReporter& rep) {
  const double solve = rep.NsOf("BM_FullBodySolve");
  const double plain = rep.NsOf("BM_FullBodyPlainLoop");
  if (solve < 0 || plain < 0) return;
  std::printf("\nSummary (per character: a full-body solve with %d effectors; %d characters)\n",
              kEffectors, kCharacters);
  // One iteration covers all 100 characters, so 250000 ns prints as 2500 ns each.
  std::printf("  full-body solve   %8.1f ns per character\n", solve / kCharacters);
  std::printf("  plain loop        %8.1f ns per character\n", plain / kCharacters);
  std::printf("  ratio             %8.2f\n", solve / plain);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
