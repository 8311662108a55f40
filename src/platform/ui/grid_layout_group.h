#pragma once
// GridLayoutGroup: places its active children in equal cells, in sibling order, from the top-left
// corner. startAxis Horizontal fills a row before starting the next one, Vertical a column. The
// number of columns (or rows) is fixed by the constraint, or with Flexible as many as fit the
// padded width (height for Vertical); the other count follows from the number of children. A grid
// smaller than the padded rect sits in it by childAlignment. Children take cellSize.

#include "platform/ui/layout_group.h"

namespace engine::ui {

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vec2 cellSize{100.f, 100.f};
  /// Gaps between columns (x) and rows (y).
  Vec2 cellSpacing{0.f, 0.f};
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  GridLayoutGroup() : LayoutGroup(Axis::Horizontal) {}

  void Arrange(const Rect& self) const override;
  Vec2 PreferredSize(const Rect& self) const override;
  /// Columns and rows for `count` children inside `self`.
  std::pair<int, int> Dimensions(const Rect& self, int count) const;

  static void Reflect(Reflector<GridLayoutGroup>& r);

 private:
  std::vector<RectTransform*> Children() const;
  Vec2 GridSize(int columns, int rows) const;
};

}  // namespace engine::ui
