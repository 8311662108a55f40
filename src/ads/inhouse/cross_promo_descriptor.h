#pragma once
// CrossPromoDescriptor: a parsed cross-promotion catalogue ({"AppsList-Android": [{"AppTitle",
// "IconUrl", "Id"}, ...]}; other keys ignored). The catalogue comes from a server, so it is held
// to limits: the document's size and nesting, the number of entries, and every entry's Id must be
// a package identifier (it becomes part of a file name) and its IconUrl an http or https address.
// Entries failing a check are dropped with a warning; an over-long list is trimmed with one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ads/inhouse/app_item.h"

struct CrossPromoDescriptor {
  static constexpr const char* KEY_APPLIST = "AppsList";
  static constexpr const char* KEY_ANDROID = "-Android";
  static constexpr std::size_t kMaxDocumentBytes = std::size_t{4} << 20;
  static constexpr std::size_t kMaxApps = 64;
  static constexpr int kMaxDepth = 16;
  static constexpr std::size_t kMaxTextBytes = 2048;

  /// The entries kept (Items.size(): indexes into Items are display indexes).
  std::int32_t AppsCount = 0;
  std::vector<AppItem> Items;

  /// Parses `json`; problems are logged as warnings naming `label`. A refused document gives an
  /// empty descriptor.
  static CrossPromoDescriptor Parse(std::string_view json, std::string_view label);
  /// Whether `url` is an http or https address (the only ones a slot fetches).
  static bool IsFetchableUrl(std::string_view url);
};
