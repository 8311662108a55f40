#pragma once
// AdsProvider: downloads the remote ad-configuration document once per launch and applies its
// "Android" entries in order to AddIds, Adds and the in-game ad timer, then checks that the
// downloaded ids are the built-in ones (else the adapters reload their units). Any failure leaves
// the built-in values and switches the in-house ads off; Is_JsonLoaded tells the SDK start-up
// and the in-house ads that the attempt is over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class AdsProvider : public engine::Behaviour {
 public:
  /// One entry of the document, every member read as text; a missing member has no value.
  struct AdIdsData {
    std::optional<std::string> AppLovinBannerId;
    std::optional<std::string> AppLovinBanner2Id;
    std::optional<std::string> AppLovinInterstitialId;
    std::optional<std::string> AppLovinRVId;
    std::optional<std::string> AppLovinNativeBannerId;
    std::optional<std::string> LevelPlayAppkey;
    std::optional<std::string> ad_miss_count;
    std::optional<std::string> AdsPercentage;
    std::optional<std::string> ad_provider;
    std::optional<std::string> ad_provider_Banner;
    std::optional<std::string> smart_type;
    std::optional<std::string> DisableInhouse;
    std::optional<std::string> DisableAds;
    std::optional<std::string> TimeInSec;
    std::optional<std::string> CoolDownTime;
  };

  static constexpr std::string_view KEY_ANDROID = "Android";
  static constexpr std::string_view KEY_IOS = "iOS";
  /// A configuration is a few kilobytes; anything near this is not one.
  static constexpr std::uint64_t kMaxDocumentBytes = 1u << 20;

  /// The address in use, copied from AddIds::JsonLink when first activated.
  std::string AdIdsJson;
  /// The built-in ids: banner, interstitial, rewarded, LevelPlay key.
  std::vector<std::string> AddidsFromScript;
  /// The downloaded ids, four per entry in the same order; a missing member has no value.
  std::vector<std::optional<std::string>> AddidsFromjson;
  /// Seconds of real time the download may take before it counts as failed, so a hung server
  /// cannot hold the in-house ads and the SDK start-up back; scene-set.
  float downloadTimeout = 15.f;

  /// True once a download attempt has finished, whatever its outcome; never with no JsonLink.
  static inline bool Is_JsonLoaded = false;
  /// True when every downloaded id is among the built-in ones.
  static inline bool IdsMatched = false;

  void Awake() override;
  void Start() override;

  engine::Routine DownloadAdIdsFile();
  static AdIdsData parseIDs(const nlohmann::json& node);
  void AssignIds(const AdIdsData& data);
  void GetIdsFromJson(const AdIdsData& data);
  void GetDataFromAddidsScript();
  bool IsIdsMatched() const;
  /// Steps 6 to 8 of the download on a received body: every entry applied, the id check, the
  /// adapters reloaded on a mismatch, Is_JsonLoaded set.
  void ApplyDocument(std::string_view body);

  /// The statics and the once-per-launch guard back to a fresh launch (tests).
  static void ResetStatics();

  static void Reflect(engine::Reflector<AdsProvider>& r);

 private:
  void Apply(const AdIdsData& data);

  static inline bool started_ = false;
};
