/*
 * Loads the key asset through a strict JSON parse and looks up account entries in the static
 * Sdk_Keys list. GetSdkObject hands ParseSdkKeyAsset to the asset loader, and that parser holds
 * the key to IsSdkKey before it returns an asset. The account lookup reads the list alone and
 * checks no format.
 */
#include "ads/sdk_key_manager.h"

#include <algorithm>
#include <cctype>

#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"

using namespace engine;

namespace {

Result<std::shared_ptr<SdkKeyScriptable>> ParseSdkKeyAsset(std::string_view text,
                                                           std::string_view label) {
  return json_reader::ReadJson(text, label, [](const json_reader::Json& doc) {
    json_reader::CheckKeys(doc, "", {"ApplovinSdkKey"});
    auto asset = std::make_shared<SdkKeyScriptable>();
    asset->ApplovinSdkKey =
        json_reader::ToString(json_reader::Required(doc, "ApplovinSdkKey", ""), "ApplovinSdkKey");
    if (!SdkKeyManager::IsSdkKey(asset->ApplovinSdkKey)) {
      json_reader::Fail("ApplovinSdkKey", "expected 86 letters, digits, '_' or '-'");
    }
    return asset;
  });
}

}  // namespace

Result<std::shared_ptr<SdkKeyScriptable>> SdkKeyManager::GetSdkObject() {
  static const AssetKind<SdkKeyScriptable> kKind{
      "sdk key asset",
      "ads",
      {{".asset.json", 4 * 1024, AsText<SdkKeyScriptable>(ParseSdkKeyAsset)}}};
  auto asset = LoadAssetFile(kKind, kAssetName);
  if (asset.ok()) return asset;
  // The JSON parser quotes the text it stopped at, which in this file is the key itself.
  std::string why = asset.error().message;
  // Erases from the marker to the end, which keeps the cause and drops the quoted text; a message
  // without the marker passes unchanged.
  if (const auto quoted = why.find("; last read:"); quoted != std::string::npos) why.erase(quoted);
  return Error{why};
}

std::optional<ApplovinSDKProperties> SdkKeyManager::GetSDKProperty(std::string_view StringToMatch) {
  for (const ApplovinSDKProperties& p : Sdk_Keys) {
    // Name and key are tested together on each entry, so list order decides between a name match
    // and a key match.
    if (p.AccountName == StringToMatch || p.sdkKey == StringToMatch) return p;
  }
  return std::nullopt;
}

bool SdkKeyManager::IsSdkKey(std::string_view key) {
  // The unsigned char parameter matters: std::isalnum is undefined for the negative values a plain
  // char may hold.
  return key.size() == kSdkKeyLength && std::all_of(key.begin(), key.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '_' || c == '-';
         });
}
