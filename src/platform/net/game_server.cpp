/*
 * Keeps one process-wide base address for the game's server. It starts as the development default
 * and changes only through a successful parse or a reset; rebasing and probing read it at each
 * call.
 */
#include "platform/net/game_server.h"

#include "platform/runtime/log.h"

namespace engine {

namespace {
std::string& Base() {
  static std::string base(GameServer::kDevelopmentUrl);
  return base;
}
}  // namespace

const std::string& GameServer::BaseUrl() { return Base(); }

Result<void> GameServer::SetBaseUrl(std::string_view url) {
  auto parsed = ParseServerUrl(url);
  if (!parsed) return parsed.error();
  Base() = std::move(parsed).value();
  return {};
}

void GameServer::Reset() { Base() = std::string(kDevelopmentUrl); }

std::string GameServer::Rebase(const std::string& url) {
  const std::string_view dev = kDevelopmentUrl;
  // The slash check makes the port match in full: port 87650 also starts with 8765, but such an
  // address is returned unchanged.
  if (url.starts_with(dev) && url.size() > dev.size() && url[dev.size()] == '/') {
    return BaseUrl() + url.substr(dev.size());
  }
  return url;
}

HttpRequest GameServer::Probe() {
  HttpOptions options;
  options.timeout = 5.0;
  options.maxBodyBytes = 1 << 20;
  const std::string shown = RedactUrl(BaseUrl());
  // Any HTTP status counts as reachable here, a 404 included.
  return Http::Get(BaseUrl() + "/", options).OnCompleted([shown](const HttpResponse& r) {
    if (r.result == HttpResult::ConnectionError) {
      Log::Warning("net: server {} not reachable: {}", shown, r.error);
    } else {
      Log::Info("net: server {} reachable (HTTP {})", shown, r.status);
    }
  });
}

}  // namespace engine
