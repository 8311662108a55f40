#pragma once
// AppstoreHandler: the persistent helper both mediation adapters touch after a full-screen ad or
// a banner click. On other platforms it repairs the banner and the orientation after the store's
// overlay; on this one the repair has nothing to do and the orientation is landscape-left.

#include <string>
#include <vector>

#include "core/singleton.h"
#include "platform/runtime/routine.h"

class AppstoreHandler : public Singleton<AppstoreHandler> {
 public:
  // Kept for the scene data of other platforms; nothing reads them here.
  std::vector<std::string> splitarray;
  std::string version;
  float CurrentTime = 1.f;

  /// Nothing to repair on this platform.
  void ResetBannerAndOrientation() {}
  void ResetTheScreen();
  /// A frame later: landscape-left, and the LevelPlay banner repaired when it is loaded.
  void ResetTheBanner();

  static void Reflect(engine::Reflector<AppstoreHandler>& r);

 private:
  engine::Routine ResetBannerNextFrame();
};
