// Tween costs: the phase-6 update per active tween (floats with mixed eases, transform
// positions), creation per tween, and heap allocations per creation and per update. Each figure
// is compared with a plain loop writing the same values in this same run, because absolute
// times from Debian's benchmark build are not trustworthy. Two floors are measured too: calling
// a type-erased setter per value, and writing positions through the Transform API, with nothing
// computed; no tween update can cost less than them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "alloc_counter.h"
#include "bench_report.h"
#include "platform/render/material.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"

namespace {

namespace tw = engine::tween;

// One simulated frame at 60 Hz. Every Engine::Step here uses it, so the tween benchmarks and the
// plain loops advance by the same amount.
constexpr double kFrame = 1.0 / 60.0;
// The summary divides an iteration's time by these counts to get a cost per tween, so a tween
// benchmark, its plain loop and its floor must share one count.
constexpr int kFloatTweens = 64000;
constexpr int kPositionTweens = 50000;
constexpr int kCreateBatch = 64000;
// Length of one leg in seconds: 120 frames out and, in the Yoyo loops, 120 frames back.
constexpr float kDuration = 2.f;

// A mix of cheap and costly eases, as a scene would have.
constexpr tw::Ease kEases[] = {tw::Ease::OutQuad,   tw::Ease::Linear,  tw::Ease::InOutCubic,
                               tw::Ease::OutSine,   tw::Ease::OutBack, tw::Ease::InOutQuad,
                               tw::Ease::OutBounce, tw::Ease::InQuart};
constexpr int kEaseCount = sizeof(kEases) / sizeof(kEases[0]);

// Picks eases in rotation, so i = 10 gets kEases[2], InOutCubic. The tween benchmarks and their
// plain loops call it with the same i, which makes both evaluate the same mix. i must not be
// negative.
tw::Ease EaseOf(int i) { return kEases[i % kEaseCount]; }

// The plain loop's record: what a hand-written animation would keep per value.
struct Plain {
  float from, to, elapsed;
  tw::Ease ease;
};

// Advances the record and returns its new value, so it must be called exactly once per value and
// frame. With from 0, to 4 and a Linear ease, an elapsed time of 3 s gives cycle 3, t = 2 - 1.5 =
// 0.5 and a result of 2.
float PlainValue(Plain& p, float dt) {
  p.elapsed += dt;
  // Yoyo loops, as the tweens run.
  const float cycle = std::fmod(p.elapsed, 2.f * kDuration);
  // Folds the 4 s cycle into a triangle: t rises from 0 to 1 over the first 2 s and falls back
  // over the next 2. Both branches meet at 1 when cycle is 2, so the value does not jump at the
  // turn.
  const float t = cycle < kDuration ? cycle / kDuration : 2.f - cycle / kDuration;
  // The eased value is not clamped, so an ease that overshoots 1, as OutBack does, carries the
  // result past the end value.
  const float e = tw::Evaluate(p.ease, t);
  return p.from * (1.f - e) + p.to * e;
}

// ---------------------------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------------------------

void BM_FloatTweenUpdate(benchmark::State& state) {
  // The benchmark library may call this function several times while it settles on an iteration
  // count, so each call builds its own engine, values and tweens.
  engine::Engine engine;
  std::vector<float> values(kFloatTweens, 0.f);
  for (int i = 0; i < kFloatTweens; ++i) {
    // The closures keep this raw pointer, so values must have its full size beforehand and must
    // not grow while the tweens live.
    float* p = &values[static_cast<std::size_t>(i)];
    // End values cycle through 1 to 7, so i = 9 heads for 3. The loop count of -1 keeps the tweens
    // running however many iterations are timed; the per-tween figures count all of them as active
    // in each frame.
    tw::To([p] { return *p; }, [p](float v) { *p = v; }, 1.f + static_cast<float>(i % 7), kDuration)
        .SetEase(EaseOf(i))
        .SetLoops(-1, tw::LoopType::Yoyo);
  }
  for (int i = 0; i < 8; ++i) engine.Step(kFrame);  // started, storage at its steady size
  // Read after the warm-up steps, so that allocations made while the tweens start do not count
  // against the steady update.
  const std::uint64_t before = bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine.Step(kFrame);
    ++frames;
  }
  benchmark::DoNotOptimize(values.data());
  // The difference covers everything Step allocates, not just the tweens. The right side is
  // evaluated before counters[] creates its entry, so that entry's own allocation is not included.
  state.counters["allocs_per_update"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
  state.SetItemsProcessed(state.iterations() * kFloatTweens);
}
// PrintSummary finds this result by its bare function name. Adding UseRealTime or arguments here
// would extend the reported name, and the summary would then silently drop the lines that need it.
BENCHMARK(BM_FloatTweenUpdate)->Unit(benchmark::kMicrosecond);

void BM_FloatPlainLoop(benchmark::State& state) {
  engine::Engine engine;  // the same empty frame around the loop
  std::vector<float> values(kFloatTweens, 0.f);
  std::vector<Plain> plain(kFloatTweens);
  for (int i = 0; i < kFloatTweens; ++i) {
    // Same start, end and ease as tween i in BM_FloatTweenUpdate; change one and the other must
    // follow, or the ratio compares different work.
    plain[static_cast<std::size_t>(i)] = {0.f, 1.f + static_cast<float>(i % 7), 0.f, EaseOf(i)};
  }
  for (auto _ : state) {
    engine.Step(kFrame);
    // Read after Step, so the loop uses the delta of the frame just run, as the engine reports it.
    const float dt = engine::Time::deltaTime;
    for (int i = 0; i < kFloatTweens; ++i) {
      values[static_cast<std::size_t>(i)] = PlainValue(plain[static_cast<std::size_t>(i)], dt);
    }
    // A compiler barrier at the end of each frame, meant to keep one frame's writes from being
    // merged with the next frame's.
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(values.data());
  state.SetItemsProcessed(state.iterations() * kFloatTweens);
}
BENCHMARK(BM_FloatPlainLoop)->Unit(benchmark::kMicrosecond);

// A tween's setter is a closure behind a function pointer: one indirect call per value.
void BM_FloatSetterFloor(benchmark::State& state) {
  engine::Engine engine;
  std::vector<float> values(kFloatTweens, 0.f);
  // A function pointer and an untyped target. It owns nothing: object points into values, which
  // must outlive the calls.
  struct Call {
    void (*fn)(void* object, const float* value);
    void* object;
  };
  std::vector<Call> calls(kFloatTweens);
  for (int i = 0; i < kFloatTweens; ++i) {
    // A lambda without captures converts to a plain function pointer. All entries share this one,
    // so the branch target is easy to predict and the result stays a lower bound.
    calls[static_cast<std::size_t>(i)] = {
        [](void* object, const float* v) { *static_cast<float*>(object) = *v; },
        &values[static_cast<std::size_t>(i)]};
  }
  // Lets the array escape from the optimiser's view. Otherwise it could see that all entries hold
  // the same function and inline it, and the indirect call being measured would vanish.
  benchmark::DoNotOptimize(calls.data());
  for (auto _ : state) {
    engine.Step(kFrame);
    // Any float would do here; the same one goes to every setter so that no time is spent
    // computing values.
    const float v = engine::Time::deltaTime;
    for (const Call& c : calls) c.fn(c.object, &v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFloatTweens);
}
BENCHMARK(BM_FloatSetterFloor)->Unit(benchmark::kMicrosecond);

// Creates n objects and returns raw pointers to their transforms, which the caller does not own.
// Callers construct their Engine first.
std::vector<engine::Transform*> MakeTransforms(int n) {
  std::vector<engine::Transform*> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(engine::GameObject::Create("T")->transform());
  return out;
}

void BM_PositionTweenUpdate(benchmark::State& state) {
  engine::Engine engine;
  const auto transforms = MakeTransforms(kPositionTweens);
  for (int i = 0; i < kPositionTweens; ++i) {
    // Each target is (1, i % 5, 2), a shape the plain loop can reproduce by scaling a single eased
    // number.
    tw::Move(*transforms[static_cast<std::size_t>(i)], {1.f, static_cast<float>(i % 5), 2.f},
             kDuration)
        .SetEase(EaseOf(i))
        .SetLoops(-1, tw::LoopType::Yoyo);
  }
  for (int i = 0; i < 8; ++i) engine.Step(kFrame);
  // As with the floats, counting starts only after the eight warm-up steps.
  const std::uint64_t before = bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine.Step(kFrame);
    ++frames;
  }
  state.counters["allocs_per_update"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
  state.SetItemsProcessed(state.iterations() * kPositionTweens);
}
BENCHMARK(BM_PositionTweenUpdate)->Unit(benchmark::kMicrosecond);

void BM_PositionPlainLoop(benchmark::State& state) {
  engine::Engine engine;
  const auto transforms = MakeTransforms(kPositionTweens);
  std::vector<Plain> plain(kPositionTweens);
  for (int i = 0; i < kPositionTweens; ++i) {
    // One record from 0 to 1 stands for all three components, since they share an ease and a start
    // of zero.
    plain[static_cast<std::size_t>(i)] = {0.f, 1.f, 0.f, EaseOf(i)};
  }
  for (auto _ : state) {
    engine.Step(kFrame);
    const float dt = engine::Time::deltaTime;
    for (int i = 0; i < kPositionTweens; ++i) {
      // The ease is evaluated once per transform and scaled per axis: with e = 0.5 and i = 8 the
      // position is (0.5, 1.5, 1), halfway to the tween's target (1, 3, 2).
      const float e = PlainValue(plain[static_cast<std::size_t>(i)], dt);
      transforms[static_cast<std::size_t>(i)]->SetPosition(
          {e, e * static_cast<float>(i % 5), 2.f * e});
    }
  }
  state.SetItemsProcessed(state.iterations() * kPositionTweens);
}
BENCHMARK(BM_PositionPlainLoop)->Unit(benchmark::kMicrosecond);

// Transform::SetPosition alone, with values that cost nothing to compute.
void BM_PositionWriteFloor(benchmark::State& state) {
  engine::Engine engine;
  const auto transforms = MakeTransforms(kPositionTweens);
  float x = 0.f;
  for (auto _ : state) {
    engine.Step(kFrame);
    // Moves on every frame so that the writes carry a new position instead of repeating the one
    // already held.
    x += 1e-3f;
    for (int i = 0; i < kPositionTweens; ++i) {
      transforms[static_cast<std::size_t>(i)]->SetPosition({x, x, 2.f * x});
    }
  }
  state.SetItemsProcessed(state.iterations() * kPositionTweens);
}
BENCHMARK(BM_PositionWriteFloor)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Creation: batches into a warm pool; killing and recycling stay outside the timing
// ---------------------------------------------------------------------------------------------

void BM_TweenCreation(benchmark::State& state) {
  engine::Engine engine;
  std::vector<float> values(kCreateBatch, 0.f);
  // Shared by the warm-up and the timed loop, so the pool is warmed with exactly the load that is
  // timed later.
  auto batch = [&] {
    for (int i = 0; i < kCreateBatch; ++i) {
      float* p = &values[static_cast<std::size_t>(i)];
      tw::To([p] { return *p; }, [p](float v) { *p = v; }, 1.f, kDuration).SetEase(EaseOf(i));
    }
  };
  batch();  // the pool reaches its size
  // The same kill and step that follow each timed batch, so the first timed batch starts from the
  // same state as the later ones.
  tw::KillAll();
  engine.Step(kFrame);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    // Counted around each batch and summed, because a single difference over the whole loop would
    // also take in what KillAll and Step allocate.
    const std::uint64_t before = bench::AllocationCount();
    batch();
    allocations += bench::AllocationCount() - before;
    // Pausing and resuming the timer has a cost of its own; spread over 64000 creations per batch
    // it hardly shows.
    state.PauseTiming();
    tw::KillAll();
    engine.Step(kFrame);
    state.ResumeTiming();
  }
  // The library reports a plain counter as it is set, so the division per tween is done here.
  state.counters["allocs_per_creation"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCreateBatch);
  state.SetItemsProcessed(state.iterations() * kCreateBatch);
}
BENCHMARK(BM_TweenCreation)->Unit(benchmark::kMicrosecond);

void BM_CreationPlainLoop(benchmark::State& state) {
  // Storage is allocated before the timed loop, so only the writing of records is timed, to match
  // a pool that is already warm.
  std::vector<Plain> plain(kCreateBatch);
  for (auto _ : state) {
    for (int i = 0; i < kCreateBatch; ++i) {
      plain[static_cast<std::size_t>(i)] = {0.f, 1.f, 0.f, EaseOf(i)};
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCreateBatch);
}
BENCHMARK(BM_CreationPlainLoop)->Unit(benchmark::kMicrosecond);

// Every kind of tween a scene creates, so a kind whose creation allocates cannot hide behind the
// float tweens. Each kind is created kKindBatch times per iteration into a warm pool.
constexpr int kKindBatch = 1000;

// What the kinds act on. Transforms and values have one entry per index, while the image and the
// material are each shared by a whole batch. The image pointer does not own its component; the
// material is kept alive here.
struct KindTargets {
  std::vector<engine::Transform*> transforms;
  engine::ui::Image* image = nullptr;
  std::shared_ptr<engine::Material> material;
  std::vector<float> values;
};

using MakeKind = void (*)(KindTargets&, int);
// The name becomes the counter key "allocs_" plus name. The benchmark and the summary both build
// it from kKinds, so a new kind needs only a new table entry.
struct Kind {
  const char* name;
  MakeKind make;
};

// Needs i below kKindBatch, the number of transforms created; the index is not checked.
engine::Transform& Tr(KindTargets& k, int i) { return *k.transforms[static_cast<std::size_t>(i)]; }

// The lambdas capture nothing, which is what lets them convert to MakeKind. The first seven kinds
// act on the same transforms, so each transform carries seven tweens at once until KillAll.
const Kind kKinds[] = {
    {"move",
     [](KindTargets& k, int i) {
       tw::Move(Tr(k, i), {1.f, 2.f, 3.f}, kDuration);
     }},
    {"local_move",
     [](KindTargets& k, int i) {
       tw::LocalMove(Tr(k, i), {1.f, 2.f, 3.f}, kDuration);
     }},
    {"rotate",
     [](KindTargets& k, int i) { tw::Rotate(Tr(k, i), engine::Vec3(0, 90, 0), kDuration); }},
    {"local_rotate_by",
     [](KindTargets& k, int i) {
       tw::LocalRotateBy(Tr(k, i), {0.f, 45.f, 0.f}, kDuration);
     }},
    {"scale", [](KindTargets& k, int i) { tw::Scale(Tr(k, i), 2.f, kDuration); }},
    {"jump",
     [](KindTargets& k, int i) {
       tw::Jump(Tr(k, i), {0.f, 0.f, 2.f}, 1.f, 2, kDuration);
     }},
    {"path",
     [](KindTargets& k, int i) {
       const engine::Vec3 points[] = {{0, 1, 0}, {1, 2, 0}, {2, 1, 1}};
       tw::Path(Tr(k, i), points, kDuration);
     }},
    {"float_getter_setter",
     [](KindTargets& k, int i) {
       float* p = &k.values[static_cast<std::size_t>(i)];
       tw::To([p] { return *p; }, [p](float v) { *p = v; }, 1.f, kDuration);
     }},
    {"fill", [](KindTargets& k, int) { tw::Fill(*k.image, 1.f, kDuration); }},
    {"color",
     [](KindTargets& k, int) { tw::ColorTo(*k.image, engine::Color(1, 0, 0, 1), kDuration); }},
    {"material_float",
     [](KindTargets& k, int) { tw::MaterialFloat(*k.material, "_OffsetX", 1.f, kDuration); }},
    {"material_color",
     [](KindTargets& k, int) {
       tw::MaterialColor(*k.material, "_Color", engine::Color(0, 1, 0, 1), kDuration);
     }},
};
constexpr int kKindCount = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));

void BM_TweenCreationEveryKind(benchmark::State& state) {
  engine::Engine engine;
  KindTargets k;
  for (int i = 0; i < kKindBatch; ++i) {
    k.transforms.push_back(engine::GameObject::Create("t")->transform());
  }
  k.image = engine::GameObject::Create("image")->AddComponent<engine::ui::Image>();
  k.material = engine::Material::Create();
  k.values.assign(kKindBatch, 0.f);
  auto batch = [&k](const Kind& kind) {
    for (int i = 0; i < kKindBatch; ++i) kind.make(k, i);
  };
  // All kinds are made before anything is killed, as in a timed iteration, so the pools see the
  // same peak: 12 kinds of 1000 tweens.
  for (const Kind& kind : kKinds) batch(kind);  // the pools reach their sizes
  tw::KillAll();
  engine.Step(kFrame);
  // Sized before the timed loop, so adding to the totals allocates nothing.
  std::vector<std::uint64_t> allocations(kKindCount, 0);
  for (auto _ : state) {
    for (int kind = 0; kind < kKindCount; ++kind) {
      // Read anew for each kind, so that an allocation is charged to the kind that made it and not
      // averaged over all of them.
      const std::uint64_t before = bench::AllocationCount();
      batch(kKinds[kind]);
      allocations[static_cast<std::size_t>(kind)] += bench::AllocationCount() - before;
    }
    state.PauseTiming();
    tw::KillAll();
    engine.Step(kFrame);
    state.ResumeTiming();
  }
  // Tweens made of one kind, not of all: after 10 iterations it is 10000, so 20 allocations by a
  // kind give 0.002.
  const double made = static_cast<double>(state.iterations()) * kKindBatch;
  for (int kind = 0; kind < kKindCount; ++kind) {
    std::string key("allocs_");
    key += kKinds[kind].name;
    state.counters[key] = static_cast<double>(allocations[static_cast<std::size_t>(kind)]) / made;
  }
  state.SetItemsProcessed(state.iterations() * kKindBatch * kKindCount);
}
BENCHMARK(BM_TweenCreationEveryKind)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

using bench::CapturingReporter;
using bench::Result;

// Prints one comparison, or nothing if either result is absent, as when a benchmark filter left it
// out. The goal is only printed; missing it fails nothing.
void Line(const CapturingReporter& rep, const char* label, const char* tweens, const char* plain,
          int items, double goalNs) {
  const auto t = rep.results.find(tweens);
  const auto p = rep.results.find(plain);
  if (t == rep.results.end() || p == rep.results.end()) return;
  // An iteration is one pass over all items: 320000 ns for 64000 tweens gives 5 ns each. The
  // engine's empty frame is included in update figures, on both sides.
  const double ns = t->second.nsPerIteration / items;
  const double plainNs = p->second.nsPerIteration / items;
  std::printf("  %-34s %7.2f ns (goal <= %4.1f)  plain loop %6.2f ns  ratio %5.2f\n", label, ns,
              goalNs, plainNs, ns / plainNs);
}

// Sets a floor against the tweens that cannot go below it. The ratio uses whole iteration times,
// which is valid only because both benchmarks handle the same number of items.
void Floor(const CapturingReporter& rep, const char* label, const char* tweens, const char* floor,
           int items) {
  const auto t = rep.results.find(tweens);
  const auto f = rep.results.find(floor);
  if (t == rep.results.end() || f == rep.results.end()) return;
  const double ns = f->second.nsPerIteration / items;
  std::printf("  %-34s %7.2f ns (the tweens: %4.2f times it)\n", label, ns,
              t->second.nsPerIteration / f->second.nsPerIteration);
}

void Counter(const CapturingReporter& rep, const char* label, const char* bench,
             const char* counter) {
  const auto t = rep.results.find(bench);
  if (t == rep.results.end()) return;
  const auto c = t->second.counters.find(counter);
  // Three decimals hide very small rates: fewer than 32 allocations in one batch of 64000 print as
  // 0.000.
  if (c != t->second.counters.end()) std::printf("  %-52s %7.3f (goal 0)\n", label, c->second);
}

// Benchmarks are named here by string, so renaming a function means changing its string too; a
// mismatch drops the line without an error.
void PrintSummary(const CapturingReporter& rep) {
  std::printf("\nSummary (per tween; the plain loop writes the same values)\n");
  Line(rep, "update, float, mixed eases", "BM_FloatTweenUpdate", "BM_FloatPlainLoop", kFloatTweens,
       5.0);
  Line(rep, "update, transform position", "BM_PositionTweenUpdate", "BM_PositionPlainLoop",
       kPositionTweens, 15.0);
  Line(rep, "creation", "BM_TweenCreation", "BM_CreationPlainLoop", kCreateBatch, 50.0);
  Floor(rep, "floor: setter calls alone", "BM_FloatTweenUpdate", "BM_FloatSetterFloor",
        kFloatTweens);
  Floor(rep, "floor: position writes alone", "BM_PositionTweenUpdate", "BM_PositionWriteFloor",
        kPositionTweens);
  Counter(rep, "heap allocations per creation", "BM_TweenCreation", "allocs_per_creation");
  if (const auto every = rep.results.find("BM_TweenCreationEveryKind");
      every != rep.results.end()) {
    // Averages over the 12000 tweens of one iteration, so an expensive kind is blended with the
    // cheap ones; only allocations are broken down by kind.
    std::printf("  creation, every kind (%d of each, %.1f ns per tween on average)\n", kKindBatch,
                every->second.nsPerIteration / (kKindBatch * kKindCount));
  }
  for (const Kind& kind : kKinds) {
    std::string key("allocs_");
    key += kind.name;
    std::string label("heap allocations per creation, ");
    label += kind.name;
    Counter(rep, label.c_str(), "BM_TweenCreationEveryKind", key.c_str());
  }
  Counter(rep, "heap allocations per update, float", "BM_FloatTweenUpdate", "allocs_per_update");
  Counter(rep, "heap allocations per update, move", "BM_PositionTweenUpdate", "allocs_per_update");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary, true); }
