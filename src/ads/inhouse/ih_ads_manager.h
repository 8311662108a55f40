#pragma once
// IH_AdsManager: the scene's registry of the six named in-house slots. The orchestrator, the
// mediation adapters and the native-ad components show and hide in-house ads through it (by
// InHouseSlot, behind the InHouseAds seam) without knowing the slots' scene objects. Every slot
// may be left empty or be destroyed later; every operation checks that it still exists.

#include <vector>

#include "ads/in_house_ads.h"
#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

class CrossPromoController;

class IH_AdsManager : public engine::Behaviour, public IInHouseAds {
 public:
  /// The live registry: the first one created while none is alive; a second one stays alive
  /// but is never used.
  static IH_AdsManager* Instance();

  engine::Ref<CrossPromoController> Big;
  engine::Ref<CrossPromoController> Native;
  engine::Ref<CrossPromoController> TopBanner;
  engine::Ref<CrossPromoController> SmartBanner;
  engine::Ref<CrossPromoController> InHouseAd;
  engine::Ref<CrossPromoController> Icon;
  /// The slots above that are set, in field order, filled once on creation (a slot set twice is
  /// listed twice).
  std::vector<engine::Ref<CrossPromoController>> promoControllers;

  void Awake() override;
  void OnDestroy() override;

  /// The slot's ShowAd() / HideInhouseAd() when it exists (set and not destroyed); else nothing.
  void ShowInHouseAd(CrossPromoController* crossPromo);
  void HideInHouseAd(CrossPromoController* crossPromo);

  /// The slot held by the field of that name; null when it is empty or destroyed.
  CrossPromoController* Slot(InHouseSlot slot) const;

  // IInHouseAds, by slot name.
  void ShowInHouseAd(InHouseSlot slot) override;
  void HideInHouseAd(InHouseSlot slot) override;
  bool IsShowing(InHouseSlot slot) const override;

  void GetAllCrossPromoInToList();
  /// FetchInhouseData() on every listed slot that still exists, in list order.
  void FetchAll();
  /// Destroys at once the scene object of every listed slot, then empties the list.
  void DestroyCrossPromo();

  static void Reflect(engine::Reflector<IH_AdsManager>& r);
};
