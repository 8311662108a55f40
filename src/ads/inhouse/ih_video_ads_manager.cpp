#include "ads/inhouse/ih_video_ads_manager.h"

#include <fmt/format.h>

#include <system_error>

#include "ads/ad_preferences.h"
#include "ads/add_ids.h"
#include "ads/ads_provider.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "platform/app/application.h"
#include "platform/media/video_decoder.h"
#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/runtime/log.h"
#include "platform/scene/scene.h"

using namespace engine;

namespace {

HttpOptions OptionsFor(float timeout, std::uint64_t maxBytes) {
  HttpOptions options;
  options.timeout = timeout;
  options.maxBodyBytes = maxBytes;
  return options;
}

}  // namespace

IH_VideoAdsManager* IH_VideoAdsManager::Instance() { return instance_.Get(); }

std::filesystem::path IH_VideoAdsManager::VideoPath(int index) {
  return Application::persistentDataPath() / fmt::format("tempVideo{}.mp4", index);
}

void IH_VideoAdsManager::Awake() {
  if (instance_) return;
  instance_ = this;
  InHouseVideos::Register(this);
  // Each later scene brings its own registry, which gets its own decision; a scene added on top
  // keeps the registry already decided.
  sceneLoaded_ = SceneManager::sceneLoaded().Connect(
      [self = Ref<IH_VideoAdsManager>(this)](Scene&, LoadSceneMode mode) {
        IH_VideoAdsManager* manager = self.Get();
        if (manager && mode == LoadSceneMode::Single) manager->Decide();
      });
}

void IH_VideoAdsManager::Start() {
  // The first scene may have announced itself already; one decision covers both.
  if (!decision_.IsRunning()) Decide();
}

void IH_VideoAdsManager::OnDestroy() {
  if (instance_.Get() != this) return;
  SceneManager::sceneLoaded().Disconnect(sceneLoaded_);
  instance_ = nullptr;
  InHouseVideos::Unregister(this);
}

void IH_VideoAdsManager::Decide() {
  if (instance_.Get() != this) return;
  StopRoutine(decision_);
  decision_ = StartRoutine(StartUpDecision());
}

void IH_VideoAdsManager::OnApplicationQuit() {
  for (const std::string& file : downloadedFiles) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

Routine IH_VideoAdsManager::StartUpDecision() {
  // The scene's slots start first, so a cached catalogue is read before the download begins.
  co_await NextFrame();
  if (AddIds::JsonLink.empty()) {
    co_await WaitRealtime(kNoConfigurationWait);
  } else {
    while (!AdsProvider::Is_JsonLoaded) co_await NextFrame();
  }
  decided_ = true;
  ++decisions_;
  IH_AdsManager* registry = IH_AdsManager::Instance();
  if (ad_preferences::InhouseAllowed()) {
    if (registry) registry->FetchAll();
    // The videos are only ever shown by in-house slots, so they are fetched only when those run.
    if (!DescriptorUrl.empty() && !videosFetched_) {
      videosFetched_ = true;
      FetchVideos();
    }
  } else if (registry) {
    registry->DestroyCrossPromo();
  }
}

void IH_VideoAdsManager::FetchVideos() { StartRoutine(DownloadJsonDescriptor()); }

Routine IH_VideoAdsManager::DownloadJsonDescriptor() {
  const HttpResponse response = co_await Http::Get(AddIds::Address(DescriptorUrl),
                                                   OptionsFor(downloadTimeout, kMaxDocumentBytes));
  if (!response.ok()) {
    Log::Error("CrossPromo: WWW error: {}", response.error);
    co_return;
  }
  Log::Info("CrossPromo: Descriptor downloaded");
  parsedjson = response.body;
  co_await HandleResponse(response.body);
}

Routine IH_VideoAdsManager::HandleResponse(std::string responseJson) {
  descriptor = CrossPromoDescriptor::Parse(responseJson, "video list");
  const int count = descriptor.AppsCount;
  Apps.insert(Apps.end(), descriptor.Items.begin(), descriptor.Items.end());
  // As the catalogue's entries are numbered in its own document, a second fetch downloads the
  // first entries of the list again.
  for (int i = 0; i < count; ++i) {
    bool ok = false;
    co_await DownloadVideo(i, ok);
    if (!ok) Log::Error("CrossPromo: Failded to load Video");
  }
}

Routine IH_VideoAdsManager::DownloadVideo(int index, bool& outcome) {
  outcome = false;
  const std::filesystem::path file = VideoPath(index);
  const HttpResponse response =
      co_await Http::Download(GameServer::Rebase(Apps[static_cast<std::size_t>(index)].IconUrl),
                              file, OptionsFor(downloadTimeout, kMaxVideoBytes));
  if (!response.ok()) {
    Log::Error("{}", response.error);
    co_return;
  }
  // A slot hands the file straight to the decoder: what is not a sane video never stays.
  const Result<VideoInfo> info = ProbeVideo(file);
  const bool fits = info && info->width > 0 && info->height > 0 && info->width <= kMaxVideoSide &&
                    info->height <= kMaxVideoSide && info->frameCount > 0;
  if (!fits) {
    Log::Error("CrossPromo: {} is not a usable video ({}); removed", file.filename().string(),
               info ? fmt::format("{}x{}", info->width, info->height) : info.error().message);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    co_return;
  }
  downloadedFiles.push_back(file.string());
  outcome = true;
}

void IH_VideoAdsManager::Reflect(Reflector<IH_VideoAdsManager>& r) {
  r.Field("DescriptorUrl", &IH_VideoAdsManager::DescriptorUrl);
  r.Field("downloadTimeout", &IH_VideoAdsManager::downloadTimeout);
  r.Method("FetchVideos", &IH_VideoAdsManager::FetchVideos);
}

ORCHARD_REGISTER_TYPE(IH_VideoAdsManager, "IH_VideoAdsManager")
