/*
 * Moves an in-house card out of the level list and back again without losing its place. Awake
 * records where the card stood, finds its scroll rect and ad, takes an index and parks the card;
 * Update then polls the ad's window and, once it is active, calls ReturnToList and ShowTitle a
 * single time. Live cards share one list per engine, which Awake uses to number cards and to
 * correct positions, so a card must join it before the next one wakes.
 */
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
#include "platform/ui/text.h"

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
  // This is the place as it is now, which is too low when earlier cards have already left the same
  // parent.
  SiblingIndex = transform()->GetSiblingIndex();
  // Cards that left before this one moved it forward: count them back in, so SiblingIndex is the
  // place the scene gave it.
  std::vector<int> earlier;
  for (const Ref<LevelsAdsHandler>& t : Tiles())
    if (t && !t->placed_ && t->listContent_.Get() == transform()->parent())
      earlier.push_back(t->SiblingIndex);
  // Ascending order matters, because each step can bring the next card into range. With cards gone
  // from 2 and 5 and a current index of 4, 2 raises it to 5 and then 5 raises it to 6; the other
  // way round it would stop at 5.
  std::ranges::sort(earlier);
  for (int at : earlier)
    if (at <= SiblingIndex) ++SiblingIndex;
  if (Transform* parent = transform()->parent()) {
    // Walks back past other cards to the nearest ordinary entry, since a card may itself be parked
    // and so is no stable anchor.
    for (int i = transform()->GetSiblingIndex() - 1; i >= 0 && !after_.Get(); --i) {
      Transform* entry = parent->GetChild(i);
      if (!entry->gameObject()->GetComponent<LevelsAdsHandler>()) after_ = entry;
    }
  }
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
  // A card over the limit goes before it joins the shared list, so it never affects later
  // numbering.
  if (InhouseIndex >= kMaxTiles) {
    Destroy(gameObject());
    return;
  }
  tiles.push_back(this);
  // Decided once, here: index 1 needs at least two downloaded files.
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
  ReturnToList(*content);
  ShowTitle();
}

// The parent is set first, so childCount includes this card and the last valid index is childCount
// - 1.
void LevelsAdsHandler::ReturnToList(Transform& content) {
  transform()->SetParent(&content, false);
  // Right after the entry it followed, past the cards of that place that came back already and
  // belong before it.
  int at = 0;
  if (Transform* anchor = after_.Get(); anchor && anchor->parent() == &content)
    at = anchor->GetSiblingIndex() + 1;
  else if (after_.Get() == nullptr && listContent_.Get() != &content)
    at = std::min(SiblingIndex, content.childCount() - 1);
  // Say two cards with SiblingIndex 2 and 3 follow an entry at index 1, so both start at 2. If the
  // first is back, the second steps past it to 3; if the second came back first, the other stops
  // at 2, in front of it.
  while (at < content.childCount() - 1) {
    Transform* next = content.GetChild(at);
    const auto* card = next->gameObject()->GetComponent<LevelsAdsHandler>();
    if (next == transform() || card == nullptr || !card->placed_ ||
        card->SiblingIndex > SiblingIndex)
      break;
    ++at;
  }
  transform()->SetSiblingIndex(at);
  transform()->SetLocalScale({1, 1, 1});
  placed_ = true;
}

void LevelsAdsHandler::ShowTitle() {
  ui::Text* title = Title.Get();
  const CrossPromoController* ad = m_ScrollViewAdd.Get();
  if (title == nullptr || ad == nullptr) return;
  // The index points into whichever catalogue the ad is using, so the same choice is made here. An
  // index out of range leaves the text as it was.
  const int index = ad->SelectedIndex;
  const std::vector<AppItem>* apps = &ad->Apps;
  if (ad->CanShowVideoAd() && InHouseVideos::Get()) apps = &InHouseVideos::Get()->VideoApps();
  if (index >= 0 && index < static_cast<int>(apps->size()))
    title->text = (*apps)[static_cast<std::size_t>(index)].AppTitle;
}

void LevelsAdsHandler::OnDestroy() {
  std::erase_if(Tiles(),
                [this](const Ref<LevelsAdsHandler>& t) { return t.Get() == this || !t.Get(); });
}

void LevelsAdsHandler::Reflect(Reflector<LevelsAdsHandler>& r) {
  r.Field("InhouseIndex", &LevelsAdsHandler::InhouseIndex);
  r.Field("useVideo", &LevelsAdsHandler::useVideo);
  r.Field("Title", &LevelsAdsHandler::Title);
}

ORCHARD_REGISTER_TYPE(LevelsAdsHandler, "LevelsAdsHandler")
