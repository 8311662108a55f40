/*
 * Puts the ad ids back to their unread state and turns a setting into the form that is requested
 * or logged.
 */
#include "ads/add_ids.h"

#include "platform/net/game_server.h"

void AddIds::Reset() {
  AppLovinBannerId.clear();
  AppLovinBanner2Id.clear();
  AppLovinInterstitialId.clear();
  AppLovinRVId.clear();
  AppLovinNativeBannerId.clear();
  LevelPlayAppkey.clear();
  AdmobAppId.clear();
  JsonLink.clear();
  AdsMissCount = 1;
}

std::string AddIds::Address(std::string_view setting) {
  if (setting.starts_with('/')) return engine::GameServer::BaseUrl() + std::string(setting);
  return std::string(setting);
}

std::string AddIds::Shown(std::string_view secret) {
  constexpr std::size_t kShown = 4;
  if (secret.empty()) return "(empty)";
  // Up to four characters become stars, "abc" giving "***"; a longer id such as "4f1c2b9a7d3e6a10"
  // shows as "4f1c...".
  if (secret.size() <= kShown) return std::string(secret.size(), '*');
  return std::string(secret.substr(0, kShown)) + "...";
}
