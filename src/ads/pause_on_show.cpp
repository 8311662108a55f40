/*
 * Ties the global audio pause and time scale to this component being enabled, with
 * currentTimeScale carrying the earlier scale from one call to the other.
 */
#include "ads/pause_on_show.h"

#include "platform/audio/audio_listener.h"
#include "platform/runtime/time.h"

using namespace engine;

void PauseOnShow::OnEnable() { PauseApp(true); }

void PauseOnShow::OnDisable() { PauseApp(false); }

void PauseOnShow::PauseApp(bool state) {
  AudioListener::pause = state;
  if (state) {
    // Read before the overwrite, so a scale of 0.5 comes back as 0.5.
    currentTimeScale = Time::timeScale;
    Time::timeScale = kPausedTimeScale;
  } else {
    Time::timeScale = currentTimeScale;
  }
}

void PauseOnShow::Reflect(Reflector<PauseOnShow>& r) {
  r.Method("PauseApp", &PauseOnShow::PauseApp);
}

ORCHARD_REGISTER_TYPE(PauseOnShow, "PauseOnShow")
