#pragma once
// IH_VideoAdsManager: the in-house video list. Downloads a catalogue of promotional videos (the
// cross-promotion catalogue's format, "IconUrl" being the video's address) and stores the video
// of entry i as "tempVideo{i}.mp4" in the data folder, where any slot can play it. It lives for the
// whole run and, at every scene start, takes that scene's decision about in-house advertising:
// every slot of the scene's registry fetches its catalogue, or every one is destroyed. The videos
// are fetched once per run, with the first decision that allows in-house ads.
//
// The catalogue is outside input: it is downloaded only up to kMaxDocumentBytes and held to the
// catalogue limits of CrossPromoDescriptor (entry count, package-identifier Ids, http(s)
// addresses), and a video that is over kMaxVideoBytes or is not a video is refused.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/inhouse/app_item.h"
#include "ads/inhouse/cross_promo_descriptor.h"
#include "ads/inhouse/in_house_videos.h"
#include "platform/content/type_registry.h"
#include "platform/event/signal.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

class IH_VideoAdsManager : public engine::Behaviour, public IInHouseVideoList {
 public:
  static constexpr const char* KEY_APPLIST = CrossPromoDescriptor::KEY_APPLIST;
  static constexpr const char* KEY_ANDROID = CrossPromoDescriptor::KEY_ANDROID;
  static constexpr std::uint64_t kMaxDocumentBytes = 1u << 20;
  static constexpr std::uint64_t kMaxVideoBytes = 32u << 20;
  /// Larger frames would cost a slot more texture memory than a promotion is worth.
  static constexpr int kMaxVideoSide = 1920;
  static constexpr float kNoConfigurationWait = 3.f;

  /// The live video list: the first one created while none is alive.
  static IH_VideoAdsManager* Instance();
  /// "tempVideo{index}.mp4" in the data folder.
  static std::filesystem::path VideoPath(int index);

  /// Scene-set: the catalogue's address; one starting with "/" is on the game server.
  std::string DescriptorUrl;
  /// Every kept catalogue entry of every fetch, in document order; never cleared.
  std::vector<AppItem> Apps;
  /// Full paths of the videos written in this run, in the order their downloads finished.
  std::vector<std::string> downloadedFiles;
  std::string parsedjson;
  /// The last catalogue parsed.
  CrossPromoDescriptor descriptor;
  /// Scene-set: seconds of real time a catalogue or video download may take.
  float downloadTimeout = 30.f;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  /// Downloads the catalogue and then its videos, one after another.
  void FetchVideos();
  // IInHouseVideoList, read by the slots.
  const std::vector<AppItem>& VideoApps() const override { return Apps; }
  const std::vector<std::string>& VideoFiles() const override { return downloadedFiles; }

  /// True once a start-up decision has been taken.
  bool decided() const { return decided_; }
  /// How many start-up decisions were taken in this run (one per scene start).
  int decisions() const { return decisions_; }

  static void Reflect(engine::Reflector<IH_VideoAdsManager>& r);

 private:
  /// Starts the decision for the scene now starting, replacing one still waiting.
  void Decide();
  engine::Routine StartUpDecision();
  engine::Routine DownloadJsonDescriptor();
  engine::Routine HandleResponse(std::string responseJson);
  /// Sets `outcome` to whether the video of Apps[index] is now on the device.
  engine::Routine DownloadVideo(int index, bool& outcome);

  bool decided_ = false;
  int decisions_ = 0;
  bool videosFetched_ = false;
  engine::RoutineHandle decision_;
  engine::Connection sceneLoaded_;
  static inline engine::Ref<IH_VideoAdsManager> instance_;
};
