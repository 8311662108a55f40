#pragma once
// LevelsAdsHandler: an in-house card in the level list (beside a LevelAd CrossPromoController).
// At most three cards exist (indexes 0..2); each stays out of the list until its ad shows, then
// returns at its own position among the entries, whichever cards came back before it.

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
class Transform;
}  // namespace engine
namespace engine::ui {
class ScrollRect;
class Text;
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
  /// Shows the promoted app's title once the card is back; scene-set, optional.
  engine::Ref<engine::ui::Text> Title;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  int GetIndex() const { return InhouseIndex; }
  /// Whether the card is back in the list.
  bool isPlaced() const { return placed_; }

  static void Reflect(engine::Reflector<LevelsAdsHandler>& r);

 private:
  void ReturnToList(engine::Transform& content);
  void ShowTitle();

  engine::Ref<engine::Transform> listContent_;
  /// The entry this card followed when the scene was made (null: it came first).
  engine::Ref<engine::Transform> after_;
  bool placed_ = false;
};
