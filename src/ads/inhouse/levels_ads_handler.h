#pragma once
// LevelsAdsHandler: an in-house card in the level list (beside a LevelAd CrossPromoController).
// At most three cards exist (indexes 0..2); each stays out of the list until its ad shows, then
// returns at its own position.

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
class Transform;
}  // namespace engine
namespace engine::ui {
class ScrollRect;
}  // namespace engine::ui
class CrossPromoController;

class LevelsAdsHandler : public engine::Behaviour {
 public:
  static constexpr int kMaxTiles = 3;

  engine::Ref<engine::ui::ScrollRect> m_ScrollRect;
  engine::Ref<CrossPromoController> m_ScrollViewAdd;
  int SiblingIndex = 0;
  int InhouseIndex = -1;
  bool useVideo = false;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  int GetIndex() const { return InhouseIndex; }
  /// Whether the card is back in the list.
  bool isPlaced() const { return placed_; }

  static void Reflect(engine::Reflector<LevelsAdsHandler>& r);

 private:
  engine::Ref<engine::Transform> listContent_;
  bool placed_ = false;
};
