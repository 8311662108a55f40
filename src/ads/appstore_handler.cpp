/*
 * Sets the screen to landscape-left and can have the LevelPlay banner repaired afterwards.
 * ResetTheBanner only starts a routine, so it returns before anything has changed, while
 * ResetTheScreen acts at once.
 */
#include "ads/appstore_handler.h"

#include "ads/levelplay_ads_manager.h"
#include "platform/view/screen.h"

using namespace engine;

void AppstoreHandler::ResetTheScreen() { Screen::SetOrientation(ScreenOrientation::LandscapeLeft); }

void AppstoreHandler::ResetTheBanner() { StartRoutine(ResetBannerNextFrame()); }

Routine AppstoreHandler::ResetBannerNextFrame() {
  co_await NextFrame();
  ResetTheScreen();
  LevelPlayAdsManager* levelPlay = LevelPlayAdsManager::Instance();
  // The orientation is set first, so a repair starts after that request; without a loaded
  // LevelPlay banner only the orientation changes.
  if (levelPlay != nullptr && levelPlay->isLevelPlayBannerLoaded) {
    levelPlay->RepairNowLevelPlayBanner();
  }
}

void AppstoreHandler::Reflect(Reflector<AppstoreHandler>& r) {
  r.Field("splitarray", &AppstoreHandler::splitarray);
  r.Field("version", &AppstoreHandler::version);
  r.Field("CurrentTime", &AppstoreHandler::CurrentTime);
  r.Method("ResetBannerAndOrientation", &AppstoreHandler::ResetBannerAndOrientation);
  r.Method("ResetTheScreen", &AppstoreHandler::ResetTheScreen);
  r.Method("ResetTheBanner", &AppstoreHandler::ResetTheBanner);
}

ORCHARD_REGISTER_TYPE(AppstoreHandler, "AppstoreHandler")
