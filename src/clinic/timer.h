#pragma once

#include <string>

#include "platform/event/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

/// A minutes:seconds countdown in game time that hides itself and runs its event at the end.
class Timer : public engine::Behaviour {
 public:
  float TotalTime = 10.f;
  float timeRemaining = 0.f;
  bool timerIsRunning = false;
  /// The countdown text; it and its parent are shown and hidden with the timer.
  engine::Ref<engine::ui::Text> timeText;
  engine::Event<> OnTimerEndEvents;

  void Update() override;

  /// Reloads TotalTime, shows (true) or hides the text, and runs or stops the countdown.
  void StartTimer(bool state);

  /// "MM:SS" for `seconds` remaining, counted up to the next whole second (9.3 s shows 00:10).
  static std::string Format(float seconds);

  static void Reflect(engine::Reflector<Timer>& r);

 private:
  void DisplayTime(float seconds);
};
