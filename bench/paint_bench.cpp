// Painting costs. (1) One sphere stamp of radius r on a 1024 x 1024 sphere part, with counting on,
// per changed texel, against a plain loop writing the same texels (goal <= 2x). (2) A full recount
// of a 1024 x 1024 RGBA8 texture with its mask against a plain byte sum over the same buffers
// (goal <= 1.3x). (3) What a frame of washing adds to a clinic frame: the water gun firing at a
// washable part (beam, two rays, the stroke of stamps, counting, progress) against the same
// frame with the gun held and off (goal <= 0.2 ms).

#include <benchmark/benchmark.h>

#include "bench_report.h"

#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "core/transforms.h"
#include "platform/paint/paint.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "procedures/paint_data.h"
#include "procedures/paintable_data.h"
#include "procedures/progress_handler.h"
#include "procedures/props_data.h"
#include "procedures/shoot_.h"

namespace {

using engine::Vec3;

constexpr int kSize = 1024;
constexpr float kRadii[] = {0.01f, 0.03f, 0.1f, 0.3f};

std::shared_ptr<engine::Texture> Filled(int size, std::uint8_t value, std::uint8_t alpha) {
  auto t = std::make_shared<engine::Texture>();
  t->width = t->height = size;
  t->pixels.resize(static_cast<std::size_t>(size) * size * 4);
  for (std::size_t i = 0; i < t->pixels.size(); i += 4) {
    t->pixels[i] = t->pixels[i + 1] = t->pixels[i + 2] = value;
    t->pixels[i + 3] = alpha;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Stamps and recount on one big part

struct Part {
  std::shared_ptr<engine::Texture> target = Filled(kSize, 40, 0);
  std::shared_ptr<engine::Texture> mask = Filled(kSize, 255, 255);
  std::shared_ptr<engine::Texture> clean = Filled(kSize, 250, 255);
  std::shared_ptr<engine::Texture> dirty = Filled(kSize, 40, 0);
  engine::PaintSurface surface;
  const engine::Mat4 model = glm::scale(engine::Mat4(1.f), Vec3(2.f));
  const Vec3 center{0.f, 0.f, 1.f};  // on the sphere of radius 1 (0.5 scaled by 2)

  Part() {
    surface = engine::PaintSurface::Build(
        *engine::Mesh::CreatePrimitive(engine::PrimitiveType::Sphere), target);
    surface.SetCounting(mask.get(), 127, 1);
  }
  static Part& Get() {
    static Part part;
    return part;
  }
  engine::SphereStamp Stamp(float radius, bool toClean) const {
    engine::SphereStamp s;
    s.radius = radius;
    s.paint = toClean ? clean.get() : dirty.get();
    return s;
  }
  /// The pixels one stamp of `radius` changes.
  std::vector<std::uint32_t> Footprint(float radius) {
    const std::vector<std::uint8_t> before = target->pixels;
    surface.StampSphere(model, center, Stamp(radius, true));
    std::vector<std::uint32_t> changed;
    for (std::size_t i = 0; i < before.size(); i += 4) {
      if (before[i] != target->pixels[i]) changed.push_back(static_cast<std::uint32_t>(i / 4));
    }
    surface.StampSphere(model, center, Stamp(radius, false));
    return changed;
  }
};

void BM_Stamp(benchmark::State& state) {
  Part& p = Part::Get();
  const float radius = kRadii[state.range(0)];
  bool toClean = true;
  std::int64_t changed = 0;
  for (auto _ : state) {
    changed += p.surface.StampSphere(p.model, p.center, p.Stamp(radius, toClean));
    toClean = !toClean;
  }
  state.counters["texels"] = static_cast<double>(changed) / static_cast<double>(state.iterations());
}

// The same texels written by a bare loop from a list of their indices (what any painter pays).
void BM_PlainWrite(benchmark::State& state) {
  Part& p = Part::Get();
  const std::vector<std::uint32_t> texels = p.Footprint(kRadii[state.range(0)]);
  bool toClean = true;
  for (auto _ : state) {
    const std::uint8_t* src = (toClean ? p.clean : p.dirty)->pixels.data();
    std::uint8_t* dst = p.target->pixels.data();
    for (std::uint32_t t : texels) {
      for (int c = 0; c < 4; ++c) dst[std::size_t{t} * 4 + c] = src[std::size_t{t} * 4 + c];
    }
    benchmark::DoNotOptimize(dst);
    toClean = !toClean;
  }
  state.counters["texels"] = static_cast<double>(texels.size());
}

void BM_Recount(benchmark::State& state) {
  Part& p = Part::Get();
  for (auto _ : state) benchmark::DoNotOptimize(p.surface.Recount());
}

// A plain byte sum over the same two buffers: the texture and the counted-texel map.
void BM_PlainByteSum(benchmark::State& state) {
  Part& p = Part::Get();
  const std::vector<std::uint8_t>& px = p.target->pixels;
  const std::vector<std::uint8_t>& map = p.surface.countedMap();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < map.size(); ++i) {
      sum += map[i] + px[i * 4] + px[i * 4 + 1] + px[i * 4 + 2] + px[i * 4 + 3];
    }
    benchmark::DoNotOptimize(sum);
  }
}

// ---------------------------------------------------------------------------------------------
// A frame of washing

struct Clinic {
  std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
  Shoot_* gun = nullptr;
  engine::Transform* nozzle = nullptr;
  std::shared_ptr<engine::Texture> clean = Filled(256, 250, 255);
  std::shared_ptr<engine::Texture> dirty = Filled(256, 60, 0);
  PaintData* paint = nullptr;
  int frame = 0;

  Clinic() {
    using engine::GameObject;
    auto* shared = GameObject::Create("Transforms")->AddComponent<Transforms>();
    shared->wash_slider = GameObject::Create("Slider")->AddComponent<engine::ui::Slider>();
    shared->PErcentage_text = GameObject::Create("Percent")->AddComponent<engine::ui::Text>();
    shared->proptext = GameObject::Create("PropText")->AddComponent<engine::ui::Text>();
    GameObject::Create("Progress")->AddComponent<ProgressHandler>()->slider = shared->wash_slider;

    // A shipped-size part: a 256 x 256 peel on a sphere.
    GameObject* patient = GameObject::Create("Patient");
    auto* washing = patient->AddComponent<PaintableData>();
    patient->AddComponent<PropsData>()->PropSlider = shared->wash_slider;
    GameObject* peel = GameObject::Create("Peel");
    peel->transform()->SetParent(patient->transform());
    peel->layer = 15;
    peel->transform()->SetLocalScale(Vec3(0.9f));
    peel->AddComponent<engine::MeshFilter>()->mesh =
        engine::Mesh::CreatePrimitive(engine::PrimitiveType::Sphere);
    auto material = engine::Material::Create("Standard");
    material->SetMainTexture(Filled(256, 60, 0));
    peel->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    auto* cloner = peel->AddComponent<engine::MaterialCloner>();
    auto* paintable = peel->AddComponent<engine::Paintable>();
    auto* texture = peel->AddComponent<engine::PaintableTexture>();
    auto* counter = peel->AddComponent<engine::ChannelCounter>();
    counter->maskTexture = Filled(256, 255, 255);
    paint = peel->AddComponent<PaintData>();
    paint->Texture = clean;
    // Never finishes: the goal is out of reach, so every frame keeps washing.
    paint->AccuracyLevel = 1000.f;
    peel->AddComponent<engine::SphereCollider>();
    washing->data.push_back({engine::Ref<engine::Paintable>(paintable),
                             engine::Ref<engine::PaintableTexture>(texture),
                             engine::Ref<engine::MaterialCloner>(cloner),
                             engine::Ref<engine::ChannelCounter>(counter)});

    GameObject* lineTemplate = GameObject::Create("BeamLine");
    lineTemplate->AddComponent<engine::LineRenderer>()->SetSharedMaterial(
        engine::Material::Create("Lines"));
    lineTemplate->SetActive(false);
    GameObject* pointTemplate = GameObject::Create("BeamEnd");
    pointTemplate->SetActive(false);

    GameObject* gunObject = GameObject::Create("Gun");
    gunObject->SetActive(false);
    nozzle = GameObject::Create("Nozzle")->transform();
    GameObject* brushObject = GameObject::Create("Brush");
    auto* brush = brushObject->AddComponent<engine::SphereBrush>();
    auto* painter = brushObject->AddComponent<engine::HitThroughPainter>();
    GameObject* hit = GameObject::Create("HitPoint");
    painter->brush = brush;
    painter->pointA = hit->transform();
    gun = gunObject->AddComponent<Shoot_>();
    gun->StartPosition = nozzle;
    gun->HitPoint = hit->transform();
    gun->Eraser = painter;
    gun->sphere = brush;
    gun->layers = engine::LayerMask::Layer(15);
    gun->Radius = 0.09f;
    gun->Interval = 0.03f;
    gun->beamLineTemplate = lineTemplate;
    gun->beamStartTemplate = pointTemplate;
    gun->beamEndTemplate = pointTemplate;
    engine->Step(1.0 / 60.0);
    engine->Step(0.5);  // the start sequence switches painting off
    gunObject->SetActive(true);
  }
  static Clinic& Get() {
    static Clinic clinic;
    return clinic;
  }
  /// One frame with the aim moving over the front of the peel, as a sweeping player's does.
  void Frame(bool firing) {
    gun->GunState = firing;
    const float t = static_cast<float>(frame++) * 0.07f;
    const Vec3 target{0.3f * std::sin(t), 0.25f * std::sin(t * 0.37f), -0.3f};
    nozzle->SetPosition({0.2f, -0.2f, -1.2f});
    nozzle->LookAt(target);
    // Alternate the paint, so every stamp changes texels as on a dirty part.
    if (frame % 30 == 0) paint->Texture = paint->Texture == clean ? dirty : clean;
    engine->Step(1.0 / 60.0);
  }
};

void BM_FrameWashing(benchmark::State& state) {
  Clinic& c = Clinic::Get();
  for (auto _ : state) c.Frame(true);
}

void BM_FrameGunOff(benchmark::State& state) {
  Clinic& c = Clinic::Get();
  for (auto _ : state) c.Frame(false);
}

BENCHMARK(BM_Stamp)->DenseRange(0, 3);
BENCHMARK(BM_PlainWrite)->DenseRange(0, 3);
BENCHMARK(BM_Recount);
BENCHMARK(BM_PlainByteSum);
BENCHMARK(BM_FrameWashing);
BENCHMARK(BM_FrameGunOff);

void PrintSummary(const bench::CapturingReporter& rep) {
  std::printf("\nSummary (1024 x 1024 part on a sphere of radius 1; counting on)\n");
  std::printf("%-22s %14s %14s %8s\n", "radius (texels)", "engine ns/tx", "plain ns/tx", "ratio");
  for (int i = 0; i < 4; ++i) {
    const std::string arg = "/" + std::to_string(i);
    const auto stamp = rep.results.find("BM_Stamp" + arg);
    const auto plain = rep.results.find("BM_PlainWrite" + arg);
    if (stamp == rep.results.end() || plain == rep.results.end()) continue;
    const double texels = plain->second.counters.at("texels");
    const double a = stamp->second.nsPerIteration / texels;
    const double b = plain->second.nsPerIteration / texels;
    std::printf("r=%-5.2f (%8.0f)     %14.2f %14.2f %7.2fx\n", kRadii[i], texels, a, b, a / b);
  }
  std::printf("(goal <= 2x)\n");
  const double recount = rep.NsOf("BM_Recount", 0.0), sum = rep.NsOf("BM_PlainByteSum", 0.0);
  if (recount > 0 && sum > 0) {
    std::printf("full recount %10.0f us   plain byte sum %10.0f us   %7.2fx (goal <= 1.3x)\n",
                recount / 1e3, sum / 1e3, recount / sum);
  }
  const double washing = rep.NsOf("BM_FrameWashing", 0.0), off = rep.NsOf("BM_FrameGunOff", 0.0);
  if (washing > 0 && off > 0) {
    std::printf(
        "frame washing %8.3f ms   gun off %8.3f ms   washing adds %7.3f ms (goal <= 0.2 ms)\n",
        washing / 1e6, off / 1e6, (washing - off) / 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
