#pragma once
// HorizontalLayoutGroup: lines its children up left to right (see layout_group.h).

#include "platform/ui/layout_group.h"

namespace engine::ui {

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(Axis::Horizontal) {}
  static void Reflect(Reflector<HorizontalLayoutGroup>& r);
};

}  // namespace engine::ui
