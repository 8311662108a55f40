/*
 * Loads the ad settings document and spreads its values over the static fields that the rest of
 * the ad code reads. EnsureLoaded finds and reads the file once, Apply parses it, and Read checks
 * every value into a local Values first. Only a fully accepted document reaches AddIds, Adds,
 * SdkKeyManager and the lookup endpoints.
 */
#include "ads/ad_settings.h"

#include <vector>

#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/sdk_key_manager.h"
#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"
#include "platform/runtime/log.h"

using namespace engine;
using json_reader::At;
using json_reader::Json;

namespace {

constexpr std::size_t kMaxBytes = 64 * 1024;

// Staging area for one document: Read can stop at any bad entry without leaving the static
// settings half replaced. The miss count starts at 1, which holds when the document does not give
// one.
struct Values {
  std::string banner, banner2, interstitial, rewarded, native, levelPlay, admob, jsonLink;
  int missCount = 1;
  std::string ipEcho, geo;
  std::vector<ApplovinSDKProperties> sdkKeys;
};

// A missing key gives an empty string, not an error, so each text setting is optional.
std::string Text(const Json& doc, std::string_view key) {
  const Json* v = json_reader::Optional(doc, key);
  return v ? json_reader::ToString(*v, At("", key)) : std::string();
}

// An address is a path on the game's server or a full http(s) address; empty means none.
std::string Address(const Json& doc, std::string_view key) {
  std::string value = Text(doc, key);
  if (!value.empty() && !value.starts_with('/') && !value.starts_with("http://") &&
      !value.starts_with("https://")) {
    json_reader::Fail(At("", key), "expected a path starting with \"/\" or an http(s) address");
  }
  return value;
}

// Checks and collects the whole document; it touches no static setting, which lets Apply keep its
// promise that an error changes nothing.
Values Read(const Json& doc) {
  json_reader::CheckKeys(doc, "",
                         {"AppLovinBannerId", "AppLovinBanner2Id", "AppLovinInterstitialId",
                          "AppLovinRVId", "AppLovinNativeBannerId", "LevelPlayAppkey", "AdmobAppId",
                          "JsonLink", "AdsMissCount", "IpEchoUrl", "GeoLocationUrl", "Sdk_Keys"});
  Values v;
  v.banner = Text(doc, "AppLovinBannerId");
  v.banner2 = Text(doc, "AppLovinBanner2Id");
  v.interstitial = Text(doc, "AppLovinInterstitialId");
  v.rewarded = Text(doc, "AppLovinRVId");
  v.native = Text(doc, "AppLovinNativeBannerId");
  v.levelPlay = Text(doc, "LevelPlayAppkey");
  v.admob = Text(doc, "AdmobAppId");
  v.jsonLink = Address(doc, "JsonLink");
  if (const Json* n = json_reader::Optional(doc, "AdsMissCount")) {
    // Zero means that no first-launch interstitial is skipped; 1000 is the highest count accepted.
    v.missCount = static_cast<int>(json_reader::ToInteger(*n, "AdsMissCount", 0, 1000));
  }
  v.ipEcho = Address(doc, "IpEchoUrl");
  v.geo = Address(doc, "GeoLocationUrl");
  // Address has already passed the start of the value; here "/ads/geo" is refused and "/ads/geo/"
  // accepted. Empty stays allowed and means no lookup.
  if (!v.geo.empty() && !v.geo.ends_with('/'))
    json_reader::Fail("GeoLocationUrl", "expected a final \"/\"");
  if (const Json* keys = json_reader::Optional(doc, "Sdk_Keys")) {
    json_reader::CheckList(*keys, "Sdk_Keys");
    for (std::size_t i = 0; i < keys->size(); ++i) {
      const Json& entry = (*keys)[i];
      // The place carries the list index, so an error names the entry at fault.
      const std::string place = At("Sdk_Keys", i);
      json_reader::CheckKeys(entry, place, {"AccountName", "sdkKey"});
      ApplovinSDKProperties p;
      p.AccountName = json_reader::ToString(json_reader::Required(entry, "AccountName", place),
                                            At(place, "AccountName"));
      p.sdkKey =
          json_reader::ToString(json_reader::Required(entry, "sdkKey", place), At(place, "sdkKey"));
      // One malformed key rejects the whole document, not just its entry.
      if (!SdkKeyManager::IsSdkKey(p.sdkKey)) {
        json_reader::Fail(At(place, "sdkKey"), "expected 86 letters, digits, '_' or '-'");
      }
      v.sdkKeys.push_back(std::move(p));
    }
  }
  return v;
}

}  // namespace

Result<void> AdSettings::Apply(std::string_view text, std::string_view label) {
  auto read = json_reader::ReadJson(text, label, Read);
  if (!read) return read.error();
  Values& v = read.value();
  // Nothing below can refuse a value any more, so the settings change together.
  AddIds::AppLovinBannerId = v.banner;
  AddIds::AppLovinBanner2Id = v.banner2;
  AddIds::AppLovinInterstitialId = v.interstitial;
  AddIds::AppLovinRVId = v.rewarded;
  AddIds::AppLovinNativeBannerId = v.native;
  AddIds::LevelPlayAppkey = v.levelPlay;
  AddIds::AdmobAppId = v.admob;
  AddIds::JsonLink = v.jsonLink;
  AddIds::AdsMissCount = v.missCount;
  // The id is stored twice; ad_preferences::AdmobAppId reads this copy, so both must be set
  // together.
  Adds::AdmobAppId = v.admob;
  IpEchoUrl = v.ipEcho;
  GeoLocationUrl = v.geo;
  SdkKeyManager::Sdk_Keys = std::move(v.sdkKeys);
  return {};
}

void AdSettings::EnsureLoaded() {
  if (loaded_) return;
  // Set before the attempt, so a missing or bad file is reported once and not read again at the
  // next call.
  loaded_ = true;
  auto path = ContentAssetPath(kFolder, kName, ".json");
  if (!path) {
    Log::Error("Ad settings: {}", path.error().message);
    return;
  }
  auto text = ReadTextFile(path.value(), kMaxBytes);
  if (!text) {
    Log::Error("Ad settings: {}", text.error().message);
    return;
  }
  if (auto applied = Apply(text.value(), path.value().filename().string()); !applied) {
    Log::Error("Ad settings: {}", applied.error().message);
  }
}

// Clearing the flag makes the next EnsureLoaded read the file again.
void AdSettings::Reset() {
  loaded_ = false;
  AddIds::Reset();
  Adds::AdmobAppId.clear();
  IpEchoUrl.clear();
  GeoLocationUrl.clear();
  SdkKeyManager::Sdk_Keys.clear();
}
