/*
 * Fetches a JSON document in a coroutine and turns each object in its "Android" list into
 * settings. Start notes the built-in ids and launches the download; the body then goes through
 * ApplyDocument, which reads each entry as optional text, writes the ids and timer values, and
 * passes the rest to Adds. The noted and downloaded id lists are compared at the end to decide
 * whether the adapters must reload. Missing ids keep their old value, while missing numbers become
 * 0.
 */
#include "ads/ads_provider.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ads/ad_hooks.h"
#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "platform/content/type_registry.h"
#include "platform/net/http.h"
#include "platform/runtime/log.h"

using namespace engine;
using Json = nlohmann::json;

namespace {

// A member as text: strings as they are, numbers and booleans in their JSON form (50 is "50").
// null, objects and lists give no value, as a missing member does.
std::optional<std::string> TextOf(const Json& node, const char* key) {
  const auto it = node.find(key);
  if (it == node.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number() || it->is_boolean()) return it->dump();
  return std::nullopt;
}

// The whole text must be an integer: "12" gives 12, but "12a" stops before the end and gives 0, as
// do "2.5", a leading space and a value too large for int.
int IntegerOr0(const std::optional<std::string>& text) {
  if (!text) return 0;
  int value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  return ec == std::errc() && ptr == end ? value : 0;
}

// Seconds: a finite, non-negative decimal, else 0 (which stops the ad timer). A negative length
// would fire the timer every frame.
float SecondsOr0(const std::optional<std::string>& text) {
  if (!text) return 0.f;
  float value = 0.f;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  // from_chars also accepts "inf" and "nan", hence the finite check; "-1" parses too and is turned
  // into 0 here.
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0.f) return 0.f;
  return value;
}

// Only a missing member keeps the old value; an empty string is a value and overwrites the field.
void Replace(std::string& field, const std::optional<std::string>& value) {
  if (value) field = *value;
}

}  // namespace

void AdsProvider::Awake() { AdSettings::EnsureLoaded(); }

void AdsProvider::Start() {
  // Once per launch: a first scene loaded again does not fetch the document again.
  if (started_) return;
  // The flag is static, so it also holds back any other AdsProvider created later in the run.
  started_ = true;
  AdIdsJson = AddIds::JsonLink;
  // The built-in ids are noted before any answer can arrive.
  GetDataFromAddidsScript();
  if (AdIdsJson.empty()) {
    if (Adds* adds = Adds::Instance()) adds->DisableInhouse = Adds::Status::Yes;
    Log::Info("Remote ad configuration: none configured; built-in ids, no in-house ads");
    return;
  }
  StartRoutine(DownloadAdIdsFile());
}

Routine AdsProvider::DownloadAdIdsFile() {
  HttpOptions options;
  options.timeout = downloadTimeout;
  options.maxBodyBytes = kMaxDocumentBytes;
  const HttpResponse response = co_await Http::Get(AddIds::Address(AdIdsJson), options);
  if (!response.ok()) {
    // An offline launch is routine: the built-in values carry the run. The transfer's own
    // message names the server, so only the kind of failure is told.
    Log::Warning("Remote ad configuration not loaded ({}{}); built-in ids, no in-house ads",
                 HttpFailureName(response.failure),
                 response.status > 0 ? fmt::format(" {}", response.status) : std::string());
    // IdsMatched stays false on this path, yet no reload is requested: the ids in AddIds have not
    // changed.
    Is_JsonLoaded = true;
    if (Adds* adds = Adds::Instance()) adds->DisableInhouse = Adds::Status::Yes;
    co_return;
  }
  ApplyDocument(response.body);
}

void AdsProvider::ApplyDocument(std::string_view body) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends in the "nothing applied" branch below.
  const Json doc = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  const Json* entries = nullptr;
  if (doc.is_object()) {
    const auto it = doc.find(KEY_ANDROID);
    if (it != doc.end() && it->is_array()) entries = &*it;
  }
  if (!entries) {
    Log::Warning("Remote ad configuration: {}; nothing applied",
                 doc.is_discarded() ? "not JSON" : "no \"Android\" list");
  } else {
    int applied = 0;
    // Entries apply in list order, so for an id present in two of them the later one wins. Items
    // that are not objects are skipped and not counted.
    for (const Json& node : *entries) {
      if (!node.is_object()) continue;
      Apply(parseIDs(node));
      ++applied;
    }
    Log::Info("Remote ad configuration: {} entries applied", applied);
  }
  // When nothing was applied the downloaded list is empty, so after Start this reports a mismatch
  // and the reload hook, if set, still runs.
  IdsMatched = IsIdsMatched();
  if (!IdsMatched && AdHooks::ReloadAdapters) AdHooks::ReloadAdapters();
  // Set last, so code waiting on the flag finds the new values in place and the reload already
  // requested.
  Is_JsonLoaded = true;
}

void AdsProvider::Apply(const AdIdsData& data) {
  // Ids and timer values do not depend on Adds, so they are applied before the null check below.
  AssignIds(data);
  GetIdsFromJson(data);
  Adds* adds = Adds::Instance();
  if (!adds) return;
  // The views point into `data`, which outlives the setter calls. A missing member and an empty
  // string look the same to the setters.
  const auto text = [](const std::optional<std::string>& v) -> std::string_view {
    return v ? std::string_view(*v) : std::string_view();
  };
  adds->SetAdsPercentage(text(data.AdsPercentage));
  adds->SetPreference(text(data.ad_provider));
  adds->SetBannerPreference(text(data.ad_provider_Banner));
  adds->SetSmartTypePreference(text(data.smart_type));
  adds->SetAdsPercentage(text(data.AdsPercentage));
  adds->SetInhouseAdsStatus(text(data.DisableInhouse));
  adds->SetAdsStatus(text(data.DisableAds));
}

AdsProvider::AdIdsData AdsProvider::parseIDs(const Json& node) {
  AdIdsData d;
  d.AppLovinBannerId = TextOf(node, "AppLovinBannerId");
  d.AppLovinBanner2Id = TextOf(node, "AppLovinBanner2Id");
  d.AppLovinInterstitialId = TextOf(node, "AppLovinInterstitialId");
  d.AppLovinRVId = TextOf(node, "AppLovinRVId");
  d.AppLovinNativeBannerId = TextOf(node, "AppLovinNativeBannerId");
  // The document's key differs from the field name here; looking up the field's name would find
  // nothing under the key the document uses.
  d.LevelPlayAppkey = TextOf(node, "IronSourceAppKey");
  d.ad_miss_count = TextOf(node, "ad_miss_count");
  d.AdsPercentage = TextOf(node, "Ads_Percentage");
  d.ad_provider = TextOf(node, "ad_provider");
  d.ad_provider_Banner = TextOf(node, "ad_provider_Banner");
  d.smart_type = TextOf(node, "smart_type");
  d.DisableInhouse = TextOf(node, "Disable_Inhouse_Ads");
  d.DisableAds = TextOf(node, "Disable_Ads");
  d.TimeInSec = TextOf(node, "TimeInSec");
  d.CoolDownTime = TextOf(node, "CoolDownTime");
  return d;
}

void AdsProvider::AssignIds(const AdIdsData& data) {
  Replace(AddIds::AppLovinBannerId, data.AppLovinBannerId);
  Replace(AddIds::AppLovinBanner2Id, data.AppLovinBanner2Id);
  Replace(AddIds::AppLovinInterstitialId, data.AppLovinInterstitialId);
  Replace(AddIds::AppLovinRVId, data.AppLovinRVId);
  Replace(AddIds::LevelPlayAppkey, data.LevelPlayAppkey);
  // Unlike the ids, this is written for every entry: if the first says "3" and the second omits
  // it, the result is 0.
  AddIds::AdsMissCount = IntegerOr0(data.ad_miss_count);
  const float time = SecondsOr0(data.TimeInSec);
  const float coolDown = SecondsOr0(data.CoolDownTime);
  // Both values go out together, missing ones as 0: TimeInSec "30" without CoolDownTime calls the
  // hook with 30 and 0.
  if (AdHooks::TimerFromJson) AdHooks::TimerFromJson(time, coolDown);
}

// A missing id is still pushed, as an empty optional, so each entry takes exactly four places in
// the list.
void AdsProvider::GetIdsFromJson(const AdIdsData& data) {
  AddidsFromjson.push_back(data.AppLovinBannerId);
  AddidsFromjson.push_back(data.AppLovinInterstitialId);
  AddidsFromjson.push_back(data.AppLovinRVId);
  AddidsFromjson.push_back(data.LevelPlayAppkey);
}

// Copies are needed because AssignIds overwrites these same AddIds fields; read after the
// download, they would compare the new ids with themselves.
void AdsProvider::GetDataFromAddidsScript() {
  AddidsFromScript.push_back(AddIds::AppLovinBannerId);
  AddidsFromScript.push_back(AddIds::AppLovinInterstitialId);
  AddidsFromScript.push_back(AddIds::AppLovinRVId);
  AddidsFromScript.push_back(AddIds::LevelPlayAppkey);
}

// Membership counts, not position: a downloaded banner id equal to the built-in rewarded id
// passes. A missing id fails. The loop is bounded by the built-in list, so with its four ids the
// first applied entry is the one compared.
bool AdsProvider::IsIdsMatched() const {
  bool matched = true;
  for (std::size_t i = 0; i < AddidsFromScript.size() && matched; ++i) {
    matched = i < AddidsFromjson.size() && AddidsFromjson[i] &&
              std::find(AddidsFromScript.begin(), AddidsFromScript.end(), *AddidsFromjson[i]) !=
                  AddidsFromScript.end();
  }
  Log::Info("Matched {}", matched ? "True" : "False");
  return matched;
}

// Only the statics are reset; the id lists of an existing instance and the values already written
// to AddIds stay.
void AdsProvider::ResetStatics() {
  Is_JsonLoaded = false;
  IdsMatched = false;
  started_ = false;
}

void AdsProvider::Reflect(Reflector<AdsProvider>& r) {
  r.Field("downloadTimeout", &AdsProvider::downloadTimeout);
}

ORCHARD_REGISTER_TYPE(AdsProvider, "AdsProvider")
