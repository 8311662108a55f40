#pragma once
// PropsData: the HUD of the part being washed (its name and its slider) and the effects that
// play when a part is finished.

#include <vector>

#include "core/scene_singleton.h"
#include "platform/event/event.h"
#include "platform/render/particle_system.h"
#include "platform/runtime/routine.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

class PropsData : public SceneSingleton<PropsData> {
 public:
  static constexpr float kOffParticlesSeconds = 1.5f;

  engine::Ref<engine::ui::Text> PropText;
  engine::Ref<engine::ui::Slider> PropSlider;
  std::vector<engine::Ref<engine::ParticleSystem>> CompleteParticles;
  int ParticleIndex = 0;
  engine::Event<> Complete_event;

  /// The registered instance or the first in the scene; never creates one.
  static PropsData* Find();

  void OnParticles();
  engine::Routine OffParticles();

  static void Reflect(engine::Reflector<PropsData>& r);
};
