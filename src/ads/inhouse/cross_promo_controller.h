#pragma once
// CrossPromoController: one in-house slot. It downloads its catalogue (or starts from the cached
// one), downloads each app's picture into the data folder, drops the apps already installed, and
// shows one app at a time in its panel, rotating every RefreshTime seconds of real time; a slot
// kind that may play video plays one from the in-house video list when it holds any. A tap
// reports the click and opens the app's store page. Pictures written this run are removed at quit.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/inhouse/app_item.h"
#include "ads/inhouse/cross_promo_descriptor.h"
#include "ads/inhouse/in_house.h"
#include "platform/content/type_registry.h"
#include "platform/net/http.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
class VideoPlayer;
class Texture;
class Sprite;
}  // namespace engine
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

class CrossPromoController : public engine::Behaviour {
 public:
  static constexpr const char* KEY_APPLIST = CrossPromoDescriptor::KEY_APPLIST;
  static constexpr const char* KEY_ANDROID = CrossPromoDescriptor::KEY_ANDROID;
  static constexpr int kRenderTextureSize = 512;
  static constexpr std::size_t kProductNameLimit = 16;
  static constexpr int kCloseCountdown = 5;

  bool ShowAdOnStart = false;
  float RefreshTime = 5.f;
  /// An http(s) address, or a path ("/inhouse/apps_main.json") on the game server.
  std::string DescriptorUrl;
  bool LogOn = false;
  engine::Ref<engine::GameObject> PromoWindow;
  engine::Ref<engine::ui::Button> PlayBtn;
  engine::Ref<engine::ui::Button> OkBtn;
  engine::Ref<engine::ui::Image> PromoImage;
  std::vector<AppItem> Apps;
  InHouse inHouse = InHouse::TopBanner;
  bool UseOldFile = false;
  std::string GAString;
  engine::Ref<engine::ui::Text> AppName;
  engine::Ref<engine::ui::Image> AppIcon;
  engine::Ref<engine::ui::Text> AppOpenAppName;
  engine::Ref<engine::ui::Image> AppOpenAppIcon;
  bool IsShowing = false;
  std::function<void()> btnACtion;
  int LastIndex = -1;
  int SelectedIndex = 0;
  engine::VideoPlayer* m_VideoPlayer = nullptr;
  std::shared_ptr<engine::Texture> renderTexture;
  std::vector<std::string> downloadedFiles;
  std::string parsedjson;
  CrossPromoDescriptor descriptor;

  /// The slots alive in this run, in creation order.
  static std::vector<CrossPromoController*> LiveSlots();

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  void FetchInhouseData();
  void ShowAd();
  void HideInhouseAd();
  void ResetAd(float seconds);
  bool CanShowVideoAd() const;
  void InhouseAnalytics();
  void ShowBanner();
  void HideNativeBanner();
  bool isAppInstalled(const std::string& bundleID) const;
  static bool IsFileReadable(const std::filesystem::path& filePath);
  static std::shared_ptr<engine::Sprite> GetAppIcon();
  CrossPromoDescriptor ParseResponse(const std::string& json) const;
  /// Opens the store page of package `id` (nothing for an id that is not a package name).
  static std::function<void()> getBtnAction(const std::string& id);
  /// The store page of package `id`, encoded; empty for an id that is not a package name.
  static std::string StorePageUrl(const std::string& id);
  /// The catalogue's address: DescriptorUrl, a path resolved on the game server.
  std::string CatalogueUrl() const;

  /// The click event's text ("Image Native Inhouse Clicked").
  std::string ClickEventText() const;
  /// Deletes the pictures written this run that still exist.
  void RemoveDownloadedFiles();

  static void Reflect(engine::Reflector<CrossPromoController>& r);

 private:
  engine::Routine DownloadJsonDescriptor();
  engine::Routine HandleResponse(std::string responseJson);
  /// Keeps a downloaded picture (the downloadImage outcome): true when it was written.
  bool StorePicture(const AppItem& item, const std::filesystem::path& path,
                    const engine::HttpResponse& response);
  engine::Routine HandleResponseFromOldFile();
  engine::Routine ShowingInhouseAd();
  engine::Routine RefreshAd(float seconds);
  engine::Routine CloseCounter();
  engine::Routine PickIndex(int count);
  void Log(bool error, std::string_view text) const;
  engine::GameObject* VideoSurface() const;
  void SetAnimation(bool enabled);
  void ShowPromotedIcon(const char* tweenId, const AppItem& item);
  void HideNativeIfShowing();
  class LevelsAdsHandler* Handler() const;

  engine::RoutineHandle fetch_;
  engine::RoutineHandle refresh_;
  engine::RoutineHandle showing_;
  engine::RoutineHandle nativeHiding_;
  engine::RoutineHandle closeCounter_;
};
