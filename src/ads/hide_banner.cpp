/*
 * Takes banners away when its screen opens and asks for them back when it closes. OnEnable removes
 * them once and starts a repeating routine held in repeat_, which OnDisable stops. Both run inside
 * Guarded, which turns an exception into a warning.
 */
#include "ads/hide_banner.h"

#include <exception>

#include "ads/adds_calling.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"

using namespace engine;

namespace {

// A screen must open and close whatever the banner does.
template <class F>
void Guarded(const char* step, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Warning("HideBanner {}: {}", step, e.what());
  } catch (...) {
    Log::Warning("HideBanner {}: unknown failure", step);
  }
}

}  // namespace

void HideBanner::OnEnable() {
  Guarded("enable", [this] {
    AddsCalling* calling = AddsCalling::Instance();
    if (!calling) return;
    calling->HideBanner();
    // An earlier repeat must end before its handle is overwritten, or it could no longer be
    // stopped.
    StopRepeat();
    repeat_ = StartRoutine(calling->RunFunctionForDuration(
        [] {
          // Looked up afresh at each repeat, since AddsCalling may disappear during the five
          // seconds.
          if (AddsCalling* live = AddsCalling::Instance()) live->HideBanner();
        },
        kRepeatSeconds, kRepeatDelay));
  });
}

void HideBanner::OnDisable() {
  Guarded("disable", [this] {
    if (AddsCalling* calling = AddsCalling::Instance()) calling->ShowBanner();
    StopRepeat();
  });
}

void HideBanner::StopRepeat() {
  if (repeat_.IsRunning()) StopRoutine(repeat_);
  repeat_ = {};
}

void HideBanner::Reflect(Reflector<HideBanner>&) {}

ORCHARD_REGISTER_TYPE(HideBanner, "HideBanner")
