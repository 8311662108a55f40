#pragma once
// The in-house video list as the slots read it: every video catalogue entry and the video files
// downloaded this run. The video list registers itself; until one does, there are no videos.

#include <string>
#include <vector>

#include "ads/inhouse/app_item.h"

class IInHouseVideoList {
 public:
  virtual ~IInHouseVideoList() = default;
  virtual const std::vector<AppItem>& VideoApps() const = 0;
  virtual const std::vector<std::string>& VideoFiles() const = 0;
};

class InHouseVideos {
 public:
  InHouseVideos() = delete;
  static void Register(IInHouseVideoList* list);
  static void Unregister(const IInHouseVideoList* list);
  static IInHouseVideoList* Get();
  static std::size_t AppCount();
  static std::size_t FileCount();
};
