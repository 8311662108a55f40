#pragma once
// SdkKeyManager: the MAX SDK keys of the developer accounts (settings of the game's content) and
// the one the game starts the SDK with, the "ApplovinSdkKey" asset. Keys are never logged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/result.h"

struct ApplovinSDKProperties {
  /// The developer account's name.
  std::string AccountName;
  /// 86 URL-safe characters.
  std::string sdkKey;
};

/// The data asset "ApplovinSdkKey" (content/ads/ApplovinSdkKey.asset.json).
struct SdkKeyScriptable {
  std::string name;
  std::string ApplovinSdkKey;
};

class SdkKeyManager {
 public:
  SdkKeyManager() = delete;

  static constexpr std::string_view kAssetName = "ApplovinSdkKey";
  static constexpr std::size_t kSdkKeyLength = 86;

  /// Filled from the ad settings (AdSettings).
  static inline std::vector<ApplovinSDKProperties> Sdk_Keys;

  /// The "ApplovinSdkKey" asset, or why it could not be read.
  static engine::Result<std::shared_ptr<SdkKeyScriptable>> GetSdkObject();
  /// The first entry whose label or key equals `StringToMatch`.
  static std::optional<ApplovinSDKProperties> GetSDKProperty(std::string_view StringToMatch);

  /// An 86-character token of letters, digits, '_' and '-'.
  static bool IsSdkKey(std::string_view key);
};
