/*
 * Holds the run's ad preferences and starts the banner. Awake loads the ad settings, claims the
 * single instance and measures memory; Start then launches a routine that silences the log, keeps
 * the object across scenes and asks for the banner through AdHooks after a delay. The Set
 * operations take the remote configuration's text and turn it into the enums that ad_preferences
 * reads.
 */
#include "ads/adds.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "ads/ad_hooks.h"
#include "ads/ad_settings.h"
#include "ads/inhouse/device_type_checker.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/view/screen.h"

using namespace engine;

namespace {

// Its constructor runs while the static objects are initialised, which registers the text names of
// the enums used by the fields in Reflect. A new enum value needs an entry here as well to have a
// name.
struct EnumRegistrar {
  EnumRegistrar() {
    using A = Adds;
    RegisterEnum<A::BannerType>("Adds::BannerType", {{"TopBanner", A::BannerType::TopBanner},
                                                     {"SmartBanner", A::BannerType::SmartBanner},
                                                     {"None", A::BannerType::None}});
    RegisterEnum<A::SmartType>("Adds::SmartType", {{"Single", A::SmartType::Single},
                                                   {"Dual", A::SmartType::Dual},
                                                   {"Hybrid", A::SmartType::Hybrid}});
    RegisterEnum<A::AdsPercentage>(
        "Adds::AdsPercentage", {{"P100", A::AdsPercentage::P100}, {"P50", A::AdsPercentage::P50}});
    RegisterEnum<A::AdPrefKey>(
        "Adds::AdPrefKey", {{"IronSource", A::AdPrefKey::IronSource}, {"Max", A::AdPrefKey::Max}});
    RegisterEnum<A::Status>("Adds::Status", {{"Yes", A::Status::Yes}, {"No", A::Status::No}});
    RegisterEnum<A::Memory>("Adds::Memory", {{"None", A::Memory::None},
                                             {"_1GB", A::Memory::_1GB},
                                             {"_2GB", A::Memory::_2GB},
                                             {"_3GB", A::Memory::_3GB},
                                             {"_4GB", A::Memory::_4GB}});
  }
} const kEnums;

std::string Lower(std::string_view text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative char values, which
  // bytes above 127 can be.
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The provider rule shared by both preferences; false when the name is not a known network.
bool ParseProvider(std::string_view text, Adds::AdPrefKey& key) {
  const std::string name = Lower(text);
  if (name == "ironsource" || name == "is") {
    key = Adds::AdPrefKey::IronSource;
  } else if (name == "max" || name == "applovin") {
    key = Adds::AdPrefKey::Max;
  } else {
    // The key is left untouched here, so the caller's earlier preference survives an unknown name.
    return false;
  }
  return true;
}

// Physical memory from the page count and page size: 1048576 pages of 4096 bytes give 4096 MB.
// Zero means that the system did not say.
int SystemMemoryMegabytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying, so the byte count does not overflow where long has 32 bits.
  return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

}  // namespace

void Adds::Awake() {
  AdSettings::EnsureLoaded();
  // Register turns down a second copy, and its whole game object is then destroyed, so the first
  // one's preferences stay in force.
  if (!instance_.Register(*this)) Destroy(gameObject());
  GetMemory();
}

void Adds::Start() { StartRoutine(FirstActivation()); }

Routine Adds::FirstActivation() {
  // Shipped builds stay quiet; a developer who asked for a log level keeps the log.
  if (!keepLogOn_) Log::SetEnabled(false);
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  DontDestroyOnLoad(gameObject());
  co_await Wait(kBannerDelaySeconds);
  // The hook is tested after the wait, since the component behind it may have appeared or gone in
  // the meantime.
  if (AdHooks::ShowBanner) AdHooks::ShowBanner();
}

void Adds::SetAdsPercentage(std::string_view Percentage) {
  // Only the exact text "50" thins the interstitials; everything else, empty text included, means
  // all of them.
  Ads = Percentage == "50" ? AdsPercentage::P50 : AdsPercentage::P100;
}

void Adds::SetAdsStatus(std::string_view isActive) {
  DisableAds = CheckStatus(isActive) ? Status::Yes : Status::No;
  // The preference is set before the hook runs, so anything that asks AdsDisabled while the ads
  // are being hidden already gets yes.
  if (DisableAds == Status::Yes && AdHooks::HideAllAds) AdHooks::HideAllAds();
}

void Adds::SetInhouseAdsStatus(std::string_view isActive) {
  DisableInhouse = CheckStatus(isActive) ? Status::Yes : Status::No;
}

bool Adds::CheckStatus(std::string_view Status) {
  // Letter case does not matter, so "YES" counts; any other text, such as "true" or "1", is a no.
  return !Status.empty() && Lower(Status) == "yes";
}

void Adds::SetPreference(std::string_view AdProvider) {
  // Empty text means no preference was sent and keeps the current one without an error.
  if (AdProvider.empty()) return;
  if (!ParseProvider(AdProvider, PrefKey)) Log::Error(kNoPrefKeyError);
}

void Adds::SetBannerPreference(std::string_view AdProvider) {
  if (AdProvider.empty()) return;
  if (!ParseProvider(AdProvider, BannerPrefKey)) Log::Error(kNoBannerPrefKeyError);
}

// Takes "1" for single, "2" for dual and "50" for hybrid; any other value keeps the current
// variant and logs nothing.
void Adds::SetSmartTypePreference(std::string_view AdProvider) {
  if (AdProvider.empty()) return;
  const std::string value = Lower(AdProvider);
  if (value == "1") {
    smartType = SmartType::Single;
  } else if (value == "2") {
    smartType = SmartType::Dual;
  } else if (value == "50") {
    smartType = SmartType::Hybrid;
  }
}

void Adds::GetMemory() {
  // Indexed by the Memory enum, so the order must match it: _2GB has the value 2 and needs 2500
  // MB.
  static constexpr std::array<int, 5> kNeeded = {0, 1500, 2500, 3500, 4500};
  deviceMem = SystemMemoryMegabytes();
  const int memoryClass = static_cast<int>(LowMemoryDevice);
  // A class outside the table leaves the earlier threshold in place and never reads past the
  // array.
  if (memoryClass >= 0 && memoryClass < static_cast<int>(kNeeded.size())) {
    deviceMemNeeded = kNeeded[static_cast<std::size_t>(memoryClass)];
  }
}

bool Adds::IsPortrait() {
  const ScreenOrientation o = Screen::orientation();
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

// The same phone/tablet rule the adapters size their banners by, so a hide button spans its
// banner.
bool Adds::isIpad() { return DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Tablet; }

// The two memory figures are absent because GetMemory works them out on the device.
void Adds::Reflect(Reflector<Adds>& r) {
  r.Field("Banner", &Adds::Banner);
  r.Field("smartType", &Adds::smartType);
  r.Field("DisableAds", &Adds::DisableAds);
  r.Field("DisableInhouse", &Adds::DisableInhouse);
  r.Field("CanShowBannerHideBtn", &Adds::CanShowBannerHideBtn);
  r.Field("PrefKey", &Adds::PrefKey);
  r.Field("BannerPrefKey", &Adds::BannerPrefKey);
  r.Field("Ads", &Adds::Ads);
  r.Field("LowMemoryDevice", &Adds::LowMemoryDevice);
}

ORCHARD_REGISTER_TYPE(Adds, "Adds")
