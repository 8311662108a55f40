/*
 * Works out the alpha and interaction flags that an object gets from the CanvasGroups on it and
 * above it. EffectiveGroupState gathers the parent chain and folds it with ApplyGroup, which a
 * top-down walk can also call step by step.
 */
#include "platform/ui/canvas_group.h"

#include <vector>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::CanvasGroup, "CanvasGroup")

void CanvasGroup::Reflect(Reflector<CanvasGroup>& r) {
  r.Field("alpha", &CanvasGroup::alpha);
  r.Field("interactable", &CanvasGroup::interactable);
  r.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  r.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

GroupState ApplyGroup(const GroupState& parent, const CanvasGroup* group) {
  if (!group || !group->enabled()) return parent;
  // Starting over drops only what came from above; the group's own values still apply. Under a
  // parent alpha of 0.5, a group with alpha 0.8 gives 0.8 instead of 0.4.
  const GroupState base = group->ignoreParentGroups ? GroupState{} : parent;
  return {base.alpha * group->alpha, base.interactable && group->interactable,
          base.blocksRaycasts && group->blocksRaycasts};
}

GroupState EffectiveGroupState(const GameObject& go) {
  // Top-down, so a group that ignores its parents resets what lies above it.
  std::vector<const GameObject*> chain;
  for (const Transform* t = go.transform(); t; t = t->parent()) chain.push_back(t->gameObject());
  GroupState state;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const CanvasGroup* g : (*it)->GetComponents<CanvasGroup>()) state = ApplyGroup(state, g);
  }
  return state;
}

}  // namespace engine::ui
