/*
 * Puts the shared frame timing back to its start values and reads a steady clock that system time
 * changes cannot move.
 */
#include "platform/runtime/time.h"

#include <chrono>

namespace engine {

void Time::ResetAll() {
  deltaTime = unscaledDeltaTime = 0.f;
  time = unscaledTime = realtimeSinceStartup = fixedTime = 0.0;
  timeScale = 1.f;
  frameCount = 0;
  inFixedTimeStep = false;
}

double RealClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
