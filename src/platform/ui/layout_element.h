#pragma once
// LayoutElement: what a layout group reads from one of its children.

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

/// Per-child layout settings: leave the child out, or give its preferred size (<= 0: none).
class LayoutElement : public Behaviour {
 public:
  bool ignoreLayout = false;
  float preferredWidth = -1.f;
  float preferredHeight = -1.f;
  static void Reflect(Reflector<LayoutElement>& r);
};

}  // namespace engine::ui
