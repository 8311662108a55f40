#pragma once
// ToggleGroup: the toggles that name it act as one choice (see Toggle).

#include <vector>

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class Toggle;

class ToggleGroup : public Behaviour {
 public:
  bool allowSwitchOff = false;

  /// Every toggle naming this group, in hierarchy order of the loaded scenes.
  std::vector<Toggle*> Toggles() const;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();

  static void Reflect(Reflector<ToggleGroup>& r);
};

}  // namespace engine::ui
