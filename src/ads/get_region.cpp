/*
 * Chains two web requests and turns the country found into a 0 or 1 setting. Start launches
 * LookUpCountry; IpAddress checks the first reply before it becomes part of the second request,
 * and ParseReply reads the second. If either step yields nothing, the routine ends with a warning
 * and the stored setting keeps its earlier value. Awake loads the ad settings first because both
 * endpoints come from them.
 */
#include "ads/get_region.h"

#include <arpa/inet.h>

#include <nlohmann/json.hpp>

#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "platform/content/type_registry.h"
#include "platform/net/http.h"
#include "platform/net/url.h"
#include "platform/runtime/log.h"
#include "shell/settings_keys.h"

using namespace engine;

namespace {

// Caps each reply at 65,536 bytes.
constexpr std::uint64_t kMaxReplyBytes = 64 * 1024;

// The echoed address goes into the next request's path: only an IPv4 or IPv6 literal (around
// whitespace such services add) is taken.
std::optional<std::string> IpAddress(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // An empty or all-whitespace reply has no first character to cut from.
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  std::string ip(text.substr(first, last - first + 1));
  // Sixteen bytes hold an IPv6 address, the larger of the two forms; only the verdict of inet_pton
  // is used.
  unsigned char buffer[16];
  if (inet_pton(AF_INET, ip.c_str(), buffer) == 1 || inet_pton(AF_INET6, ip.c_str(), buffer) == 1) {
    return ip;
  }
  return std::nullopt;
}

std::optional<GetRegion::IpApiData> ParseReply(std::string_view body) {
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text parses to a discarded value, which is not an object and is
  // turned away here too.
  if (!doc.is_object()) return std::nullopt;
  GetRegion::IpApiData data;
  const auto it = doc.find("country_name");
  // A missing or non-text name leaves the field empty, yet the reply still counts as valid.
  if (it != doc.end() && it->is_string()) data.country_name = it->get<std::string>();
  return data;
}

}  // namespace

void GetRegion::Awake() { AdSettings::EnsureLoaded(); }

void GetRegion::Start() { StartRoutine(LookUpCountry()); }

Routine GetRegion::LookUpCountry() {
  co_await WaitRealtime(kStartDelaySeconds);
  HttpOptions options;
  options.timeout = kRequestTimeout;
  options.maxBodyBytes = kMaxReplyBytes;

  const HttpResponse echo = co_await Http::Get(AddIds::Address(AdSettings::IpEchoUrl), options);
  const std::optional<std::string> ip = echo.ok() ? IpAddress(echo.body) : std::nullopt;
  // An offline launch is routine, not a fault of the game: the lookup's failures are warnings.
  if (!ip) {
    Log::Warning(kIpError);
    co_return;
  }

  const std::string url =
      UrlBuilder(AddIds::Address(AdSettings::GeoLocationUrl)).Path(*ip).Path("json").Path("").str();
  const HttpResponse geo = co_await Http::Get(url, options);
  const std::optional<IpApiData> data = geo.ok() ? ParseReply(geo.body) : std::nullopt;
  if (!data) {
    Log::Warning(kCountryError);
    co_return;
  }
  // The match is exact and case-sensitive; any other name, an empty one included, stores 0.
  SettingsKeys::kIsRussia.Set(data->country_name == "Russia" ? 1 : 0);
}

void GetRegion::Reflect(Reflector<GetRegion>&) {}

ORCHARD_REGISTER_TYPE(GetRegion, "GetRegion")
