#pragma once
// ProgressHandler: passes the growth of the watched slider since the last look on to the wash
// progress.

#include "core/scene_singleton.h"
#include "platform/ui/slider.h"

namespace engine {
template <class T>
class Reflector;
}

class ProgressHandler : public SceneSingleton<ProgressHandler> {
 public:
  int addAmount = 0;
  engine::Ref<engine::ui::Slider> slider;
  /// The slider's value at the last look (the baseline).
  int temp = 0;

  static ProgressHandler* Find();
  void ChangeValue();

  static void Reflect(engine::Reflector<ProgressHandler>& r);
};
