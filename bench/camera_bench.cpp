// Camera brain cost: one brain step per frame with 10 live virtual cameras and a blend always
// under way (the two leading cameras trade places every second, so each switch starts from a
// mixed view), the shown camera following and facing moving targets with damping. Compared with
// a plain loop that moves the same targets and writes the same transforms (the shown virtual
// camera and the real camera, pose and lens) from the same blend arithmetic, in this same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_report.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kCameras = 10;
constexpr int kSwitchEvery = 60;

struct Rig {
  engine::Camera* camera = nullptr;
  engine::CameraBrain* brain = nullptr;
  std::vector<engine::VirtualCamera*> cameras;
  std::vector<engine::Transform*> targets;
};

Rig MakeRig() {
  Rig rig;
  auto* go = engine::GameObject::Create("Main Camera");
  go->tag = engine::kMainCameraTag;
  rig.camera = go->AddComponent<engine::Camera>();
  rig.brain = go->AddComponent<engine::CameraBrain>();
  for (int i = 0; i < kCameras; ++i) {
    auto* target = engine::GameObject::Create("Target")->transform();
    target->SetPosition({static_cast<float>(i), 1.f, 5.f});
    auto* v = engine::GameObject::Create("Virtual")->AddComponent<engine::VirtualCamera>();
    v->priority = i;
    v->follow = target;
    v->followOffset = {0.f, 1.f, -3.f};
    v->followDamping = 0.3f;
    v->lookAt = target;
    v->lookAtDamping = 0.2f;
    rig.cameras.push_back(v);
    rig.targets.push_back(target);
  }
  return rig;
}

void MoveTargets(Rig& rig, float t) {
  for (std::size_t i = 0; i < rig.targets.size(); ++i) {
    const float a = t + static_cast<float>(i);
    rig.targets[i]->SetPosition({std::sin(a), 1.f, 5.f + std::cos(a)});
  }
}

void BM_BrainStep(benchmark::State& state) {
  engine::Engine engine;
  Rig rig = MakeRig();
  engine.Step(kFrame);
  int frame = 0;
  for (auto _ : state) {
    if (++frame % kSwitchEvery == 0) {
      // The two leading cameras trade places: a new blend from the mixed view.
      std::swap(rig.cameras[kCameras - 1]->priority, rig.cameras[kCameras - 2]->priority);
    }
    MoveTargets(rig, static_cast<float>(frame) * kFrame);
    rig.brain->ManualUpdate(kFrame);
  }
  benchmark::DoNotOptimize(rig.camera->transform()->position());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrainStep);

// The same targets moved and the same two transforms and lens written, from a hand-kept blend.
void BM_BrainPlainLoop(benchmark::State& state) {
  engine::Engine engine;
  Rig rig = MakeRig();
  for (auto* v : rig.cameras) v->gameObject()->SetActive(false);
  engine.Step(kFrame);
  engine::Transform* cam = rig.camera->transform();
  engine::Vec3 fromPos{0.f};
  engine::Quat fromRot{1.f, 0.f, 0.f, 0.f};
  float elapsed = 0.f;
  int shown = kCameras - 1;
  int frame = 0;
  for (auto _ : state) {
    if (++frame % kSwitchEvery == 0) {
      fromPos = cam->position();
      fromRot = cam->rotation();
      elapsed = 0.f;
      shown = shown == kCameras - 1 ? kCameras - 2 : kCameras - 1;
    }
    MoveTargets(rig, static_cast<float>(frame) * kFrame);
    engine::Transform* target = rig.targets[static_cast<std::size_t>(shown)];
    engine::Transform* v = rig.cameras[static_cast<std::size_t>(shown)]->transform();
    const engine::Vec3 goal = target->position() + engine::Vec3(0.f, 1.f, -3.f);
    const engine::Vec3 pos =
        v->position() + (goal - v->position()) * (1.f - std::exp(-kFrame / 0.3f));
    const engine::Quat look = engine::math::LookRotation(target->position() - pos);
    const engine::Quat rot = glm::slerp(v->rotation(), look, 1.f - std::exp(-kFrame / 0.2f));
    v->SetPositionAndRotation(pos, rot);
    elapsed += kFrame;
    const float t = std::min(elapsed / 2.f, 1.f);
    const float w = t * t * (3.f - 2.f * t);
    cam->SetPositionAndRotation(fromPos + (pos - fromPos) * w, glm::slerp(fromRot, rot, w));
    rig.camera->fieldOfView = 60.f;
  }
  benchmark::DoNotOptimize(cam->position());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrainPlainLoop);

void PrintSummary(const bench::CapturingReporter& rep) {
  const double brain = rep.NsOf("BM_BrainStep");
  const double plain = rep.NsOf("BM_BrainPlainLoop");
  if (brain < 0 || plain < 0) return;
  std::printf("\nSummary (per frame: one brain step, %d virtual cameras, a blend running)\n",
              kCameras);
  std::printf("  brain step        %8.1f ns (%.1f ns per virtual camera)\n", brain,
              brain / kCameras);
  std::printf("  plain loop        %8.1f ns\n", plain);
  std::printf("  ratio             %8.2f\n", brain / plain);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
