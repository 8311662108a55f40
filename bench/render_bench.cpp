// Render costs of a frame with 300 lit meshes, a few lines and a particle system at 1280x720
// offscreen (or, with --clinic, of the shipped clinic scene "GamePlay"): gathering the scene into
// a frame (CPU) apart from GL submission (until glFinish).
// Each is reported in ms and as a share of the 16.6 ms frame budget; the baseline is a bare
// clear-and-finish of the same target in this same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/input/screen.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"

namespace {

using namespace engine;

constexpr int kMeshes = 300;
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kBudgetMs = 1000.0 / 60.0;
bool gClinic = false;

struct Fixture {
  std::unique_ptr<Engine> engine;
  render::OffscreenBackend* backend = nullptr;
  render::RenderFrame frame;
  std::string error;

  Fixture() : engine(std::make_unique<Engine>()) {
    auto b = render::OffscreenBackend::Create(kWidth, kHeight, error);
    if (!b) return;
    backend = b.get();
    render::RenderSystem::Get().SetBackend(std::move(b));
    Screen::SetResolution(kWidth, kHeight);
    if (gClinic) {
      if (!Content::Mount(Application::DefaultContentDir())) error = "content did not mount";
      SceneManager::LoadScene("GamePlay");
      for (int i = 0; i < 60; ++i) engine->Step(1.0 / 60.0);
      return;
    }
    auto* cam = GameObject::Create("Main Camera");
    cam->tag = kMainCameraTag;
    cam->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 8, -30});
    cam->transform()->SetEulerAngles({15, 0, 0});
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, 30, 0});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-20.f, 20.f);
    const PrimitiveType kinds[] = {PrimitiveType::Cube, PrimitiveType::Sphere,
                                   PrimitiveType::Capsule, PrimitiveType::Cylinder};
    std::shared_ptr<Mesh> meshes[4];
    for (int k = 0; k < 4; ++k) meshes[k] = Mesh::CreatePrimitive(kinds[k]);
    std::shared_ptr<Material> mats[8];
    for (auto& m : mats) {
      m = Material::Create();
      m->SetColor(Color(pos(rng) / 40.f + 0.5f, pos(rng) / 40.f + 0.5f, 0.5f, 1.f));
    }
    for (int i = 0; i < kMeshes; ++i) {
      // Appending (not operator+) sidesteps a g++ 12 -Wrestrict false positive at -O3.
      std::string name("m");
      name += std::to_string(i);
      auto* go = GameObject::Create(name);
      go->transform()->SetPosition({pos(rng), pos(rng) * 0.2f, pos(rng) + 20.f});
      go->AddComponent<MeshFilter>()->mesh = meshes[i % 4];
      go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[i % 8]);
    }
    for (int i = 0; i < 5; ++i) {
      auto* line = GameObject::Create("line")->AddComponent<LineRenderer>();
      line->positions = {
          {-10, static_cast<float>(i), 5}, {0, i + 2.f, 5}, {10, static_cast<float>(i), 5}};
    }
    GameObject::Create("sparks")->AddComponent<ParticleSystem>()->rateOverTime = 200.f;
    for (int i = 0; i < 60; ++i) engine->Step(1.0 / 60.0);  // particles reach a steady count
  }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

/// Time per frame over the 16.6 ms budget (1.0 = the whole budget).
void Report(benchmark::State& state) {
  state.counters["budget_share"] =
      benchmark::Counter(kBudgetMs / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void BM_ClearAndFinishBaseline(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  render::RenderFrame empty;
  empty.width = kWidth, empty.height = kHeight;
  for (auto _ : state) {
    f.backend->Submit(empty);
    f.backend->gl().Finish();
  }
  Report(state);
}
BENCHMARK(BM_ClearAndFinishBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GatherFrameCpu(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  for (auto _ : state) {
    render::RenderSystem::Get().BuildFrame(f.frame, kWidth, kHeight);
    benchmark::DoNotOptimize(f.frame.passes.data());
  }
  state.counters["draws"] = static_cast<double>(f.frame.DrawCount());
  Report(state);
}
BENCHMARK(BM_GatherFrameCpu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubmitFrameGl(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  render::RenderSystem::Get().BuildFrame(f.frame, kWidth, kHeight);
  for (auto _ : state) {
    f.backend->Submit(f.frame);
    f.backend->gl().Finish();
  }
  Report(state);
}
BENCHMARK(BM_SubmitFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeFrame(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  for (auto _ : state) {
    f.engine->Step(1.0 / 60.0);
    f.backend->gl().Finish();
  }
  Report(state);
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Our own switch, taken out before the benchmark library sees the arguments.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--clinic") {
      gClinic = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
