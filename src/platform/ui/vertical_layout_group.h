#pragma once
// VerticalLayoutGroup: stacks its children top to bottom (see layout_group.h).

#include "platform/ui/layout_group.h"

namespace engine::ui {

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(Axis::Vertical) {}
  static void Reflect(Reflector<VerticalLayoutGroup>& r);
};

}  // namespace engine::ui
