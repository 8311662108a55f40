// Animator evaluation cost: 500 animators, each keying position and rotation of three child
// transforms, against a plain loop that samples the same keys and writes the same transforms.
// The closing summary gives ns per animator and the ratio to that baseline from this same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "alloc_counter.h"
#include "bench_report.h"
#include "platform/anim/anim.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace {

constexpr int kAnimators = 500;
constexpr int kChildren = 3;
constexpr float kFrame = 1.f / 60.f;
constexpr int kWarmupFrames = 8;

// Each child gets a position track and a rotation track with two keys apiece, so one clip holds
// six tracks. `lift` is the height of the second position key; giving the two states different
// lifts makes their sampled positions differ in a cross-fade.
std::shared_ptr<engine::AnimationClip> MakeClip(float lift) {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->duration = 1.f;
  clip->loop = true;
  for (int c = 0; c < kChildren; ++c) {
    const std::string path = "Child" + std::to_string(c);
    engine::AnimationTrack pos{path, engine::AnimProperty::Position, {}, {0, 1}, {}};
    pos.values = {{0, 0, 0, 0}, {0, lift, 0, 0}};
    engine::AnimationTrack rot{path, engine::AnimProperty::Rotation, {}, {0, 1}, {}};
    const engine::Quat a = engine::math::Euler({0, 0, 0});
    const engine::Quat b = engine::math::Euler({0, 90, 0});
    // Quaternions are stored in the generic four-float key as x, y, z, w, so the order here
    // matters.
    rot.values = {{a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}};
    clip->tracks.push_back(pos);
    clip->tracks.push_back(rot);
  }
  return clip;
}

std::shared_ptr<engine::AnimatorController> MakeController() {
  auto ctrl = std::make_shared<engine::AnimatorController>();
  ctrl->states.push_back({"A", MakeClip(1.f), 1.f, true, {}});
  ctrl->states.push_back({"B", MakeClip(2.f), 1.f, true, {}});
  return ctrl;
}

// `engine` is declared first so that it exists before the constructor body creates objects and
// outlives the two pointer vectors. Those vectors only hold plain pointers for the benchmarks and
// delete nothing.
struct Rigs {
  engine::Engine engine;
  std::vector<engine::Animator*> animators;
  std::vector<engine::Transform*> children;

  Rigs() {
    auto ctrl = MakeController();
    for (int i = 0; i < kAnimators; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Rig");
      auto* a = go->AddComponent<engine::Animator>();
      // All rigs share one controller, so the clips are built once and not 500 times.
      a->SetController(ctrl);
      animators.push_back(a);
      for (int c = 0; c < kChildren; ++c) {
        // These names must match the track paths built in MakeClip, "Child0" to "Child2"; the two
        // loops share kChildren to stay in step.
        engine::GameObject* child = engine::GameObject::Create("Child" + std::to_string(c));
        child->transform()->SetParent(go->transform(), false);
        children.push_back(child->transform());
      }
    }
  }
};

// Call after the timed loop, with a count read just before it: 1000 new allocations over 500
// iterations report 2 per frame.
void Report(benchmark::State& state, std::uint64_t allocsBefore) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocsBefore) /
                         static_cast<double>(state.iterations()));
}

// The same work without an animator: sample two keys per property and write the transforms.
void BM_PlainWrites(benchmark::State& state) {
  Rigs rigs;
  const engine::Quat a = engine::math::Euler({0, 0, 0});
  const engine::Quat b = engine::math::Euler({0, 90, 0});
  double time = 0;
  const auto allocs = bench::AllocationCount();
  for (auto _ : state) {
    time += kFrame;
    // Keeps only the fraction, so the motion repeats each second like the looping clips: a time of
    // 1.25 gives u = 0.25. With keys at 0 and 1, u is also the blend factor between them.
    const auto u = static_cast<float>(time - static_cast<long>(time));
    for (engine::Transform* t : rigs.children) {
      t->SetLocalPosition(engine::Vec3(0, 0, 0) + (engine::Vec3(0, 1, 0) * u));
      t->SetLocalRotation(glm::slerp(a, b, u));
    }
    // Makes the compiler treat the written transforms as observed, so it cannot drop the writes.
    benchmark::ClobberMemory();
  }
  Report(state, allocs);
}
BENCHMARK(BM_PlainWrites);

void AnimateFrames(benchmark::State& state, Rigs& rigs) {
  auto& system = rigs.engine.System<engine::AnimatorSystem>();
  // The system is driven directly and not through Engine::Step, so the frame time has to be set by
  // hand before the first Animate.
  engine::Time::deltaTime = kFrame;
  // Warm-up runs before the allocation count is read, so one-time allocations of the first frames
  // stay out of allocs/frame.
  for (int i = 0; i < kWarmupFrames; ++i) system.Animate();
  const auto allocs = bench::AllocationCount();
  for (auto _ : state) {
    system.Animate();
    benchmark::ClobberMemory();
  }
  Report(state, allocs);
}

void BM_Animators(benchmark::State& state) {
  Rigs rigs;
  AnimateFrames(state, rigs);
}
BENCHMARK(BM_Animators);

// Every animator inside a cross-fade that never ends here: two states sampled and blended.
void BM_AnimatorsCrossFading(benchmark::State& state) {
  Rigs rigs;
  // The fade has to start before AnimateFrames, so that warm-up and timed frames alike run inside
  // it. At 1/60 per frame, a length of 1e6 takes about 60 million frames to finish.
  for (engine::Animator* a : rigs.animators) a->CrossFade("B", 1e6f);
  AnimateFrames(state, rigs);
}
BENCHMARK(BM_AnimatorsCrossFading);

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

using bench::CapturingReporter;
using bench::Result;

// One iteration covers all 500 animators, so 50000 ns per iteration prints as 100 ns per animator.
// The ratio divides whole iterations, which is equivalent because both sides drive the same number
// of rigs.
void PrintSummary(const CapturingReporter& rep) {
  auto find = [&](const char* name) { return rep.NsOf(name); };
  const double plain = find("BM_PlainWrites");
  std::printf("\nSummary (%d animators, %d keyed children each; ns per animator per frame)\n",
              kAnimators, kChildren);
  for (const char* name : {"BM_PlainWrites", "BM_Animators", "BM_AnimatorsCrossFading"}) {
    const double v = find(name);
    // NsOf gives -1 for a benchmark that was filtered out; its row is left out, and without the
    // baseline the rows print no ratio.
    if (v < 0) continue;
    std::printf("%-26s %10.1f ns", name, v / kAnimators);
    if (plain > 0) std::printf("   x%.2f of plain writes", v / plain);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
