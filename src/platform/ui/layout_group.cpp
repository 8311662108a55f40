/*
 * Measures and places the children of a layout group. Items gathers the children that take part
 * with their starting sizes, and both PreferredSize and Arrange build on that list, so measuring
 * and placing agree on who counts. One code path serves both directions: `along` and `across`
 * index x or y of a vector according to the group's axis. Arrange writes only the children's
 * RectTransform values; the layout pass turns those into Transforms afterwards.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/layout_element.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::RectOffset, "RectOffset")
ORCHARD_REGISTER_TYPE(engine::ui::LayoutGroup, "LayoutGroup")

namespace {

// A disabled LayoutElement counts as none, so its ignoreLayout and preferred sizes have no effect.
const LayoutElement* ElementOf(const GameObject& go) {
  const auto* e = go.GetComponent<LayoutElement>();
  return e && e->enabled() ? e : nullptr;
}

}  // namespace

void RectOffset::Reflect(Reflector<RectOffset>& r) {
  r.Field("left", &RectOffset::left);
  r.Field("right", &RectOffset::right);
  r.Field("top", &RectOffset::top);
  r.Field("bottom", &RectOffset::bottom);
}

void LayoutGroup::Reflect(Reflector<LayoutGroup>& r) {
  r.Field("padding", &LayoutGroup::padding);
  r.Field("spacing", &LayoutGroup::spacing);
  r.Field("childAlignment", &LayoutGroup::childAlignment);
  r.Field("childControlWidth", &LayoutGroup::childControlWidth);
  r.Field("childControlHeight", &LayoutGroup::childControlHeight);
  r.Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth);
  r.Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
}

std::vector<LayoutGroup::Item> LayoutGroup::Items(const Rect& self) const {
  std::vector<Item> items;
  for (Transform* child : transform()->children()) {
    GameObject* go = child->gameObject();
    if (!go->activeInHierarchy()) continue;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) continue;
    const LayoutElement* element = ElementOf(*go);
    if (element && element->ignoreLayout) continue;
    // A controlled size starts from the preferred size alone, never from the size the last
    // pass gave, so running the layout again changes nothing.
    Vec2 size = rt->ComputeRect(self).size();
    // An unset preferred size of -1 becomes 0 here; a negative length would pull later siblings
    // back over earlier ones.
    if (childControlWidth) size.x = element ? std::max(element->preferredWidth, 0.f) : 0.f;
    if (childControlHeight) size.y = element ? std::max(element->preferredHeight, 0.f) : 0.f;
    items.push_back({rt, size});
  }
  return items;
}

// Sums sizes along the axis and takes the largest across it. In a vertical group, heights 30 and
// 50 with spacing 10 and padding 5 above and below need 100.
Vec2 LayoutGroup::PreferredSize(const Rect& self) const {
  const int along = axis_ == Axis::Vertical ? 1 : 0;
  const int across = 1 - along;
  const std::vector<Item> items = Items(self);
  Vec2 size(0.f);
  for (const Item& it : items) {
    size[along] += it.size[along];
    size[across] = std::max(size[across], it.size[across]);
  }
  // The empty check matters because size() is unsigned and 0 - 1 would wrap to a huge gap count.
  if (!items.empty()) size[along] += spacing * static_cast<float>(items.size() - 1);
  return size + Vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void LayoutGroup::Arrange(const Rect& self) const {
  std::vector<Item> items = Items(self);
  if (items.empty()) return;
  const int along = axis_ == Axis::Vertical ? 1 : 0;
  const int across = 1 - along;
  const bool control[2] = {childControlWidth, childControlHeight};
  const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
  // Inner area measured from the top-left corner, y growing downwards.
  const Vec2 inner(self.width - static_cast<float>(padding.left + padding.right),
                   self.height - static_cast<float>(padding.top + padding.bottom));
  const Vec2 origin(static_cast<float>(padding.left), static_cast<float>(padding.top));
  const Vec2 align = AnchorFractions(childAlignment);

  float total = spacing * static_cast<float>(items.size() - 1);
  for (const Item& it : items) total += it.size[along];
  // With 300 inside and three children of 60 spaced by 15, total is 210, so each child gains 30.
  // Children that already overflow are not shrunk.
  if (control[along] && expand[along] && total < inner[along]) {
    const float extra = (inner[along] - total) / static_cast<float>(items.size());
    for (Item& it : items) it.size[along] += extra;
    total = inner[along];
  }
  for (Item& it : items) {
    if (control[across]) it.size[across] = inner[across];
  }

  // Leftover room is split by the alignment fraction: 100 spare at 0.5 starts the run 50 in. An
  // overflowing run makes this negative and hangs out at both ends.
  float cursor = origin[along] + (inner[along] - total) * align[along];
  for (const Item& it : items) {
    Vec2 topLeft;
    topLeft[along] = cursor;
    topLeft[across] = origin[across] + (inner[across] - it.size[across]) * align[across];
    cursor += it.size[along] + spacing;
    RectTransform& rt = *it.rt;
    rt.ResolveOffsets();
    // Both anchors on one point leave no anchor span, so sizeDelta is the child's whole size.
    rt.anchorMin = rt.anchorMax = Vec2(0.f, 1.f);
    rt.sizeDelta = it.size;
    // Converts the downward top-left corner to the upward pivot position: top 10, height 40 and
    // pivot.y 0.5 give y = -30.
    rt.anchoredPosition =
        Vec2(topLeft.x + rt.pivot.x * it.size.x, -(topLeft.y + (1.f - rt.pivot.y) * it.size.y));
  }
}

}  // namespace engine::ui
