#include "ads/inhouse/levels_ads_handler.h"

#include <algorithm>

#include "ads/ad_preferences.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/in_house_videos.h"
#include "ads/per_engine.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

using namespace engine;
using namespace engine::ui;

namespace {
std::vector<Ref<LevelsAdsHandler>>& Tiles() {
  return PerEngine<std::vector<Ref<LevelsAdsHandler>>>();
}
}  // namespace

void LevelsAdsHandler::Awake() {
  if (ad_preferences::AdsDisabled()) {
    Destroy(gameObject());
    return;
  }
  SiblingIndex = transform()->GetSiblingIndex();
  for (Transform* t = transform()->parent(); t != nullptr && !m_ScrollRect.Get(); t = t->parent())
    if (ScrollRect* list = t->gameObject()->GetComponent<ScrollRect>()) m_ScrollRect = list;
  if (CrossPromoController* ad = gameObject()->GetComponent<CrossPromoController>())
    m_ScrollViewAdd = ad;
  auto& tiles = Tiles();
  std::erase_if(tiles, [](const Ref<LevelsAdsHandler>& t) { return t.Get() == nullptr; });
  if (InhouseIndex < 0) {
    int highest = -1;
    for (const Ref<LevelsAdsHandler>& t : tiles) highest = std::max(highest, t->InhouseIndex);
    InhouseIndex = highest + 1;
  }
  if (InhouseIndex >= kMaxTiles) {
    Destroy(gameObject());
    return;
  }
  tiles.push_back(this);
  useVideo = static_cast<std::size_t>(InhouseIndex) < InHouseVideos::FileCount();

  if (CrossPromoController* ad = m_ScrollViewAdd.Get())
    if (GameObject* window = ad->PromoWindow.Get()) window->SetActive(false);
  // Out of the list until its ad shows, so an empty card never leaves a gap between levels.
  listContent_ = transform()->parent();
  if (ScrollRect* list = m_ScrollRect.Get()) transform()->SetParent(list->transform(), false);
}

void LevelsAdsHandler::Update() {
  if (placed_) return;
  CrossPromoController* ad = m_ScrollViewAdd.Get();
  GameObject* window = ad ? ad->PromoWindow.Get() : nullptr;
  if (window == nullptr || !window->activeSelf()) return;
  Transform* content = listContent_.Get();
  if (ScrollRect* list = m_ScrollRect.Get(); list && list->content.Get())
    content = list->content->transform();
  if (content == nullptr) return;
  transform()->SetParent(content, false);
  transform()->SetSiblingIndex(SiblingIndex);
  transform()->SetLocalScale({1, 1, 1});
  placed_ = true;
}

void LevelsAdsHandler::OnDestroy() {
  std::erase_if(Tiles(),
                [this](const Ref<LevelsAdsHandler>& t) { return t.Get() == this || !t.Get(); });
}

void LevelsAdsHandler::Reflect(Reflector<LevelsAdsHandler>& r) {
  r.Field("InhouseIndex", &LevelsAdsHandler::InhouseIndex);
  r.Field("useVideo", &LevelsAdsHandler::useVideo);
}

ORCHARD_REGISTER_TYPE(LevelsAdsHandler, "LevelsAdsHandler")
