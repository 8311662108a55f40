/*
 * Downloads a catalogue of promoted apps, stores their pictures on disk and shows one app at a
 * time in the slot's window, as a picture or a video. The catalogue arrives by download or from a
 * saved copy and fills Apps, and ShowAd then picks an entry, fills the window and binds the click
 * action. Showing a rotating slot starts a real-time timer that calls ShowAd again, so rotation
 * keeps itself going until HideInhouseAd stops it. Fetching, showing, refreshing and the close
 * countdown each keep their own routine handle, so one can be restarted without touching the
 * others. Live slots are also listed per engine, because one slot borrows another's pictures for
 * its icon.
 */
#include "ads/inhouse/cross_promo_controller.h"

#include <fstream>
#include <system_error>

#include "ads/ad_preferences.h"
#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/ads_manager.h"
#include "ads/applovin_ads_manager.h"
#include "ads/in_house_ads.h"
#include "ads/inhouse/device_type_checker.h"
#include "ads/inhouse/in_house_videos.h"
#include "ads/inhouse/levels_ads_handler.h"
#include "ads/inhouse/utils.h"
#include "ads/per_engine.h"
#include "platform/app/application.h"
#include "platform/media/texture.h"
#include "platform/media/video_player.h"
#include "platform/net/game_server.h"
#include "platform/net/url.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/aspect_ratio_fitter.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"

using namespace engine;
using namespace engine::ui;

namespace {

// With no AddsCalling alive nothing counts as disabled, so in-house ads stay allowed.
bool InhouseDisabledNow() {
  AddsCalling* calling = AddsCalling::Instance();
  return calling != nullptr && calling->InhouseDisabled();
}

// Null for a missing component or too few children, so callers can probe optional parts of a scene
// with one check. The index must not be negative.
GameObject* ChildObject(const Component* c, int index) {
  if (c == nullptr) return nullptr;
  Transform* t = c->transform();
  if (t == nullptr || index >= t->childCount()) return nullptr;
  return t->GetChild(index)->gameObject();
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  // Written beside the final name and moved over it, so a reader never sees half a file.
  std::filesystem::path temp = path;
  temp += ".part";
  {
    // The inner scope closes the stream before the rename, so buffered bytes are flushed and the
    // file is no longer open when it is moved.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

// ---- Start-up and downloads ----

namespace {
// Entries are references that can go dead, so a destroyed slot may linger here until the next
// Awake prunes it. Read the list through LiveSlots.
std::vector<Ref<CrossPromoController>>& Slots() {
  return PerEngine<std::vector<Ref<CrossPromoController>>>();
}
}  // namespace

// Returns a fresh vector in Awake order, so a caller can loop over it even if slots register
// meanwhile. The pointers are meant for immediate use, not for keeping across a wait.
std::vector<CrossPromoController*> CrossPromoController::LiveSlots() {
  std::vector<CrossPromoController*> live;
  for (const Ref<CrossPromoController>& slot : Slots())
    if (CrossPromoController* c = slot.Get()) live.push_back(c);
  return live;
}

void CrossPromoController::Awake() {
  auto& slots = Slots();
  // Pruning on each registration keeps the list from growing as scenes with slots come and go.
  std::erase_if(slots, [](const Ref<CrossPromoController>& s) { return s.Get() == nullptr; });
  slots.push_back(this);
}

void CrossPromoController::Start() {
  if (GameObject* window = PromoWindow.Get()) window->SetActive(false);
  // Only a slot that shows by itself is removed when in-house ads are off. The return keeps a slot
  // on its way out from starting a fetch.
  if (ShowAdOnStart && InhouseDisabledNow()) {
    Destroy(gameObject());
    return;
  }
  if (UseOldFile) fetch_ = StartRoutine(HandleResponseFromOldFile());
}

void CrossPromoController::FetchInhouseData() {
  // A slot downloads one catalogue at a time: the one running (cached start or an earlier fetch)
  // already brings the apps, and a second would add them twice.
  if (fetch_.IsRunning()) {
    Log(false, "CrossPromo: catalogue download already running");
    return;
  }
  fetch_ = StartRoutine(DownloadJsonDescriptor());
}

// An address starting with a slash is a path on the game server: "/promo.json" becomes the base
// address followed by "/promo.json". Anything else is used as written.
std::string CrossPromoController::CatalogueUrl() const {
  if (!DescriptorUrl.empty() && DescriptorUrl.front() == '/')
    return GameServer::BaseUrl() + DescriptorUrl;
  return DescriptorUrl;
}

// LogOn silences only what goes through here. Direct Log::Warning and Log::Error calls in the
// other methods are written regardless.
void CrossPromoController::Log(bool error, std::string_view text) const {
  if (!LogOn) return;
  if (error)
    Log::Error(text);
  else
    Log::Info(text);
}

Routine CrossPromoController::DownloadJsonDescriptor() {
  const std::string url = CatalogueUrl();
  // Checked on the final address, after the server base has been added, so a bad base is refused
  // as well.
  if (!CrossPromoDescriptor::IsFetchableUrl(url)) {
    Log::Warning("CrossPromo: {} catalogue address is not http(s): not fetched",
                 InHouseName(inHouse));
    co_return;
  }
  HttpOptions options;
  // The limit is the one the saved copy is held to in HandleResponseFromOldFile, so both ways in
  // accept the same sizes.
  options.maxBodyBytes = CrossPromoDescriptor::kMaxDocumentBytes;
  HttpRequest request = Http::Get(url, options);
  const HttpResponse response = co_await request;
  if (!response.ok()) {
    // An oversized catalogue is warned about even with LogOn off; other failures appear only in
    // the optional log.
    if (response.failure == HttpFailure::BodyTooLarge)
      Log::Warning("CrossPromo: {} catalogue refused: {}", InHouseName(inHouse), response.error);
    Log(true, "CrossPromo: WWW error: " + response.error);
    co_return;
  }
  Log(false, "CrossPromo: Descriptor downloaded");
  parsedjson = response.body;
  // Awaited rather than started separately, so fetch_ stays running until the last picture is done
  // and FetchInhouseData refuses a second download until then.
  co_await HandleResponse(response.body);
}

CrossPromoDescriptor CrossPromoController::ParseResponse(const std::string& json) const {
  return CrossPromoDescriptor::Parse(json, InHouseName(inHouse));
}

// Takes the text by value because the routine outlives the call that starts it and suspends
// between pictures.
Routine CrossPromoController::HandleResponse(std::string responseJson) {
  descriptor = ParseResponse(responseJson);
  // Only these two kinds save their catalogue here, for HandleResponseFromOldFile to read at a
  // later start. It is saved as received, so the later start parses the same text.
  if (inHouse == InHouse::LevelAd || inHouse == InHouse::Icon) {
    const std::filesystem::path file = Utils::GetSettingsFilePath(inHouse);
    std::error_code ec;
    // The old copy goes first, so a failed write does not leave an outdated catalogue to be taken
    // for the new one.
    std::filesystem::remove(file, ec);
    if (!WriteFile(file, responseJson))
      Log::Warning("CrossPromo: could not write {}", file.filename().string());
  }
  if (descriptor.AppsCount <= 0) co_return;
  for (int i = 0; i < descriptor.AppsCount; ++i) {
    // downloadImage(i): one picture at a time, never in parallel.
    bool ok = false;
    // A copy, so the entry being stored stays the same while the request is awaited.
    const AppItem item = descriptor.Items[i];
    const std::filesystem::path path = Utils::GetImagePath(inHouse, item.Id);
    // An identifier that yields no path, or an address that cannot be fetched, leaves ok false.
    // That app is skipped and the loop goes on with the next.
    if (!path.empty() && CrossPromoDescriptor::IsFetchableUrl(item.IconUrl)) {
      HttpOptions options;
      options.maxBodyBytes = Utils::kMaxPictureBytes;
      HttpRequest request = Http::Get(GameServer::Rebase(item.IconUrl), options);
      const HttpResponse response = co_await request;
      ok = StorePicture(item, path, response);
    }
    if (ok) {
      // An app already on the device is not promoted, though its picture has been stored and
      // listed in downloadedFiles by then.
      if (!isAppInstalled(descriptor.Items[i].Id)) Apps.push_back(descriptor.Items[i]);
    } else {
      Log(true, "CrossPromo: Failded to load image");
    }
  }
  // Waits for the whole catalogue, so the first pick is made among all the usable apps and not
  // just the first one to arrive.
  if (ShowAdOnStart) ShowAd();
}

// Returns true only once the picture has downloaded, decoded and been written. Only then does its
// path enter downloadedFiles, the list that is deleted on quit and that ShowPromotedIcon indexes.
bool CrossPromoController::StorePicture(const AppItem& item, const std::filesystem::path& path,
                                        const HttpResponse& response) {
  if (!response.ok()) {
    Log(true, "CrossPromo: WWW error: " + response.error);
    return false;
  }
  // Only a picture the decoder accepts is kept: anything else would fail at every show.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(response.body.data());
  // The decoded result is dropped; decoding serves only as a test, and the original bytes are what
  // is written.
  if (auto decoded = LoadImageFromMemory({bytes, response.body.size()}); !decoded) {
    Log::Warning("CrossPromo: picture of {} refused: {}", item.Id, decoded.error().message);
    return false;
  }
  if (!WriteFile(path, response.body)) {
    Log::Warning("CrossPromo: could not write {}", path.filename().string());
    return false;
  }
  downloadedFiles.push_back(path.string());
  return true;
}

// Fills Apps from the saved catalogue without fetching pictures, so downloadedFiles gains nothing
// on this path. Without a saved copy it falls back to the download.
Routine CrossPromoController::HandleResponseFromOldFile() {
  const std::filesystem::path file = Utils::GetSettingsFilePath(inHouse);
  if (!Utils::ConfigFileExists(inHouse)) {
    // Nested, so the slot's one fetch handle covers the download.
    co_await DownloadJsonDescriptor();
    co_return;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  std::string text;
  // A file whose size cannot be read or exceeds the limit is not loaded. The text then stays empty
  // and still goes through the same parser.
  if (!ec && size <= CrossPromoDescriptor::kMaxDocumentBytes) {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  descriptor = ParseResponse(text);
  for (const AppItem& item : descriptor.Items)
    if (!isAppInstalled(item.Id)) Apps.push_back(item);
  if (descriptor.AppsCount > 0 && ShowAdOnStart) ShowAd();
}

bool CrossPromoController::isAppInstalled(const std::string& bundleID) const {
  Log(false, " ********LaunchOtherApp " + bundleID);
  return Application::IsAppInstalled(bundleID);
}

// Tests by opening, which also catches a file that exists but cannot be read.
bool CrossPromoController::IsFileReadable(const std::filesystem::path& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  return in.is_open() && in.good();
}

// ---- Showing ----

void CrossPromoController::ShowAd() {
  // A show can be suspended in PickIndex, so an earlier one is stopped first; otherwise two could
  // fill the same window and share SelectedIndex.
  StopRoutine(showing_);
  showing_ = StartRoutine(ShowingInhouseAd());
}

// Decides between the two branches of ShowingInhouseAd. The two banner kinds never take video, a
// level slot takes it only when its handler asks for it, and both video apps and video files must
// be present. With no Adds object alive, the disable setting is taken as off.
bool CrossPromoController::CanShowVideoAd() const {
  const Adds* adds = Adds::Instance();
  if (adds != nullptr && adds->DisableInhouse != Adds::Status::No) return false;
  if (inHouse == InHouse::TopBanner || inHouse == InHouse::SmartBanner) return false;
  if (InHouseVideos::AppCount() == 0 || InHouseVideos::FileCount() == 0) return false;
  if (inHouse == InHouse::LevelAd) {
    const LevelsAdsHandler* handler = Handler();
    return handler != nullptr && handler->useVideo;
  }
  return true;
}

LevelsAdsHandler* CrossPromoController::Handler() const {
  return gameObject()->GetComponent<LevelsAdsHandler>();
}

// The video is drawn on the first child of the promotion picture, so that child must stay at index
// 0 in the scene.
GameObject* CrossPromoController::VideoSurface() const { return ChildObject(PromoImage.Get(), 0); }

// Acts on the tweens of the picture's parent, and only for icon and level slots. They run while a
// picture is shown and are switched off for a video.
void CrossPromoController::SetAnimation(bool enabled) {
  if (inHouse != InHouse::Icon && inHouse != InHouse::LevelAd) return;
  Image* image = PromoImage.Get();
  Transform* parent = image ? image->transform()->parent() : nullptr;
  if (parent == nullptr) return;
  for (TweenAnimation* anim : parent->gameObject()->GetComponents<TweenAnimation>())
    anim->SetEnabled(enabled);
}

// Redraws once per frame until the index differs from the last one shown. With three entries and
// index 1 shown last, a draw of 1 is repeated a frame later and a draw of 2 ends the search. With
// fewer than two entries the index is left as it was, so callers must still check its range.
Routine CrossPromoController::PickIndex(int count) {
  while (SelectedIndex == LastIndex && count >= 2) {
    SelectedIndex = Random::Range(0, count);
    co_await NextFrame();
  }
}

// Each early exit leaves IsShowing as it was, since the flag is set only at the end. The routine
// may suspend while picking an index, so run it through ShowAd, which stops the previous one.
Routine CrossPromoController::ShowingInhouseAd() {
  if (ad_preferences::AdsDisabled() || InhouseDisabledNow()) co_return;
  // A native slot gives way to the larger in-house ads and to a network's native banner.
  if (inHouse == InHouse::Native &&
      (InHouseAds::IsShowing(InHouseSlot::InHouseAd) || InHouseAds::IsShowing(InHouseSlot::Big) ||
       (AppLovinAdsManager::Instance() && AppLovinAdsManager::Instance()->IsNativeBannerShowing)))
    co_return;
  LevelsAdsHandler* handler = inHouse == InHouse::LevelAd ? Handler() : nullptr;
  if (inHouse == InHouse::LevelAd && handler == nullptr) co_return;

  AppItem item;
  if (CanShowVideoAd()) {
    const IInHouseVideoList* videos = InHouseVideos::Get();
    // A level slot shows the entry its handler names, repeats included; other slots draw at
    // random.
    if (handler)
      SelectedIndex = handler->InhouseIndex;
    else
      co_await PickIndex(static_cast<int>(videos->VideoFiles().size()));
    // The draw is made over the files but the entry is read from the apps, and the two counts may
    // differ. With five files and four apps, index 4 ends the show here.
    if (SelectedIndex < 0 || SelectedIndex >= static_cast<int>(videos->VideoApps().size()))
      co_return;
    // Recorded before the surface and file are checked, so with several videos an unusable one is
    // not picked again straight away.
    LastIndex = SelectedIndex;
    GameObject* surface = VideoSurface();
    m_VideoPlayer = surface ? surface->GetComponent<VideoPlayer>() : nullptr;
    if (m_VideoPlayer == nullptr) co_return;
    item = videos->VideoApps()[SelectedIndex];
    // The video list stores entry i as tempVideo{i}.mp4 in the data folder.
    const std::filesystem::path file =
        Application::persistentDataPath() / ("tempVideo" + std::to_string(SelectedIndex) + ".mp4");
    if (!IsFileReadable(file)) co_return;
    surface->SetActive(true);
    if (inHouse == InHouse::LevelAd) {
      // Made once and reused by later shows. The view and the player get the same texture, so the
      // frames the player draws are the ones the view displays.
      if (!renderTexture) {
        auto made = Texture::Solid(kRenderTextureSize, kRenderTextureSize, Color{0, 0, 0, 1});
        if (made) renderTexture = made.value();
      }
      if (RawImage* view = surface->GetComponent<RawImage>()) view->texture = renderTexture;
      m_VideoPlayer->targetTexture = renderTexture;
    }
    m_VideoPlayer->url = file.string();
    // Promotions run on real time, like their rotation: one shown over a paused game still plays.
    m_VideoPlayer->timeSource = VideoTimeSource::RealTime;
    if (GameObject* window = PromoWindow.Get()) window->SetActive(true);
    // The same player can serve show after show. Without this, old handlers would pile up and each
    // would restart playback and the refresh timer.
    m_VideoPlayer->prepareCompleted.DisconnectAll();
    // The player may be shared or outlive the slot: the handler holds the slot weakly.
    m_VideoPlayer->prepareCompleted.Connect([self = Ref<CrossPromoController>(this)](
                                                VideoPlayer& player) {
      CrossPromoController* slot = self.Get();
      if (slot == nullptr) return;
      player.Play();
      // The player makes its own picture when no target was given: the surface shows that one.
      if (ui::RawImage* view = player.gameObject()->GetComponent<ui::RawImage>())
        view->texture = player.texture();
      const double rate = player.frameRate();
      // The next promotion is due after one full run of the video: 450 frames at 30 per second
      // give 15 seconds. An unknown frame rate falls back to RefreshTime.
      slot->ResetAd(rate > 0 ? static_cast<float>(player.frameCount() / rate) : slot->RefreshTime);
    });
    m_VideoPlayer->Prepare();
    SetAnimation(false);
  } else {
    if (Apps.empty()) co_return;
    if (handler)
      SelectedIndex = handler->InhouseIndex;
    else
      co_await PickIndex(static_cast<int>(Apps.size()));
    if (SelectedIndex < 0 || SelectedIndex >= static_cast<int>(Apps.size())) co_return;
    LastIndex = SelectedIndex;
    // The timer starts before the picture is loaded, so a picture that fails to load does not end
    // the rotation.
    ResetAd(RefreshTime);
    if (GAString != "Banner") {
      // Hides the surface an earlier video may have used, which would otherwise lie over the
      // picture.
      if (GameObject* surface = VideoSurface()) surface->SetActive(false);
    }
    item = Apps[SelectedIndex];
    auto sprite = Utils::GetPromoSprite(inHouse, item.Id);
    Image* image = PromoImage.Get();
    if (!sprite || image == nullptr) co_return;
    image->sprite = std::move(sprite);
    SetAnimation(true);
  }

  // Kept in a member as well as in the listener, because CloseCounter runs it too.
  btnACtion = getBtnAction(item.Id);
  if (Button* play = PlayBtn.Get()) {
    // The button is reused for each promotion; leftover listeners would open the pages of earlier
    // apps as well. The analytics listener is then added ahead of the one that opens the store.
    play->onClick.RemoveAllListeners();
    play->onClick.AddListener([self = Ref<CrossPromoController>(this)] {
      if (CrossPromoController* slot = self.Get()) slot->InhouseAnalytics();
    });
    play->onClick.AddListener([action = btnACtion] {
      if (action) action();
    });
  }

  if (inHouse == InHouse::AppOpen) {
    std::string name = Application::productName();
    // The three dots come on top of the limit, so a shortened name is three characters longer than
    // it.
    if (name.size() > kProductNameLimit) name = name.substr(0, kProductNameLimit) + "...";
    if (Text* t = AppName.Get()) t->text = name;
    if (Text* t = AppOpenAppName.Get()) t->text = item.AppTitle;
    // Without the icon resource the scene's own picture of the game stays.
    if (Image* icon = AppIcon.Get())
      if (auto own = GetAppIcon()) icon->sprite = std::move(own);
    ShowPromotedIcon("AppOpen_Icon", item);
    if (AspectRatioFitter* fitter =
            PromoImage.Get() ? PromoImage->gameObject()->GetComponent<AspectRatioFitter>()
                             : nullptr)
      fitter->aspectRatio =
          DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Tablet ? 1.f : 1.8f;
    HideNativeIfShowing();
  } else if (inHouse == InHouse::InhouseAd) {
    if (Text* t = AppOpenAppName.Get()) t->text = item.AppTitle;
    ShowPromotedIcon("Inhouse_Icon", item);
    // Two countdowns at once would both write to the same ring, number and button.
    StopRoutine(closeCounter_);
    closeCounter_ = StartRoutine(CloseCounter());
    if (!CanShowVideoAd()) {
      // With a picture, the object two levels above the app name is hidden. This depends on how
      // the scene is nested.
      Transform* t = AppOpenAppName.Get() ? AppOpenAppName->transform()->parent() : nullptr;
      if (t && t->parent()) t->parent()->gameObject()->SetActive(false);
    }
    HideNativeIfShowing();
  }

  if (GameObject* window = PromoWindow.Get()) window->SetActive(true);
  IsShowing = true;
}

// Finds the app's small icon in two steps, first by index in the icon slot's stored files, then by
// app identifier in any live slot's pictures. The tweens with the given id are restarted before
// the sprite is known.
void CrossPromoController::ShowPromotedIcon(const char* tweenId, const AppItem& item) {
  Image* icon = AppOpenAppIcon.Get();
  if (icon == nullptr) return;
  for (TweenAnimation* anim : icon->gameObject()->GetComponents<TweenAnimation>())
    if (anim->id == tweenId) anim->DORestart();
  // The icon comes from the Icon slot's pictures, by the same index.
  const CrossPromoController* iconSlot = nullptr;
  // There is no break, so with several icon slots the last one to wake is used.
  for (CrossPromoController* slot : LiveSlots())
    if (slot->inHouse == InHouse::Icon) iconSlot = slot;
  std::shared_ptr<Sprite> sprite;
  if (iconSlot && SelectedIndex >= 0 &&
      SelectedIndex < static_cast<int>(iconSlot->downloadedFiles.size()))
    sprite = Utils::GetSprite(iconSlot->downloadedFiles[SelectedIndex]);
  // A scene without an icon slot (the clinic) still has the app's picture from some slot's
  // catalogue; with none, the empty frame is left out rather than shown blank.
  for (const CrossPromoController* slot : LiveSlots()) {
    if (sprite || item.Id.empty()) break;
    if (std::filesystem::exists(Utils::GetImagePath(slot->inHouse, item.Id)))
      sprite = Utils::GetPromoSprite(slot->inHouse, item.Id);
  }
  icon->gameObject()->SetActive(sprite != nullptr);
  icon->sprite = std::move(sprite);
}

// Either sign is enough: a native in-house ad on screen, or permission to show one. HideInhouseAd
// brings the native ad back when that permission holds.
void CrossPromoController::HideNativeIfShowing() {
  AddsCalling* calling = AddsCalling::Instance();
  if (calling && (InHouseAds::IsShowing(InHouseSlot::Native) || calling->CanShowNativeAd))
    calling->HideNativeBanner();
}

// Expects the button's children in the order ring, cross, number; missing ones are skipped.
// Without the button itself there is no countdown and no action at its end. All waits use real
// time, so a paused game does not hold it up.
Routine CrossPromoController::CloseCounter() {
  Button* ok = OkBtn.Get();
  if (ok == nullptr) co_return;
  ok->interactable = false;
  GameObject* ringObject = ChildObject(ok, 0);
  GameObject* cross = ChildObject(ok, 1);
  GameObject* countObject = ChildObject(ok, 2);
  Image* ring = ringObject ? ringObject->GetComponent<Image>() : nullptr;
  Text* count = countObject ? countObject->GetComponent<Text>() : nullptr;
  if (ring) {
    ring->SetFillAmount(0.f);
    ringObject->SetActive(true);
  }
  if (cross) cross->SetActive(false);
  if (count) {
    count->text = std::to_string(kCloseCountdown);
    countObject->SetActive(true);
  }
  co_await WaitRealtime(1.f);
  const double began = Time::realtimeSinceStartup;
  // Counts down to and including zero, so the loop lasts one second longer than the ring takes to
  // fill, hence the clamp to 1. A countdown of 5 would show six numbers over six seconds, with the
  // ring full after five. The waits before and after add 1.5 seconds.
  for (int i = kCloseCountdown; i >= 0; --i) {
    if (count) count->text = std::to_string(i);
    const double until = Time::realtimeSinceStartup + 1.0;
    while (Time::realtimeSinceStartup < until) {
      if (ring)
        ring->SetFillAmount(std::min(
            1.f, static_cast<float>(Time::realtimeSinceStartup - began) / kCloseCountdown));
      co_await NextFrame();
    }
  }
  if (cross) cross->SetActive(true);
  if (countObject) countObject->SetActive(false);
  if (ringObject) ringObject->SetActive(false);
  co_await WaitRealtime(0.5f);
  ok->interactable = true;
  // The promotion's action runs by itself once the countdown ends. It does not pass through
  // InhouseAnalytics, so it is not reported as a click.
  if (btnACtion) btnACtion();
}

// Keeps at most one pending refresh per slot by stopping the old timer first. The two kinds
// excluded here do not rotate.
void CrossPromoController::ResetAd(float seconds) {
  if (inHouse == InHouse::InhouseAd || inHouse == InHouse::LevelAd) return;
  StopRoutine(refresh_);
  refresh_ = StartRoutine(RefreshAd(seconds));
}

// Goes back through ShowAd, so each turn checks afresh whether ads are allowed and whether to use
// video or a picture.
Routine CrossPromoController::RefreshAd(float seconds) {
  co_await WaitRealtime(seconds);
  ShowAd();
}

void CrossPromoController::HideInhouseAd() {
  // Stopped first, or the pending refresh would open the window again after it was hidden.
  StopRoutine(refresh_);
  if (GameObject* window = PromoWindow.Get()) window->SetActive(false);
  IsShowing = false;
  if (m_VideoPlayer && m_VideoPlayer->isPlaying()) m_VideoPlayer->Stop();
  if (inHouse == InHouse::InhouseAd || inHouse == InHouse::AppOpen) {
    AddsCalling* calling = AddsCalling::Instance();
    if (calling && calling->CanShowNativeAd) calling->ShowNativeAd();
  }
}

// ---- Clicks ----

std::string CrossPromoController::ClickEventText() const {
  // Judged at the moment of the click: a video that has finished or is not yet playing is reported
  // as an image.
  const bool video = m_VideoPlayer != nullptr && m_VideoPlayer->isPlaying();
  return std::string(video ? "Video " : "Image ") + std::string(InHouseName(inHouse)) +
         " Inhouse Clicked";
}

void CrossPromoController::InhouseAnalytics() { AdsManager::Analytics(ClickEventText()); }

// Returns an empty string for anything that is not a package identifier, and getBtnAction treats
// that as nothing to open. Without an AddsCalling the Play Store address is used.
std::string CrossPromoController::StorePageUrl(const std::string& id) {
  if (!Application::IsPackageIdentifier(id)) return {};
  AddsCalling* calling = AddsCalling::Instance();
  const std::string host =
      calling ? calling->StoreWebHost : std::string("https://play.google.com/store/apps/");
  return UrlBuilder(host).Path("details").Query("id", id).str();
}

// The address is worked out now and captured by value, so the action stays valid after the slot is
// gone or has moved on to another app.
std::function<void()> CrossPromoController::getBtnAction(const std::string& id) {
  return [url = StorePageUrl(id)] {
    if (!url.empty()) Application::OpenURL(url);
  };
}

void CrossPromoController::ShowBanner() {
  if (AddsCalling* calling = AddsCalling::Instance()) calling->ShowBanner();
}

void CrossPromoController::HideNativeBanner() {
  AddsCalling* calling = AddsCalling::Instance();
  if (calling == nullptr) return;
  StopRoutine(nativeHiding_);
  // The routine belongs to this slot, and a repeated call replaces the one running. The callback
  // looks up AddsCalling each time because the object may have gone in the meantime.
  nativeHiding_ = StartRoutine(calling->RunFunctionForDuration(
      [] {
        if (AddsCalling* c = AddsCalling::Instance()) c->HideNativeBanner();
      },
      2.f, 0.25f));
}

std::shared_ptr<Sprite> CrossPromoController::GetAppIcon() {
  auto texture = LoadTextureAsset("icon");
  if (!texture) {
    Log::Error("Icon not found at path: ");
    return nullptr;
  }
  return Sprite::FromTexture(texture.value());
}

// ---- Lifecycle ----

void CrossPromoController::OnDisable() {
  // Playback is stopped with the slot, so a disabled promotion does not keep running its video.
  if (m_VideoPlayer && m_VideoPlayer->isPlaying()) m_VideoPlayer->Stop();
}

void CrossPromoController::OnDestroy() { renderTexture.reset(); }

// Removes pictures only; the saved catalogue stays for the next start. Errors are ignored for each
// file, so one that cannot be deleted does not keep the rest from being removed.
void CrossPromoController::RemoveDownloadedFiles() {
  for (const std::string& file : downloadedFiles) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

void CrossPromoController::OnApplicationQuit() { RemoveDownloadedFiles(); }

// The strings are separate from the C++ names, so renaming a member in code does not change the
// name it is registered under. Working state such as Apps and downloadedFiles is left out.
void CrossPromoController::Reflect(Reflector<CrossPromoController>& r) {
  r.Field("ShowAdOnStart", &CrossPromoController::ShowAdOnStart);
  r.Field("RefreshTime", &CrossPromoController::RefreshTime);
  r.Field("DescriptorUrl", &CrossPromoController::DescriptorUrl);
  r.Field("LogOn", &CrossPromoController::LogOn);
  r.Field("PromoWindow", &CrossPromoController::PromoWindow);
  r.Field("PlayBtn", &CrossPromoController::PlayBtn);
  r.Field("OkBtn", &CrossPromoController::OkBtn);
  r.Field("PromoImage", &CrossPromoController::PromoImage);
  r.Field("inHouse", &CrossPromoController::inHouse);
  r.Field("UseOldFile", &CrossPromoController::UseOldFile);
  r.Field("GAString", &CrossPromoController::GAString);
  r.Field("AppName", &CrossPromoController::AppName);
  r.Field("AppIcon", &CrossPromoController::AppIcon);
  r.Field("AppOpenAppName", &CrossPromoController::AppOpenAppName);
  r.Field("AppOpenAppIcon", &CrossPromoController::AppOpenAppIcon);
  r.Field("IsShowing", &CrossPromoController::IsShowing);
  r.Method("FetchInhouseData", &CrossPromoController::FetchInhouseData);
  r.Method("ShowAd", &CrossPromoController::ShowAd);
  r.Method("HideInhouseAd", &CrossPromoController::HideInhouseAd);
  r.Method("ShowBanner", &CrossPromoController::ShowBanner);
  r.Method("HideNativeBanner", &CrossPromoController::HideNativeBanner);
}

namespace {
// The constructor does the registering, so the names are in place once this file's static objects
// are set up. A new InHouse value needs an entry here to be known by name.
struct InHouseEnum {
  InHouseEnum() {
    RegisterEnum<InHouse>("InHouse", {{"TopBanner", InHouse::TopBanner},
                                      {"SmartBanner", InHouse::SmartBanner},
                                      {"Icon", InHouse::Icon},
                                      {"Big", InHouse::Big},
                                      {"Native", InHouse::Native},
                                      {"InhouseAd", InHouse::InhouseAd},
                                      {"AppOpen", InHouse::AppOpen},
                                      {"LevelAd", InHouse::LevelAd}});
  }
} const kInHouseEnum;
}  // namespace

ORCHARD_REGISTER_TYPE(CrossPromoController, "CrossPromoController")
