/*
 * Counts game time down to an interstitial request, then sits out a cool-down and rearms. Update
 * counts on the registered instance only; at zero it asks AdsManager for the ad, sets IsInCoolDown
 * and starts CoolDown, which later clears the flag and refills tempTime. IsAdPlaying is set from
 * outside and both gates Update and holds CoolDown. New lengths arrive through the
 * AdHooks::TimerFromJson hook that Awake installs.
 */
#include "ads/vireo_timer.h"

#include "ads/ad_hooks.h"
#include "ads/ad_preferences.h"
#include "ads/ads_manager.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

using namespace engine;

namespace VireoAds {

VireoTimer* VireoTimer::Instance() { return instance_.Get(); }

void VireoTimer::Awake() {
  tempTime = TimeToEnd;
  // A later timer leaves here with hooked_ still false, so its OnDestroy does not clear the first
  // timer's hook, which captures that timer's pointer.
  if (instance_) return;
  instance_ = this;
  hooked_ = true;
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
  AdHooks::TimerFromJson = [this](float time, float coolDown) { getTimeFromJson(time, coolDown); };
}

void VireoTimer::OnDestroy() {
  if (hooked_) AdHooks::TimerFromJson = nullptr;
}

void VireoTimer::Update() {
  // A second timer (another copy of the first scene) would ask for a second ad.
  if (instance_.Get() != this) return;
  if (Stop || ad_preferences::EverySecondInterstitial()) return;
  if (!DebugMode && ad_preferences::InFirstScene()) return;
  if (IsInCoolDown || IsAdPlaying || !hasFocus_) return;
  // The gates above return before this line, so a held timer keeps its remaining time and goes on
  // from there.
  tempTime -= Time::deltaTime;
  if (tempTime > 0.f) return;
  // Asked before the cool-down starts, so this request is not skipped by it.
  AdsManager::Interstitial_Ad_WithAdLoading(kTimerAdLoadingSeconds, false);
  AdsManager::Analytics(kTimerAdEvent);
  IsInCoolDown = true;
  CheckForCoolDown();
}

void VireoTimer::OnApplicationFocus(bool focus) { hasFocus_ = focus; }

void VireoTimer::ResetTimer() { tempTime = TimeToEnd; }
void VireoTimer::StopTimer() { Stop = true; }
void VireoTimer::ResumeTimer() { Stop = false; }
void VireoTimer::Debug() { DebugMode = !DebugMode; }

void VireoTimer::getTimeFromJson(float timee, float coolDownTime) {
  CoolDownTime = coolDownTime;
  // A negative length would fire an ad every frame: it stops the timer like 0 does.
  if (!(timee > 0.f)) {
    Stop = true;
    return;
  }
  TimeToEnd = timee;
  tempTime = timee;
}

void VireoTimer::CheckForCoolDown() {
  if (coolDown_.IsRunning()) return;
  coolDown_ = StartRoutine(CoolDown());
}

Routine VireoTimer::CoolDown() {
  // The 3.1 s hold outlasts the 3 s loading time passed with the request, so IsAdPlaying is not
  // consulted before that time is over.
  co_await Wait(kCoolDownHoldSeconds);
  co_await Until([this] { return !IsAdPlaying; });
  co_await Wait(CoolDownTime);
  coolDown_ = {};
  IsInCoolDown = false;
  // With the default lengths, 3.1 + 0.1 + 30 puts at least 33.2 s between two timer requests.
  tempTime = TimeToEnd;
}

void VireoTimer::Reflect(Reflector<VireoTimer>& r) {
  r.Field("DebugMode", &VireoTimer::DebugMode);
  r.Field("TimeToEnd", &VireoTimer::TimeToEnd);
  r.Field("CoolDownTime", &VireoTimer::CoolDownTime);
  r.Method("ResetTimer", &VireoTimer::ResetTimer);
  r.Method("StopTimer", &VireoTimer::StopTimer);
  r.Method("ResumeTimer", &VireoTimer::ResumeTimer);
  r.Method("Debug", &VireoTimer::Debug);
}

}  // namespace VireoAds

ORCHARD_REGISTER_TYPE(VireoAds::VireoTimer, "VireoAds::VireoTimer")
