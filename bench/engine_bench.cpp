// Engine core costs: frame dispatch, routine resumption, Instantiate, and heap allocations per
// frame. Every figure in the closing summary is derived from baselines measured in this same
// run, because absolute times from Debian's benchmark build are not trustworthy.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "alloc_counter.h"
#include "bench_report.h"
#include "platform/content/content.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Besides sizing the benchmarks, this number becomes part of their reported names, which WithItems
// rebuilds for the summary lookup.
constexpr int kItems = 10000;
constexpr int kTemplateObjects = 50;
// Frames run before timing so start queues drain and every list reaches its steady capacity.
constexpr int kWarmupFrames = 8;

// ---------------------------------------------------------------------------------------------
// Behaviours and baselines
// ---------------------------------------------------------------------------------------------

class Ticker : public engine::Behaviour {
 public:
  void Update() override { ++value; }
  std::uint64_t value = 0;
};

// Each K makes a separate class with its own Update, which gives the dispatch benchmark eight
// distinct behaviour types from one definition.
template <int K>
class MixedTicker : public engine::Behaviour {
 public:
  void Update() override { value += K; }
  std::uint64_t value = 0;
};

// Overrides no Update; it only gives the routines a component to be started on, so its own work
// does not blur their cost.
class RoutineOwner : public engine::Behaviour {};

// The baselines delete their objects through unique_ptr<PlainBase>, so the destructor must be
// virtual.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};

// Does the same addition as MixedTicker, so the comparison with the engine is about reaching the
// call and not about the work inside it.
template <int K>
struct PlainTicker : PlainBase {
  void Update() override { value += K; }
  std::uint64_t value = 0;
};

// Same 64-bit counter without a virtual call or a separate heap block per object, for the cheapest
// walk in the comparison.
struct PlainValue {
  std::uint64_t value = 0;
};

// Records allocations across the timed loop only; setup and teardown are free to allocate.
class AllocationWindow {
 public:
  // The count is read on construction, so create the window after setup and right before the timed
  // loop.
  AllocationWindow() : start_(bench::AllocationCount()) {}
  // Call after the loop, when iterations() covers the frames that ran. The result is an average,
  // so a rare allocation shows up as a small fraction: 5 allocations in 1000 frames give 0.005.
  void Report(benchmark::State& state) const {
    const auto allocs = static_cast<double>(bench::AllocationCount() - start_);
    state.counters["allocs/frame"] =
        benchmark::Counter(allocs / static_cast<double>(state.iterations()));
  }

 private:
  std::uint64_t start_;
};

// The two flags turn the item count into time per item: the rate is items times iterations over
// elapsed time, then inverted. With 10000 items and 20 microseconds per iteration, the counter is
// 2 ns. PrintSummary does not use it and works from nsPerIteration instead.
void SetPerItem(benchmark::State& state, double items) {
  state.counters["per_item"] = benchmark::Counter(
      items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Callers create their objects first; the warm-up steps then absorb the start-up work before the
// allocation window opens. Only Step is inside the timed loop.
void RunFrames(benchmark::State& state, engine::Engine& e) {
  for (int i = 0; i < kWarmupFrames; ++i) e.Step(kFrame);
  const AllocationWindow window;
  for (auto _ : state) e.Step(kFrame);
  window.Report(state);
}

// ---------------------------------------------------------------------------------------------
// Frame dispatch
// ---------------------------------------------------------------------------------------------

void BM_EmptyFrame(benchmark::State& state) {
  // Gives the fixed cost of a frame, which PrintSummary subtracts from the other engine frame
  // benchmarks before dividing by the item count.
  engine::Engine e{};
  RunFrames(state, e);
}
BENCHMARK(BM_EmptyFrame);

void BM_DispatchOneType(benchmark::State& state) {
  engine::Engine e{};
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) engine::GameObject::Create("t")->AddComponent<Ticker>();
  RunFrames(state, e);
  SetPerItem(state, n);
}
BENCHMARK(BM_DispatchOneType)->Arg(kItems);

template <int K>
void AddMixed(engine::GameObject& go) {
  go.AddComponent<MixedTicker<K>>();
}

using AddFn = void (*)(engine::GameObject&);
// A template argument must be known at compile time, so this table turns the runtime index i % 8
// into a type: i = 10 picks entry 2, AddMixed<3>.
constexpr AddFn kMixedAdders[8] = {AddMixed<1>, AddMixed<2>, AddMixed<3>, AddMixed<4>,
                                   AddMixed<5>, AddMixed<6>, AddMixed<7>, AddMixed<8>};

void BM_DispatchMixed8(benchmark::State& state) {
  engine::Engine e{};
  const auto n = static_cast<int>(state.range(0));
  // Interleaved creation: neighbours in memory belong to different update lists.
  for (int i = 0; i < n; ++i) kMixedAdders[i % 8](*engine::GameObject::Create("m"));
  RunFrames(state, e);
  SetPerItem(state, n);
}
BENCHMARK(BM_DispatchMixed8)->Arg(kItems);

template <int K>
std::unique_ptr<PlainBase> MakePlain() {
  return std::make_unique<PlainTicker<K>>();
}

using MakeFn = std::unique_ptr<PlainBase> (*)();
// Counterpart of kMixedAdders in the same K order, so both sides build the same mix of types.
constexpr MakeFn kPlainMakers[8] = {MakePlain<1>, MakePlain<2>, MakePlain<3>, MakePlain<4>,
                                    MakePlain<5>, MakePlain<6>, MakePlain<7>, MakePlain<8>};

// `grouped`: the objects of each type sit together in the walk, as the engine's per-type update
// lists do, so the call target stays predictable; interleaved, every call mispredicts.
void RunVirtualLoop(benchmark::State& state, int kinds, bool grouped) {
  // `kinds` must be from 1 to 8, because i % kinds indexes the eight entries of kPlainMakers. With
  // 1, all objects are PlainTicker<1>.
  const auto n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<PlainBase>> objects;
  objects.reserve(static_cast<std::size_t>(n));
  // Created interleaved either way, so the heap layout is the same and only the walk order differs.
  for (int i = 0; i < n; ++i) objects.push_back(kPlainMakers[i % kinds]());
  if (grouped) {
    std::vector<std::unique_ptr<PlainBase>> byType;
    byType.reserve(objects.size());
    // Collects one type at a time by stepping through the creation order: with 8 kinds, k = 2
    // takes objects 2, 10, 18 and so on, 1250 of the 10000. Only the owning pointers move; the
    // objects stay where they were allocated.
    for (int k = 0; k < kinds; ++k) {
      for (std::size_t i = static_cast<std::size_t>(k); i < objects.size();
           i += static_cast<std::size_t>(kinds)) {
        byType.push_back(std::move(objects[i]));
      }
    }
    // The moves left null pointers in `objects`, so the whole vector is replaced before the timed
    // loop calls through it.
    objects = std::move(byType);
  }
  const AllocationWindow window;
  for (auto _ : state) {
    for (auto& o : objects) o->Update();
    // Forces the updated counters to count as read after each pass, so that passes cannot be
    // merged or removed.
    benchmark::ClobberMemory();
  }
  window.Report(state);
  SetPerItem(state, n);
}

void BM_VirtualLoop(benchmark::State& state) { RunVirtualLoop(state, 1, false); }
BENCHMARK(BM_VirtualLoop)->Arg(kItems);

void BM_VirtualLoopMixed8(benchmark::State& state) { RunVirtualLoop(state, 8, false); }
BENCHMARK(BM_VirtualLoopMixed8)->Arg(kItems);

void BM_VirtualLoopGrouped8(benchmark::State& state) { RunVirtualLoop(state, 8, true); }
BENCHMARK(BM_VirtualLoopGrouped8)->Arg(kItems);

void BM_ArrayLoop(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<PlainValue> values(n);
  // Lets the array's address escape; without that, the compiler could assume ClobberMemory does
  // not touch it and simplify the loop.
  benchmark::DoNotOptimize(values.data());
  const AllocationWindow window;
  for (auto _ : state) {
    for (auto& v : values) ++v.value;
    benchmark::ClobberMemory();
  }
  window.Report(state);
  SetPerItem(state, static_cast<double>(n));
}
BENCHMARK(BM_ArrayLoop)->Arg(kItems);

// ---------------------------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------------------------

engine::Routine EveryFrame() {
  while (true) co_await engine::NextFrame();
}

// A wait of 1e6 seconds is about 60 million steps of 1/60 s, so the routines stay suspended
// throughout and the benchmark shows what pending waits cost per frame.
engine::Routine FarWait() {
  while (true) co_await engine::Wait(1.0e6f);
}

// `body` is called once per routine, so each of the n routines has its own coroutine state, though
// all share one owner. RunFrames' warm-up steps the engine before timing begins.
void RunRoutines(benchmark::State& state, engine::Routine (*body)()) {
  engine::Engine e{};
  const auto n = static_cast<int>(state.range(0));
  auto* owner = engine::GameObject::Create("owner")->AddComponent<RoutineOwner>();
  for (int i = 0; i < n; ++i) (void)owner->StartRoutine(body());
  RunFrames(state, e);
  SetPerItem(state, n);
}

void BM_RoutineNextFrame(benchmark::State& state) { RunRoutines(state, EveryFrame); }
BENCHMARK(BM_RoutineNextFrame)->Arg(kItems);

void BM_RoutineWaitNotDue(benchmark::State& state) { RunRoutines(state, FarWait); }
BENCHMARK(BM_RoutineWaitNotDue)->Arg(kItems);

// ---------------------------------------------------------------------------------------------
// Instantiate
// ---------------------------------------------------------------------------------------------

class BenchPart : public engine::Behaviour {
 public:
  // The fields cover numbers, a string, a vector value and references to both an object and a
  // component, so copying a part involves more than plain memory. BuildTemplate fills the two
  // references.
  static void Reflect(engine::Reflector<BenchPart>& r) {
    r.Field("Health", &BenchPart::health);
    r.Field("Speed", &BenchPart::speed);
    r.Field("Label", &BenchPart::label);
    r.Field("Offset", &BenchPart::offset);
    r.Field("Target", &BenchPart::target);
    r.Field("Peer", &BenchPart::peer);
  }
  int health = 3;
  float speed = 1.5f;
  std::string label = "part";
  engine::Vec3 offset{1.f, 2.f, 3.f};
  engine::Ref<engine::GameObject> target;
  engine::Ref<BenchPart> peer;
};

class BenchRoster : public engine::Behaviour {
 public:
  // Adds lists of references to the mix: in the template, `nodes` has 50 entries and `parts` has
  // 10.
  static void Reflect(engine::Reflector<BenchRoster>& r) {
    r.Field("Nodes", &BenchRoster::nodes);
    r.Field("Parts", &BenchRoster::parts);
    r.Field("Count", &BenchRoster::count);
  }
  std::vector<engine::Ref<engine::GameObject>> nodes;
  std::vector<engine::Ref<BenchPart>> parts;
  int count = 0;
};

// A tree of kTemplateObjects loose objects (fan-out 7); every fifth carries a part whose
// references point elsewhere inside the tree, and the root lists them all.
engine::GameObject* BuildTemplate() {
  // Works on the current engine, so the caller must have constructed one first, as both benchmarks
  // below do.
  engine::Engine& eng = engine::Engine::Current();
  std::vector<engine::GameObject*> all{eng.CreateLooseObject("Template")};
  for (int i = 1; i < kTemplateObjects; ++i) {
    std::string name("Node");
    name += std::to_string(i);
    engine::GameObject* go = eng.CreateLooseObject(std::move(name));
    // With fan-out 7, nodes 1 to 7 hang under the root, 8 to 14 under node 1, and the last, 49,
    // under node 6. The parent's index is always lower than i, so it is already in `all`.
    go->transform()->SetParent(all[static_cast<std::size_t>((i - 1) / 7)]->transform(), false);
    all.push_back(go);
  }
  auto* roster = all[0]->AddComponent<BenchRoster>();
  roster->count = kTemplateObjects;
  for (auto* go : all) roster->nodes.emplace_back(go);
  // Parts sit on objects 0, 5, ... 45, ten in all, including the root.
  for (std::size_t i = 0; i < all.size(); i += 5) {
    auto* part = all[i]->AddComponent<BenchPart>();
    // Wraps around at the end of the list, so the target is always another object of the tree: the
    // part on 45 points to 52 % 50 = 2.
    part->target = all[(i + 7) % all.size()];
    // Each part links to the one made before it, so this must run before the part itself joins the
    // roster. The first has no predecessor and keeps its default peer.
    if (!roster->parts.empty()) part->peer = roster->parts.back();
    roster->parts.emplace_back(part);
  }
  return all[0];
}

void BM_Instantiate(benchmark::State& state) {
  engine::Engine e{};
  engine::GameObject* tmpl = BuildTemplate();
  std::uint64_t allocs = 0;
  for (auto _ : state) {
    // Counts around Instantiate alone; a window over the whole loop would also include whatever
    // the untimed destruction allocates.
    const std::uint64_t before = bench::AllocationCount();
    engine::GameObject* copy = engine::Instantiate(*tmpl);
    allocs += bench::AllocationCount() - before;
    // The copy is destroyed off the clock in each iteration, so copies do not pile up and change
    // the conditions for later ones.
    state.PauseTiming();
    engine::DestroyImmediate(copy);
    state.ResumeTiming();
  }
  // Total allocations are divided by iterations and then by the 50 objects: 200 allocations per
  // copy would read 4 per object.
  state.counters["allocs/obj"] = benchmark::Counter(
      static_cast<double>(allocs) / static_cast<double>(state.iterations()) / kTemplateObjects);
  SetPerItem(state, kTemplateObjects);
}
BENCHMARK(BM_Instantiate);

void BM_DestroyImmediate(benchmark::State& state) {
  engine::Engine e{};
  engine::GameObject* tmpl = BuildTemplate();
  for (auto _ : state) {
    // Mirror image of BM_Instantiate: here making the copy is off the clock and destroying it is
    // timed.
    state.PauseTiming();
    engine::GameObject* copy = engine::Instantiate(*tmpl);
    state.ResumeTiming();
    engine::DestroyImmediate(copy);
  }
  SetPerItem(state, kTemplateObjects);
}
BENCHMARK(BM_DestroyImmediate);

// A scene file of `roots` plain roots, loaded and then destroyed first to last: the root list
// once made both quadratic (80 k roots 1.3 s, 320 k roots 18.9 s).
void BM_SceneRoots(benchmark::State& state) {
  engine::Engine e{};
  const auto roots = static_cast<int>(state.range(0));
  std::string text = R"({"objects": [)";
  // Every entry but the first brings its own leading comma, so two roots give {"objects":
  // [{"name": "R"}, {"name": "R"}]}. The text is built once, outside the timed loop.
  for (int i = 0; i < roots; ++i) text += i ? R"(, {"name": "R"})" : R"({"name": "R"})";
  text += "]}";
  for (auto _ : state) {
    engine::Scene& scene = e.ActiveScene();
    if (auto loaded = engine::Content::LoadSceneText(text, "roots.scene.json", scene); !loaded) {
      // SkipWithError only marks the run as failed, so the loop has to be left explicitly.
      state.SkipWithError(loaded.error().message.c_str());
      break;
    }
    // Holds its own copy of the root list, because destroying roots changes the scene while this
    // loop is still walking them. Both loading and destruction are timed.
    const std::vector<engine::GameObject*> all = scene.GetRootGameObjects();
    for (engine::GameObject* go : all) engine::DestroyImmediate(go);
  }
  SetPerItem(state, roots);
}
// The two sizes feed the scaling ratio at the end of the summary. The millisecond unit affects
// display only, as the reporter converts back to ns.
BENCHMARK(BM_SceneRoots)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

using bench::CapturingReporter;
using bench::Result;

// Null means the benchmark did not run. The pointer refers into the reporter's map, so it is valid
// only while the reporter lives.
const Result* Find(const CapturingReporter& rep, const std::string& name) {
  auto it = rep.results.find(name);
  return it == rep.results.end() ? nullptr : &it->second;
}

// Appending (not operator+) sidesteps a g++ 12 -Wrestrict false positive at -O3.
std::string WithItems(const char* name) {
  // Rebuilds the name the library gives a benchmark with an argument, such as
  // "BM_ArrayLoop/10000"; any mismatch makes Find return null and the row disappear.
  std::string s(name);
  s += '/';
  s += std::to_string(kItems);
  return s;
}

// A frame of 52000 ns with an empty frame of 2000 ns gives (52000 - 2000) / 10000 = 5 ns per item.
// A null `empty` subtracts nothing. Noise can push a very cheap case below zero.
double PerItem(const Result& r, const Result* empty, double items) {
  return (r.nsPerIteration - (empty ? empty->nsPerIteration : 0.0)) / items;
}

void PrintSummary(const CapturingReporter& rep) {
  const Result* empty = Find(rep, "BM_EmptyFrame");
  const Result* one = Find(rep, WithItems("BM_DispatchOneType"));
  const Result* mixed = Find(rep, WithItems("BM_DispatchMixed8"));
  const Result* virt = Find(rep, WithItems("BM_VirtualLoop"));
  const Result* virtMixed = Find(rep, WithItems("BM_VirtualLoopMixed8"));
  const Result* virtGrouped = Find(rep, WithItems("BM_VirtualLoopGrouped8"));
  const Result* array = Find(rep, WithItems("BM_ArrayLoop"));
  const Result* next = Find(rep, WithItems("BM_RoutineNextFrame"));
  const Result* wait = Find(rep, WithItems("BM_RoutineWaitNotDue"));
  const Result* inst = Find(rep, "BM_Instantiate");
  const Result* destroy = Find(rep, "BM_DestroyImmediate");

  // Dereferences `r` unchecked, so callers test for null first; a missing counter reads as 0.
  auto allocs = [](const Result* r) {
    auto it = r->counters.find("allocs/frame");
    return it == r->counters.end() ? 0.0 : it->second;
  };
  std::printf("\nSummary (%d items; frame costs minus the empty frame)\n", kItems);
  std::printf("%-34s %12s %12s\n", "", "ns/item", "allocs/frame");
  if (empty) {
    std::printf("%-34s %12.1f %12.2f  (ns per frame)\n", "empty frame", empty->nsPerIteration,
                allocs(empty));
  }
  // `subtract` is true for benchmarks that step the engine and false for the plain loops, which
  // contain no frame overhead to remove.
  auto line = [&](const char* label, const Result* r, bool subtract) {
    if (!r) return;
    std::printf("%-34s %12.3f %12.2f\n", label, PerItem(*r, subtract ? empty : nullptr, kItems),
                allocs(r));
  };
  line("dispatch, one type", one, true);
  line("dispatch, 8 types interleaved", mixed, true);
  line("virtual call loop, one type", virt, false);
  line("virtual call loop, 8 types mixed", virtMixed, false);
  line("virtual call loop, 8 types grouped", virtGrouped, false);
  line("array loop", array, false);
  line("routine NextFrame resume", next, true);
  line("routine Wait not due (check)", wait, true);

  // Prints nothing unless both sides ran. Only the numerator may have the empty frame removed,
  // since `b` is a plain loop in each call below.
  auto ratio = [&](const char* label, const Result* a, bool subtractA, const Result* b) {
    if (!a || !b) return;
    const double num = PerItem(*a, subtractA ? empty : nullptr, kItems);
    const double den = PerItem(*b, nullptr, kItems);
    std::printf("%-34s %12.2fx\n", label, num / den);
  };
  std::printf("\nRatios\n");
  ratio("dispatch one / virtual one", one, true, virt);
  ratio("dispatch one / array", one, true, array);
  // The engine walks per-type lists: the grouped loop is the like-for-like baseline; the
  // interleaved one adds the branch mispredictions the engine avoids.
  ratio("dispatch mixed / virtual grouped", mixed, true, virtGrouped);
  ratio("dispatch mixed / virtual mixed", mixed, true, virtMixed);
  ratio("dispatch mixed / array", mixed, true, array);
  ratio("routine NextFrame / virtual one", next, true, virt);

  // `at` would throw if the counter were missing; BM_Instantiate sets it after its loop.
  if (inst) {
    std::printf("\n%-34s %12.0f ns, %8.1f ns/object, %.1f allocs/object\n",
                "Instantiate (50 objects)", inst->nsPerIteration,
                inst->nsPerIteration / kTemplateObjects, inst->counters.at("allocs/obj"));
  }
  if (destroy) {
    std::printf("%-34s %12.0f ns, %8.1f ns/object\n", "DestroyImmediate (50 objects)",
                destroy->nsPerIteration, destroy->nsPerIteration / kTemplateObjects);
  }
  // These names carry the two Arg values of BM_SceneRoots; changing an Arg means changing both the
  // name and the divisor below.
  const Result* few = Find(rep, "BM_SceneRoots/10000");
  const Result* many = Find(rep, "BM_SceneRoots/80000");
  if (few && many) {
    // 1 when loading and destroying roots is linear; 8 when quadratic.
    std::printf("%-34s %12.2fx\n", "scene roots: per root, 80 k / 10 k",
                (many->nsPerIteration / 80000) / (few->nsPerIteration / 10000));
  }
}

}  // namespace

// Registration stands at global scope, after the unnamed namespace closes; the two types remain
// visible by name within this source file.
ORCHARD_REGISTER_TYPE(BenchPart, "Bench::BenchPart")
ORCHARD_REGISTER_TYPE(BenchRoster, "Bench::BenchRoster")

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
