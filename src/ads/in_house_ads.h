#pragma once
// The in-house slots the orchestrator shows and hides without knowing their scene objects. The
// scene's slot registry (IH_AdsManager) implements IInHouseAds and registers itself; until one
// is registered, every slot is missing: showing one does nothing and none counts as showing.

enum class InHouseSlot { Big, Native, TopBanner, SmartBanner, InHouseAd, Icon };

class IInHouseAds {
 public:
  virtual ~IInHouseAds() = default;
  virtual void ShowInHouseAd(InHouseSlot slot) = 0;
  virtual void HideInHouseAd(InHouseSlot slot) = 0;
  virtual bool IsShowing(InHouseSlot slot) const = 0;
};

class InHouseAds {
 public:
  InHouseAds() = delete;
  static void Register(IInHouseAds* registry);
  static void Unregister(const IInHouseAds* registry);
  static IInHouseAds* Get();

  /// Through the registered registry; nothing when none is.
  static void Show(InHouseSlot slot);
  static void Hide(InHouseSlot slot);
  static bool IsShowing(InHouseSlot slot);
};
