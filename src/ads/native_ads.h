#pragma once
// Native placements. A screen with a native-ad area carries NativeAdsController: while the screen
// is open the in-house native ad may show there (and, with no network banner configured, the
// in-house smart banner shows with it); when it closes both go. An in-house ad that arrives
// after the screen closed (its picture still downloading, its delayed show still pending) would
// sit over whatever screen came next, so NativeAdsManager watches for a few seconds after each
// close and removes such a late ad.

#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

class NativeAdsController : public engine::Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::Reflector<NativeAdsController>& r);
};

class NativeAdsManager : public engine::Behaviour {
 public:
  /// How long after a placement closed a late ad is still removed, in seconds of real time.
  static constexpr float kWatchSeconds = 5.f;

  /// The first manager created; a later one (another copy of the first scene) is never used.
  static NativeAdsManager* Instance();

  /// Watch for a late in-house smart banner.
  bool CheckBanner = false;
  /// Watch for a late in-house native ad.
  bool CheckNative = false;

  void Awake() override;
  void Update() override;

  /// Cancels a running watch period and starts a new one.
  void Reset();

  static void Reflect(engine::Reflector<NativeAdsManager>& r);

 private:
  engine::Routine WatchPeriod();

  engine::RoutineHandle reset_;
  static inline engine::Ref<NativeAdsManager> instance_;
};
