#pragma once
// LoadingTest: starts the loading icons' "Loading" tweens one every 0.1 s, each icon once, in a
// random order.

#include <vector>

#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
class TweenAnimation;
}

class LoadingTest : public engine::Behaviour {
 public:
  static constexpr const char* kTweenId = "Loading";
  static constexpr float kStagger = 0.1f;

  std::vector<int> _originalList;
  std::vector<int> _numbersToGenerate;
  /// The icons' tween animations; scene-set.
  std::vector<engine::Ref<engine::TweenAnimation>> AnimationSprites;

  void Start() override;
  engine::Routine StartTweening();
  static void SwapElements(std::vector<int>& list, int i, int j);

  static void Reflect(engine::Reflector<LoadingTest>& r);

 private:
  void RestartIcon(int index);
};
