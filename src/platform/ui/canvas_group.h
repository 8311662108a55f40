#pragma once
// CanvasGroup: alpha, interactable and blocksRaycasts for an object and everything under it.
// Effective values multiply (alpha) or AND (the flags) down the chain of enabled groups, up to
// and including the first group that ignores its parents. Disabled groups count for nothing.

#include "platform/scene/behaviour.h"
#include "platform/tween/tween_targets.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

struct GroupState {
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class CanvasGroup : public Behaviour, public tween::FloatTarget {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// A tween fades the alpha.
  float GetTweenFloat() const override { return alpha; }
  void SetTweenFloat(float value) override { alpha = value; }

  static void Reflect(Reflector<CanvasGroup>& r);
};

/// The state for `go` from the groups on it and its ancestors.
GroupState EffectiveGroupState(const GameObject& go);
/// Folds one object's group (may be null or disabled) into its parent's state.
GroupState ApplyGroup(const GroupState& parent, const CanvasGroup* group);

}  // namespace engine::ui
