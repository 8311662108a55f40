#pragma once
// Adds: the live ad preferences of the run (banner layout, which network goes first, the
// ads-disabled and in-house switches, interstitial thinning) and the device's memory class. One
// per game, kept across scene loads; the remote configuration (AdsProvider) rewrites the
// preferences at launch through the Set* operations. When first activated it switches the game's
// debug log off, keeps the screen awake and, 7 s later, asks for the banner.

#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/registered_instance.h"

namespace engine {
template <class T>
class Reflector;
}

class Adds : public engine::Behaviour {
 public:
  enum class BannerType { TopBanner = 0, SmartBanner = 1, None = 2 };
  enum class SmartType { Single = 0, Dual = 1, Hybrid = 2 };
  enum class AdsPercentage { P100 = 0, P50 = 1 };
  enum class AdPrefKey { IronSource = 0, Max = 1 };
  enum class Status { Yes = 0, No = 1 };
  enum class Memory { None = 0, _1GB = 1, _2GB = 2, _3GB = 3, _4GB = 4 };

  static constexpr float kBannerDelaySeconds = 7.f;
  static constexpr std::string_view kNoPrefKeyError = "NO AD PREF KEY FOUND";
  static constexpr std::string_view kNoBannerPrefKeyError = "NO AD PREF KEY FOUND FOR RUSSIA";

  /// Banner layout; scene-set.
  BannerType Banner = BannerType::None;
  /// Smart-banner variant; scene-set, replaced by the remote "smart_type".
  SmartType smartType = SmartType::Single;
  /// The ads-disabled switch: Yes suppresses banners, interstitials, app-open and native ads.
  Status DisableAds = Status::No;
  /// Yes suppresses the in-house fallback ads.
  Status DisableInhouse = Status::No;
  /// Yes enables the banner-hide buttons and their tutorial; scene-set.
  Status CanShowBannerHideBtn = Status::No;
  /// Which adapter is asked first for interstitial, rewarded and app-open ads.
  AdPrefKey PrefKey = AdPrefKey::IronSource;
  /// Which adapter shows banners first.
  AdPrefKey BannerPrefKey = AdPrefKey::IronSource;
  /// Interstitial thinning; P50 also switches the in-game ad timer off.
  AdsPercentage Ads = AdsPercentage::P100;
  /// Memory class; scene-set.
  Memory LowMemoryDevice = Memory::_2GB;
  /// The device's memory in MB, read on creation.
  int deviceMem = 0;
  /// The threshold in MB of the class in LowMemoryDevice.
  int deviceMemNeeded = 0;

  /// The AdMob application id (a setting, see AdSettings); compared before ad events are sent.
  static inline std::string AdmobAppId;

  /// The live instance; null before the first one is created or once it is gone.
  static Adds* Instance() { return instance_.Registered(); }

  /// A --log-level given on the command line keeps the log on through Start's switch.
  static void KeepLogOn(bool keep) { keepLogOn_ = keep; }
  static bool LogKeptOn() { return keepLogOn_; }

  void Awake() override;
  void Start() override;

  void SetAdsPercentage(std::string_view Percentage);
  void SetAdsStatus(std::string_view isActive);
  void SetInhouseAdsStatus(std::string_view isActive);
  static bool CheckStatus(std::string_view Status);
  void SetPreference(std::string_view AdProvider);
  void SetBannerPreference(std::string_view AdProvider);
  void SetSmartTypePreference(std::string_view AdProvider);
  void GetMemory();
  bool HaveMemory() const { return true; }
  static bool IsPortrait();
  /// A tablet: the engine's "tablet" device profile.
  static bool isIpad();

  static void Reflect(engine::Reflector<Adds>& r);

 private:
  engine::Routine FirstActivation();

  static inline engine::RegisteredInstance<Adds> instance_;
  static inline bool keepLogOn_ = false;
};
