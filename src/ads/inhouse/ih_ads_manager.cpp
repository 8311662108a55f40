/*
 * Routes show, hide and fetch requests to in-house slots that scene code may destroy at any time.
 * Calls by slot name resolve the field through Slot() and then share the pointer overloads, and
 * Alive() screens out slots that are gone or about to go. One registry at a time is registered
 * with InHouseAds, from its Awake to its OnDestroy.
 */
#include "ads/inhouse/ih_ads_manager.h"

#include "ads/inhouse/cross_promo_controller.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"

using namespace engine;

namespace {

engine::Ref<IH_AdsManager>& Live() {
  static engine::Ref<IH_AdsManager> live;
  return live;
}

CrossPromoController* Alive(const engine::Ref<CrossPromoController>& slot) {
  CrossPromoController* c = slot.Get();
  // A slot marked for destruction can still be reachable through its reference, so both the
  // component and its scene object are asked.
  return c && !c->IsDestroyRequested() && !c->gameObject()->IsDestroyRequested() ? c : nullptr;
}

}  // namespace

IH_AdsManager* IH_AdsManager::Instance() { return Live().Get(); }

void IH_AdsManager::Awake() {
  if (!Live()) {
    Live() = this;
    InHouseAds::Register(this);
  }
  // Runs for a second registry too, which fills its own list without becoming the live one.
  GetAllCrossPromoInToList();
}

void IH_AdsManager::OnDestroy() {
  // A registry that never became live must not unregister the one that is.
  if (Live().Get() != this) return;
  Live() = nullptr;
  InHouseAds::Unregister(this);
}

void IH_AdsManager::ShowInHouseAd(CrossPromoController* crossPromo) {
  if (CrossPromoController* c = Alive(crossPromo)) c->ShowAd();
}

void IH_AdsManager::HideInHouseAd(CrossPromoController* crossPromo) {
  if (CrossPromoController* c = Alive(crossPromo)) c->HideInhouseAd();
}

CrossPromoController* IH_AdsManager::Slot(InHouseSlot slot) const {
  switch (slot) {
    case InHouseSlot::Big:
      return Alive(Big);
    case InHouseSlot::Native:
      return Alive(Native);
    case InHouseSlot::TopBanner:
      return Alive(TopBanner);
    case InHouseSlot::SmartBanner:
      return Alive(SmartBanner);
    case InHouseSlot::InHouseAd:
      return Alive(InHouseAd);
    case InHouseSlot::Icon:
      return Alive(Icon);
  }
  // Reached only by a value outside the six names, which then acts like an empty slot.
  return nullptr;
}

// Slot() may return null; the pointer overload then does nothing.
void IH_AdsManager::ShowInHouseAd(InHouseSlot slot) { ShowInHouseAd(Slot(slot)); }

void IH_AdsManager::HideInHouseAd(InHouseSlot slot) { HideInHouseAd(Slot(slot)); }

bool IH_AdsManager::IsShowing(InHouseSlot slot) const {
  const CrossPromoController* c = Slot(slot);
  return c && c->IsShowing;
}

void IH_AdsManager::GetAllCrossPromoInToList() {
  // Appends without clearing, so another call would list every set slot again.
  for (const engine::Ref<CrossPromoController>* slot :
       {&Big, &Native, &TopBanner, &SmartBanner, &InHouseAd, &Icon}) {
    if (*slot) promoControllers.push_back(*slot);
  }
}

void IH_AdsManager::FetchAll() {
  // A slot may destroy itself while fetching; the list is walked by copy.
  const std::vector<engine::Ref<CrossPromoController>> slots = promoControllers;
  for (const engine::Ref<CrossPromoController>& slot : slots) {
    if (CrossPromoController* c = Alive(slot)) c->FetchInhouseData();
  }
}

void IH_AdsManager::DestroyCrossPromo() {
  // The list is emptied before anything is destroyed, so code run by a slot's destruction finds no
  // listed slots and cannot disturb this loop.
  const std::vector<engine::Ref<CrossPromoController>> slots = std::move(promoControllers);
  promoControllers.clear();
  for (const engine::Ref<CrossPromoController>& slot : slots) {
    // Get() is used instead of Alive() so that a slot already waiting for destruction is also
    // destroyed now.
    if (CrossPromoController* c = slot.Get()) DestroyImmediate(c->gameObject());
  }
}

// promoControllers is not reflected because Awake derives it from these six fields.
void IH_AdsManager::Reflect(Reflector<IH_AdsManager>& r) {
  r.Field("Big", &IH_AdsManager::Big);
  r.Field("Native", &IH_AdsManager::Native);
  r.Field("TopBanner", &IH_AdsManager::TopBanner);
  r.Field("SmartBanner", &IH_AdsManager::SmartBanner);
  r.Field("InHouseAd", &IH_AdsManager::InHouseAd);
  r.Field("Icon", &IH_AdsManager::Icon);
}

ORCHARD_REGISTER_TYPE(IH_AdsManager, "IH_AdsManager")
