/*
 * Restarts the icons' tweens one after another in random order. Start launches StartTweening,
 * which draws indexes from _originalList, hands each to RestartIcon and waits kStagger before the
 * next draw.
 */
#include "shell/loading_test.h"

#include <utility>

#include "platform/runtime/random.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween_animation.h"

using namespace engine;

void LoadingTest::Start() { StartRoutine(StartTweening()); }

Routine LoadingTest::StartTweening() {
  const int n = static_cast<int>(AnimationSprites.size());
  _originalList.clear();
  for (int i = 0; i < n; ++i) _originalList.push_back(i);
  // Drawn without replacement: the pick leaves the list by swapping the last entry into its place.
  for (int round = 0; round < n; ++round) {
    // With 4 icons the list starts as 0 1 2 3; drawing p = 1 restarts icon 1 and leaves 0 3 2, so
    // the next draw covers three entries.
    const int p = Random::Range(0, static_cast<int>(_originalList.size()));
    RestartIcon(_originalList[static_cast<std::size_t>(p)]);
    co_await Wait(kStagger);
    _originalList[static_cast<std::size_t>(p)] = _originalList.back();
    _originalList.pop_back();
  }
  _numbersToGenerate = _originalList;
}

void LoadingTest::RestartIcon(int index) {
  TweenAnimation* icon = AnimationSprites[static_cast<std::size_t>(index)].Get();
  if (!icon) return;
  // The object may carry several tweens; only those whose id is kTweenId restart.
  for (TweenAnimation* anim : icon->gameObject()->GetComponents<TweenAnimation>()) {
    if (anim->id == kTweenId) anim->DORestart();
  }
}

void LoadingTest::SwapElements(std::vector<int>& list, int i, int j) {
  const auto size = static_cast<int>(list.size());
  if (i < 0 || j < 0 || i >= size || j >= size) return;
  std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
}

void LoadingTest::Reflect(Reflector<LoadingTest>& r) {
  r.Field("AnimationSprites", &LoadingTest::AnimationSprites);
}

ORCHARD_REGISTER_TYPE(LoadingTest, "LoadingTest")
