#pragma once
// InHouse: the kind of an in-house slot. Its value name is part of the slot's file names and of
// its click event, so the names are fixed.

#include <string_view>

enum class InHouse {
  TopBanner = 0,
  SmartBanner = 1,
  Icon = 2,
  Big = 3,
  Native = 4,
  InhouseAd = 5,
  AppOpen = 6,
  LevelAd = 7,
};

constexpr std::string_view InHouseName(InHouse kind) {
  switch (kind) {
    case InHouse::TopBanner:
      return "TopBanner";
    case InHouse::SmartBanner:
      return "SmartBanner";
    case InHouse::Icon:
      return "Icon";
    case InHouse::Big:
      return "Big";
    case InHouse::Native:
      return "Native";
    case InHouse::InhouseAd:
      return "InhouseAd";
    case InHouse::AppOpen:
      return "AppOpen";
    case InHouse::LevelAd:
      return "LevelAd";
  }
  return "TopBanner";
}
