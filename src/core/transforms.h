/*
 * Gives other code one place, reached through Instance(), for HUD references and two lists of
 * points. An instance created on demand has unset references and empty lists, so check them before
 * use.
 */
#pragma once

#include <vector>

#include "core/scene_singleton.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

/// Shared references of the clinic HUD, and the points thrown-away objects fly to.
class Transforms : public SceneSingleton<Transforms> {
 public:
  // UIManager::Activate_Gun_UI shows this slider's object together with the washing panel.
  engine::Ref<engine::ui::Slider> wash_slider;
  engine::Ref<engine::ui::Text> PErcentage_text;
  engine::Ref<engine::ui::Text> proptext;
  std::vector<engine::Ref<engine::Transform>> Left_Side_Transfoms;
  std::vector<engine::Ref<engine::Transform>> Right_Side_Transfoms;

  static void Reflect(engine::Reflector<Transforms>& r);
};
