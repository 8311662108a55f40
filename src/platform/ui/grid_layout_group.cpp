/*
 * Lays children out in a grid of equal cells. Children picks who takes part, Dimensions turns
 * their number into columns and rows, and GridSize turns those into a size. PreferredSize and
 * Arrange both go through these three steps, so the size reported and the cells filled agree for
 * the same rect. Nothing is cached: each call collects the children again.
 */
#include "platform/ui/grid_layout_group.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/layout_element.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::GridLayoutGroup, "GridLayoutGroup")

namespace {

struct GridEnums {
  GridEnums() {
    RegisterEnum<Axis>("Axis", {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}});
    using C = GridLayoutGroup::Constraint;
    RegisterEnum<C>("GridConstraint", {{"Flexible", C::Flexible},
                                       {"FixedColumnCount", C::FixedColumnCount},
                                       {"FixedRowCount", C::FixedRowCount}});
  }
} const kGridEnums;

// Division rounded up, for b of at least 1: 7 children in 3 columns give (7 + 3 - 1) / 3 = 3 rows.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

void GridLayoutGroup::Reflect(Reflector<GridLayoutGroup>& r) {
  // Not the base's fields: its spacing is one number, a grid's is one per axis.
  r.Field("padding", static_cast<RectOffset GridLayoutGroup::*>(&GridLayoutGroup::padding));
  // The member is inherited, so its pointer has a base class type; the cast turns it into the
  // GridLayoutGroup one.
  r.Field("childAlignment",
          static_cast<TextAnchor GridLayoutGroup::*>(&GridLayoutGroup::childAlignment));
  r.Field("cellSize", &GridLayoutGroup::cellSize);
  // The field is named "spacing" but fills cellSpacing, the gap per axis.
  r.Field("spacing", &GridLayoutGroup::cellSpacing);
  r.Field("startAxis", &GridLayoutGroup::startAxis);
  r.Field("constraint", &GridLayoutGroup::constraint);
  r.Field("constraintCount", &GridLayoutGroup::constraintCount);
}

std::vector<RectTransform*> GridLayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (Transform* child : transform()->children()) {
    GameObject* go = child->gameObject();
    if (!go->activeInHierarchy()) continue;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) continue;
    // A disabled LayoutElement does not take its child out of the grid, even with ignoreLayout
    // set.
    const auto* element = go->GetComponent<LayoutElement>();
    if (element && element->enabled() && element->ignoreLayout) continue;
    out.push_back(rt);
  }
  return out;
}

std::pair<int, int> GridLayoutGroup::Dimensions(const Rect& self, int count) const {
  if (count <= 0) return {0, 0};
  // At least 1, so a zero or negative constraintCount cannot reach the division in CeilDiv.
  const int fixed = std::max(constraintCount, 1);
  if (constraint == Constraint::FixedColumnCount) return {fixed, CeilDiv(count, fixed)};
  if (constraint == Constraint::FixedRowCount) return {CeilDiv(count, fixed), fixed};
  // Flexible: as many cells along the start axis as the padded rect holds, at least one.
  const int along = startAxis == Axis::Horizontal ? 0 : 1;
  const float room = along == 0 ? self.width - static_cast<float>(padding.left + padding.right)
                                : self.height - static_cast<float>(padding.top + padding.bottom);
  const float step = cellSize[along] + cellSpacing[along];
  // n cells need only n - 1 gaps, so one gap is added to the room before dividing: 320 of room
  // with cells of 100 and gaps of 10 gives 330 / 110 = 3, where 320 / 110 would give 2. A step of
  // zero or less puts all children on one line.
  int fit = step > 0.f ? static_cast<int>(std::floor((room + cellSpacing[along]) / step)) : count;
  // Capping at count keeps empty cells out of GridSize, so a short line is aligned by the width it
  // really uses.
  fit = std::clamp(fit, 1, count);
  return along == 0 ? std::pair{fit, CeilDiv(count, fit)} : std::pair{CeilDiv(count, fit), fit};
}

Vec2 GridLayoutGroup::GridSize(int columns, int rows) const {
  const Vec2 n(static_cast<float>(columns), static_cast<float>(rows));
  // The max keeps an empty grid at size zero instead of minus one gap.
  return n * cellSize + glm::max(n - 1.f, Vec2(0.f)) * cellSpacing;
}

Vec2 GridLayoutGroup::PreferredSize(const Rect& self) const {
  const auto [columns, rows] = Dimensions(self, static_cast<int>(Children().size()));
  return GridSize(columns, rows) + Vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void GridLayoutGroup::Arrange(const Rect& self) const {
  const std::vector<RectTransform*> children = Children();
  const auto [columns, rows] = Dimensions(self, static_cast<int>(children.size()));
  // No children to place; this also keeps the divisions by columns and rows below from dividing by
  // zero.
  if (columns == 0) return;
  // Measured from the top-left corner, y growing downwards.
  const Vec2 inner(self.width - static_cast<float>(padding.left + padding.right),
                   self.height - static_cast<float>(padding.top + padding.bottom));
  const Vec2 origin = Vec2(static_cast<float>(padding.left), static_cast<float>(padding.top)) +
                      (inner - GridSize(columns, rows)) * AnchorFractions(childAlignment);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const int at = static_cast<int>(i);
    // With 5 children in 3 columns and 2 rows, index 4 lands in column 1, row 1 when rows fill
    // first, and in column 2, row 0 when columns do.
    const int column = startAxis == Axis::Horizontal ? at % columns : at / rows;
    const int row = startAxis == Axis::Horizontal ? at / columns : at % rows;
    const Vec2 topLeft = origin + Vec2(static_cast<float>(column), static_cast<float>(row)) *
                                      (cellSize + cellSpacing);
    RectTransform& rt = *children[i];
    rt.ResolveOffsets();
    rt.anchorMin = rt.anchorMax = Vec2(0.f, 1.f);
    rt.sizeDelta = cellSize;
    // Both anchors sit at the parent's top-left corner, where y grows upwards, hence the minus.
    // The pivot is what gets positioned: a cell of 100 by 100 at (110, 0) with a centred pivot
    // goes to (160, -50).
    rt.anchoredPosition =
        Vec2(topLeft.x + rt.pivot.x * cellSize.x, -(topLeft.y + (1.f - rt.pivot.y) * cellSize.y));
  }
}

}  // namespace engine::ui
