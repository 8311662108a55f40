#pragma once
// ContentSizeFitter: lets a layout group's content size its own rect during the layout pass.

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

enum class FitMode { Unconstrained, MinSize, PreferredSize };

/// Sizes its rect to the preferred size of the layout group on the same object.
class ContentSizeFitter : public Behaviour {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  static void Reflect(Reflector<ContentSizeFitter>& r);
};

}  // namespace engine::ui
