#pragma once
// FP::UIManager: the clinic HUD's manager (panels, groups, pop-ups).

#include "core/scene_singleton.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas_group.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {

class UIManager : public SceneSingleton<UIManager> {
 public:
  engine::Ref<engine::GameObject> washing;
  engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
  engine::Ref<engine::GameObject> Action_Group;

  static void Reflect(engine::Reflector<UIManager>& r);
};

}  // namespace FP
