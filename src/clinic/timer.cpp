/*
 * Counts down from TotalTime once per frame, shows the rest as minutes and seconds, and invokes
 * its end event when the time is used up.
 */
#include "clinic/timer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

using namespace engine;

namespace {

// Keeps the whole minutes well inside an int for any scene-set total.
constexpr double kLongestShown = 1e9;

}  // namespace

void Timer::Update() {
  if (!timerIsRunning) return;
  if (timeRemaining > 0.f) {
    timeRemaining -= Time::deltaTime;
    DisplayTime(timeRemaining);
    return;
  }
  Log::Info("Time has run out!");
  timeRemaining = 0.f;
  // Stopped before the event, so a listener may call StartTimer(true) without being overruled.
  StartTimer(false);
  OnTimerEndEvents.Invoke();
}

void Timer::StartTimer(bool state) {
  // Reloaded on stopping too, so this is no pause: the time left is lost.
  timeRemaining = TotalTime;
  if (ui::Text* text = timeText.Get()) {
    text->gameObject()->SetActive(state);
    if (Transform* parent = text->transform()->parent()) parent->gameObject()->SetActive(state);
  }
  timerIsRunning = state;
}

std::string Timer::Format(float seconds) {
  // The extra second makes a started second count as whole: 59.5 becomes 60.5 and shows 01:00, and
  // 0.4 shows 00:01.
  double shown = static_cast<double>(seconds) + 1.0;
  shown = shown > 0.0 ? std::min(shown, kLongestShown) : 0.0;  // NaN shows as 00:00 too
  const auto minutes = static_cast<int>(std::floor(shown / 60.0));
  const auto secs = static_cast<int>(std::floor(std::fmod(shown, 60.0)));
  return fmt::format("{:02}:{:02}", minutes, secs);
}

void Timer::DisplayTime(float seconds) {
  if (ui::Text* text = timeText.Get()) text->text = Format(seconds);
}

void Timer::Reflect(Reflector<Timer>& r) {
  r.Field("TotalTime", &Timer::TotalTime);
  r.Field("timeRemaining", &Timer::timeRemaining);
  r.Field("timerIsRunning", &Timer::timerIsRunning);
  r.Field("timeText", &Timer::timeText);
  r.Field("OnTimerEndEvents", &Timer::OnTimerEndEvents);
  r.Method("StartTimer", &Timer::StartTimer);
}

ORCHARD_REGISTER_TYPE(Timer, "Timer")
