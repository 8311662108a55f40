// Render costs of a frame with 300 lit meshes, a few lines and a particle system at 1280x720
// offscreen (or, with --clinic, of the shipped clinic scene "GamePlay"): gathering the scene into
// a frame (CPU) apart from GL submission (until glFinish).
// Each is reported in ms of wall time, as a percentage of the 16.6 ms frame budget, and in CPU
// time of the whole process as well as of the calling thread: Mesa's software rasteriser draws on
// a pool of its own threads, which the calling thread's figure does not see. The baseline is a
// bare clear-and-finish of the same target in this same run; the summary gives the ratios.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench_report.h"

#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"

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
    auto b = render::OffscreenBackend::Create(kWidth, kHeight);
    if (!b) {
      error = b.error().message;
      return;
    }
    backend = b.value().get();
    render::RenderSystem::Get().SetBackend(std::move(b.value()));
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

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/// Process CPU and wall time over a benchmark's timed loop, started when the loop starts.
class ProcessCpu {
 public:
  ProcessCpu() : cpuStart_(ProcessCpuSeconds()), wallStart_(std::chrono::steady_clock::now()) {}
  /// Process CPU ms per frame, and wall time per frame as a percentage of the 16.6 ms budget.
  void Report(benchmark::State& state) const {
    const double frames = static_cast<double>(state.iterations());
    if (frames <= 0) return;
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - wallStart_;
    state.counters["process_cpu_ms"] = (ProcessCpuSeconds() - cpuStart_) * 1e3 / frames;
    state.counters["budget_pct"] = wall.count() / frames / kBudgetMs * 100.0;
  }

 private:
  double cpuStart_;
  std::chrono::steady_clock::time_point wallStart_;
};

void BM_ClearAndFinishBaseline(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  render::RenderFrame empty;
  empty.width = kWidth, empty.height = kHeight;
  const ProcessCpu cpu;
  for (auto _ : state) {
    f.backend->Submit(empty);
    f.backend->gl().Finish();
  }
  cpu.Report(state);
}
BENCHMARK(BM_ClearAndFinishBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GatherFrameCpu(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  const ProcessCpu cpu;
  for (auto _ : state) {
    render::RenderSystem::Get().BuildFrame(f.frame, kWidth, kHeight);
    benchmark::DoNotOptimize(f.frame.passes.data());
  }
  state.counters["draws"] = static_cast<double>(f.frame.DrawCount());
  cpu.Report(state);
}
BENCHMARK(BM_GatherFrameCpu)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanner's X-ray view: a second camera drawing one layer (a tenth of the meshes here, the
// clinic's inside layer there) over the first.
void BM_GatherFrameCpuXRay(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  constexpr int kInside = 14;
  GameObject* xray = nullptr;
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        if (go.name == "XRay_Camera") xray = &go;
        return xray != nullptr;
      },
      true);
  if (!xray) {
    xray = GameObject::Create("XRay_Camera");
    xray->transform()->SetParent(Camera::main()->transform(), false);
    auto* cam = xray->AddComponent<Camera>();
    cam->depth = 1.f;
    cam->cullingMask = LayerMask::Layer(kInside);
    int i = 0;
    Engine::Current().ForEachObject(
        [&](GameObject& go) {
          if (go.name.starts_with('m') && ++i % 10 == 0) go.layer = kInside;
          return false;
        },
        false);
  }
  xray->SetActive(true);
  const ProcessCpu cpu;
  for (auto _ : state) {
    render::RenderSystem::Get().BuildFrame(f.frame, kWidth, kHeight);
    benchmark::DoNotOptimize(f.frame.passes.data());
  }
  state.counters["draws"] = static_cast<double>(f.frame.DrawCount());
  cpu.Report(state);
  xray->SetActive(false);
}
BENCHMARK(BM_GatherFrameCpuXRay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubmitFrameGl(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  render::RenderSystem::Get().BuildFrame(f.frame, kWidth, kHeight);
  const ProcessCpu cpu;
  for (auto _ : state) {
    f.backend->Submit(f.frame);
    f.backend->gl().Finish();
  }
  cpu.Report(state);
}
BENCHMARK(BM_SubmitFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeFrame(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.backend) return state.SkipWithError(f.error.c_str());
  const ProcessCpu cpu;
  for (auto _ : state) {
    f.engine->Step(1.0 / 60.0);
    f.backend->gl().Finish();
  }
  cpu.Report(state);
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

void PrintSummary(const bench::CapturingReporter& rep) {
  const auto base = rep.results.find("BM_ClearAndFinishBaseline/real_time");
  std::printf("\nSummary (%dx%d offscreen, %s; per frame)\n", kWidth, kHeight,
              gClinic ? "the clinic scene" : "300 meshes, 5 lines, 1 particle system");
  std::printf("%-24s %10s %8s %14s %10s %10s\n", "", "wall ms", "budget", "process CPU ms",
              "x baseline", "CPU x base");
  const char* names[] = {"BM_ClearAndFinishBaseline", "BM_GatherFrameCpu", "BM_GatherFrameCpuXRay",
                         "BM_SubmitFrameGl", "BM_WholeFrame"};
  for (const char* name : names) {
    const auto it = rep.results.find(std::string(name) + "/real_time");
    if (it == rep.results.end()) continue;
    const bench::Result& r = it->second;
    const double wall = r.nsPerIteration * 1e-6;
    const auto counter = [&r](const char* key) {
      const auto c = r.counters.find(key);
      return c == r.counters.end() ? 0.0 : c->second;
    };
    const double cpu = counter("process_cpu_ms");
    double ratio = 0, cpuRatio = 0;
    if (base != rep.results.end() && base->second.nsPerIteration > 0) {
      ratio = r.nsPerIteration / base->second.nsPerIteration;
      const auto bc = base->second.counters.find("process_cpu_ms");
      if (bc != base->second.counters.end() && bc->second > 0) cpuRatio = cpu / bc->second;
    }
    std::printf("%-24s %10.3f %7.1f%% %14.3f %9.2fx %9.2fx\n", name + 3, wall,
                wall / kBudgetMs * 100, cpu, ratio, cpuRatio);
  }
  std::printf(
      "(budget: %% of the %.1f ms frame at 60 Hz; process CPU counts the rasteriser's threads)\n",
      kBudgetMs);
}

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
  return bench::RunWithSummary(kept, argv, PrintSummary, true);
}
