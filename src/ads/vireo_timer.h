#pragma once
// VireoTimer: the in-game ad timer. It counts seconds of play down from TimeToEnd and, when
// they run out, asks for an interstitial behind the loading overlay; then a cool-down holds
// every other interstitial request back until the ad has gone and CoolDownTime more seconds of
// play have passed. It counts nothing in the first scene (unless DebugMode), while an ad plays,
// while the app is out of focus, and not at all when every second interstitial is served.

#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace VireoAds {

class VireoTimer : public engine::Behaviour {
 public:
  static constexpr float kTimerAdLoadingSeconds = 3.f;
  static constexpr float kCoolDownHoldSeconds = 3.1f;
  static constexpr const char* kTimerAdEvent = "Timer_Ad";

  /// The first timer created; later ones are never used.
  static VireoTimer* Instance();

  /// Scene-set: counts in the first scene too.
  bool DebugMode = false;
  float TimeToEnd = 30.f;
  float CoolDownTime = 0.1f;
  float tempTime = 30.f;
  bool Stop = false;
  /// Set by every ad show; the adapters' reload sequences clear it.
  bool IsAdPlaying = false;
  bool IsInCoolDown = false;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationFocus(bool focus) override;

  void ResetTimer();
  void StopTimer();
  void ResumeTimer();
  void Debug();
  /// The remote document's timer length and cool-down: a length of 0 stops the timer.
  void getTimeFromJson(float timee, float coolDownTime);
  /// Starts the cool-down unless one is running.
  void CheckForCoolDown();
  bool CoolDownRunning() const { return coolDown_.IsRunning(); }

  static void Reflect(engine::Reflector<VireoTimer>& r);

 private:
  engine::Routine CoolDown();

  bool hasFocus_ = true;
  engine::RoutineHandle coolDown_;
  /// This one set the ad settings' hooks.
  bool hooked_ = false;
  static inline engine::Ref<VireoTimer> instance_;
};

}  // namespace VireoAds
