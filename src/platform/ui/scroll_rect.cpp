#include "platform/ui/scroll_rect.h"

#include <algorithm>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/pointer_event.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::ScrollRect, "ScrollRect")
ORCHARD_REGISTER_TYPE(engine::ui::RectMask2D, "RectMask2D")

void ScrollRect::Reflect(Reflector<ScrollRect>& r) {
  r.Field("content", &ScrollRect::content);
  r.Field("viewport", &ScrollRect::viewport);
  r.Field("horizontal", &ScrollRect::horizontal);
  r.Field("vertical", &ScrollRect::vertical);
  r.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
  r.Field("keepSelectionVisible", &ScrollRect::keepSelectionVisible);
  r.Field("selectionMargin", &ScrollRect::selectionMargin);
  r.Field("onValueChanged", &ScrollRect::onValueChanged);
}

void RectMask2D::Reflect(Reflector<RectMask2D>&) {}

Rect ScrollRect::ViewRect() const {
  return viewport ? viewport->canvasRect() : CanvasRectOf(*gameObject());
}

Vec2 ScrollRect::normalizedPosition() const {
  if (!content) return Vec2(0.f);
  const Rect view = ViewRect();
  const Rect c = content->canvasRect();
  Vec2 n(0.f);
  for (int i = 0; i < 2; ++i) {
    const float room = c.size()[i] - view.size()[i];
    n[i] = room > 0.f ? std::clamp((view.min()[i] - c.min()[i]) / room, 0.f, 1.f) : 0.f;
  }
  return n;
}

void ScrollRect::SetNormalizedPosition(Vec2 n) {
  if (!content) return;
  const Rect view = ViewRect();
  const Rect c = content->canvasRect();
  Vec2 move(0.f);
  for (int i = 0; i < 2; ++i) {
    const float room = c.size()[i] - view.size()[i];
    if (room <= 0.f) continue;
    const float targetMin = view.min()[i] - std::clamp(n[i], 0.f, 1.f) * room;
    move[i] = targetMin - c.min()[i];
  }
  if (!horizontal) move.x = 0.f;
  if (!vertical) move.y = 0.f;
  if (move == Vec2(0.f)) return;
  content->anchoredPosition += move;
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({normalizedPosition().x, y});
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
  SetNormalizedPosition({x, normalizedPosition().y});
}

void ScrollRect::Clamp() {
  const Rect view = ViewRect();
  const Rect c = content->canvasRect();
  Vec2 move(0.f);
  for (int i = 0; i < 2; ++i) {
    if (c.size()[i] <= view.size()[i]) {
      // Too small to scroll: keep it at the top (y) or the left (x).
      move[i] = i == 1 ? view.max()[i] - c.max()[i] : view.min()[i] - c.min()[i];
    } else if (c.min()[i] > view.min()[i]) {
      move[i] = view.min()[i] - c.min()[i];
    } else if (c.max()[i] < view.max()[i]) {
      move[i] = view.max()[i] - c.max()[i];
    }
  }
  content->anchoredPosition += move;
}

void ScrollRect::ScrollBy(Vec2 delta) {
  if (!content) return;
  if (!horizontal) delta.x = 0.f;
  if (!vertical) delta.y = 0.f;
  const Vec2 before = content->anchoredPosition;
  content->anchoredPosition += delta;
  Clamp();
  if (content->anchoredPosition != before) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::ScrollTo(const RectTransform& target) {
  if (!content) return;
  const Rect view = ViewRect();
  const Rect r = target.canvasRect();
  const Rect c = content->canvasRect();
  Vec2 move(0.f);
  for (int i = 0; i < 2; ++i) {
    // A margin the view cannot hold shrinks to what it can; an entry with no room for another
    // between it and the content's edge (the first or last) takes that edge along.
    const float margin =
        std::clamp((view.size()[i] - r.size()[i]) * 0.5f, 0.f, std::max(selectionMargin, 0.f));
    float lo = r.min()[i] - margin, hi = r.max()[i] + margin;
    if (r.min()[i] - c.min()[i] < r.size()[i]) lo = std::min(lo, c.min()[i]);
    if (c.max()[i] - r.max()[i] < r.size()[i]) hi = std::max(hi, c.max()[i]);
    if (lo < view.min()[i]) {
      move[i] = view.min()[i] - lo;
    } else if (hi > view.max()[i]) {
      move[i] = view.max()[i] - hi;
    }
  }
  if (move != Vec2(0.f)) ScrollBy(move);
}

void ScrollRect::LateUpdate() {
  if (!keepSelectionVisible || !content) return;
  EventSystem* events = EventSystem::Find();
  Selectable* selected = events ? events->selected() : nullptr;
  GameObject* now = selected ? selected->gameObject() : nullptr;
  if (now == followed_.Get()) return;
  followed_ = now;
  // Only a selection the keyboard made: one the pointer made by hovering is in view already,
  // and moving the list under the pointer would fight a drag.
  if (now == nullptr || !Input::anyKeyDown()) return;
  if (!now->transform()->IsChildOf(*content->transform())) return;
  if (const auto* rt = now->GetComponent<RectTransform>()) ScrollTo(*rt);
}

void ScrollRect::OnDrag(PointerEventData& data) {
  const auto now = ScreenToCanvasPoint(*gameObject(), data.position);
  const auto before = ScreenToCanvasPoint(*gameObject(), data.position - data.delta);
  if (now && before) ScrollBy(*now - *before);
}

void ScrollRect::OnScroll(PointerEventData& data) {
  // Wheel up shows what is above: the content moves down. A list that only scrolls sideways
  // takes the plain wheel too: down shows what is to the right.
  Vec2 delta(data.scrollDelta.x, -data.scrollDelta.y);
  if (horizontal && !vertical && delta.x == 0.f) delta.x = data.scrollDelta.y;
  ScrollBy(delta * scrollSensitivity);
}

}  // namespace engine::ui
