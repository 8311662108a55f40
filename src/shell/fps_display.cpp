#include "shell/fps_display.h"

#include <string>

#include "platform/runtime/time.h"
#include "platform/ui/text.h"

using namespace engine;

void FPSDisplay::Update() {
  // The frame being updated counts: the engine numbers frames from 0 until each one ends.
  const double frames = static_cast<double>(Time::frameCount + 1);
  const double seconds = Time::realtimeSinceStartup;
  if (seconds <= 0.0) return;
  // The clock is summed from frame times and carries rounding: a whisker keeps 600 frames in 10 s
  // at 60 rather than 59.
  avgFrameRate = static_cast<int>(frames / seconds + 1e-9);
  if (ui::Text* t = display_Text.Get()) t->text = std::to_string(avgFrameRate) + " FPS";
}

void FPSDisplay::Reflect(Reflector<FPSDisplay>& r) {
  r.Field("display_Text", &FPSDisplay::display_Text);
}

ORCHARD_REGISTER_TYPE(FPSDisplay, "FPSDisplay")
