#pragma once
// The address of the game's own server (remote configuration, catalogues, pictures, videos).
// Set once at start-up from the command line (--server); the development default is the local
// dev server (scripts/dev-server).

#include <string>
#include <string_view>

#include "platform/net/http.h"
#include "platform/net/url.h"
#include "platform/runtime/result.h"

namespace engine {

class GameServer {
 public:
  static constexpr std::string_view kDevelopmentUrl = "http://127.0.0.1:8765";

  /// The base address, without a trailing "/".
  static const std::string& BaseUrl();
  /// Validates (ParseServerUrl) and keeps `url`; on error the previous address stays.
  static Result<void> SetBaseUrl(std::string_view url);
  /// Back to the development default (tests).
  static void Reset();

  /// A builder positioned at the base address: GameServer::Url().Path("ads").Path("config.json").
  static UrlBuilder Url() { return UrlBuilder(BaseUrl()); }

  /// An address on the development default moved onto the current base, so the development
  /// documents work against any server the game is pointed at; other addresses stay as they are.
  static std::string Rebase(const std::string& url);

  /// Asks the server for its index ("/") and logs whether it answered, for a developer checking
  /// that the game reaches it. Keep the handle while the answer is wanted.
  static HttpRequest Probe();
};

}  // namespace engine
