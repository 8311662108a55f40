#pragma once
// IKSystem: solves every enabled IK component once per frame, in phase 8 after the camera brain
// and before rendering (kOrder 850): full-body solvers, then limb solvers, look-at solvers and
// hand posers, each kind in the order they were enabled. The bones a solve wrote are given back
// their pre-solve local pose when the next frame begins (unless somebody moved them since), so a
// solver always starts from the animated pose and a weight of 0.5 stays halfway.
// Internal to platform/ik.

#include <cstddef>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class Behaviour;
class Transform;

namespace ik_detail {

enum class SolverKind { FullBody, Limb, LookAt, HandPoser, Count };

class IKSystem final : public EngineSystem {
 public:
  static constexpr int kOrder = 850;

  static IKSystem& Get() { return Engine::Current().System<IKSystem>(); }
  static IKSystem* Find() {
    return Engine::HasCurrent() ? Engine::Current().FindSystem<IKSystem>() : nullptr;
  }

  void Add(SolverKind kind, Behaviour& solver);
  void Remove(SolverKind kind, Behaviour& solver);

  /// Opens a solve: the bones remembered until EndSolve get their pose back next frame.
  std::size_t BeginSolve() const { return records_.size(); }
  /// Call once per bone per solve, before the solve writes it.
  void Remember(Transform& bone);
  void EndSolve(std::size_t begin);
  /// Gives the remembered bones back their pose (the frame does this when it begins).
  void Restore();
  std::size_t rememberedCount() const { return records_.size(); }

  void Poll() override { Restore(); }
  void AfterLateUpdate() override;

 private:
  struct Record {
    Ref<Transform> bone;
    Vec3 position;
    Quat rotation;
    Vec3 writtenPosition;
    Quat writtenRotation;
  };
  std::vector<Ref<Behaviour>> solvers_[static_cast<int>(SolverKind::Count)];
  std::vector<Record> records_;
};

/// Solves once, remembering `bones` for the restore; what `solve` does is up to it.
template <class Bones, class F>
void RunSolve(const Bones& bones, F&& solve) {
  IKSystem& system = IKSystem::Get();
  const std::size_t begin = system.BeginSolve();
  for (Transform* b : bones) {
    if (b) system.Remember(*b);
  }
  solve();
  system.EndSolve(begin);
}

}  // namespace ik_detail
}  // namespace engine
