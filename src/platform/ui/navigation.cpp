#include "platform/ui/key_shortcut.h"

// Keyboard navigation of the event system: focus, reading order, arrows, submit and shortcuts.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::KeyShortcut, "KeyShortcut")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<KeyCode>("KeyCode", {{"None", KeyCode::None},
                                      {"Backspace", KeyCode::Backspace},
                                      {"Tab", KeyCode::Tab},
                                      {"Return", KeyCode::Return},
                                      {"Escape", KeyCode::Escape},
                                      {"Space", KeyCode::Space},
                                      {"Delete", KeyCode::Delete},
                                      {"Alpha0", KeyCode::Alpha0},
                                      {"Alpha1", KeyCode::Alpha1},
                                      {"Alpha2", KeyCode::Alpha2},
                                      {"Alpha3", KeyCode::Alpha3},
                                      {"Alpha4", KeyCode::Alpha4},
                                      {"Alpha5", KeyCode::Alpha5},
                                      {"Alpha6", KeyCode::Alpha6},
                                      {"Alpha7", KeyCode::Alpha7},
                                      {"Alpha8", KeyCode::Alpha8},
                                      {"Alpha9", KeyCode::Alpha9},
                                      {"A", KeyCode::A},
                                      {"B", KeyCode::B},
                                      {"C", KeyCode::C},
                                      {"D", KeyCode::D},
                                      {"E", KeyCode::E},
                                      {"F", KeyCode::F},
                                      {"G", KeyCode::G},
                                      {"H", KeyCode::H},
                                      {"I", KeyCode::I},
                                      {"J", KeyCode::J},
                                      {"K", KeyCode::K},
                                      {"L", KeyCode::L},
                                      {"M", KeyCode::M},
                                      {"N", KeyCode::N},
                                      {"O", KeyCode::O},
                                      {"P", KeyCode::P},
                                      {"Q", KeyCode::Q},
                                      {"R", KeyCode::R},
                                      {"S", KeyCode::S},
                                      {"T", KeyCode::T},
                                      {"U", KeyCode::U},
                                      {"V", KeyCode::V},
                                      {"W", KeyCode::W},
                                      {"X", KeyCode::X},
                                      {"Y", KeyCode::Y},
                                      {"Z", KeyCode::Z},
                                      {"UpArrow", KeyCode::UpArrow},
                                      {"DownArrow", KeyCode::DownArrow},
                                      {"RightArrow", KeyCode::RightArrow},
                                      {"LeftArrow", KeyCode::LeftArrow},
                                      {"LeftShift", KeyCode::LeftShift},
                                      {"RightShift", KeyCode::RightShift},
                                      {"LeftControl", KeyCode::LeftControl},
                                      {"RightControl", KeyCode::RightControl},
                                      {"LeftAlt", KeyCode::LeftAlt},
                                      {"RightAlt", KeyCode::RightAlt},
                                      {"F1", KeyCode::F1},
                                      {"F2", KeyCode::F2},
                                      {"F3", KeyCode::F3},
                                      {"F4", KeyCode::F4},
                                      {"F5", KeyCode::F5},
                                      {"F6", KeyCode::F6},
                                      {"F7", KeyCode::F7},
                                      {"F8", KeyCode::F8},
                                      {"F9", KeyCode::F9},
                                      {"F10", KeyCode::F10},
                                      {"F11", KeyCode::F11},
                                      {"F12", KeyCode::F12}});
  }
} const kEnums;

// Controls whose centres lie within this many pixels of height share a row of the reading order.
constexpr float kRowTolerance = 12.f;

bool ShiftHeld() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }

bool ReadsBefore(Vec2 a, Vec2 b) {
  if (std::abs(a.y - b.y) > kRowTolerance) return a.y > b.y;  // screen y grows upwards
  return a.x < b.x;
}

Vec2 DirectionOf(MoveDirection d) {
  switch (d) {
    case MoveDirection::Left:
      return {-1.f, 0.f};
    case MoveDirection::Right:
      return {1.f, 0.f};
    case MoveDirection::Up:
      return {0.f, 1.f};
    case MoveDirection::Down:
      break;
  }
  return {0.f, -1.f};
}

/// The element's rect in screen pixels (its centre alone for a world canvas seen at a slant).
Rect ScreenRectOf(const Component& control) {
  const Rect r = CanvasRectOf(*control.gameObject());
  Canvas* root = nullptr;
  for (const Transform* t = control.transform(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  }
  const auto lo = root ? root->CanvasToScreen(r.min()) : std::nullopt;
  const auto hi = root ? root->CanvasToScreen(r.max()) : std::nullopt;
  if (!lo || !hi) return {};
  return {std::min(lo->x, hi->x), std::min(lo->y, hi->y), std::abs(hi->x - lo->x),
          std::abs(hi->y - lo->y)};
}

/// How far apart two rects lie across a move: 0 when they overlap on that axis.
float Across(const Rect& a, const Rect& b, Vec2 way) {
  const int axis = way.x != 0.f ? 1 : 0;  // a sideways move measures the vertical gap
  const float gap = std::max(a.min()[axis], b.min()[axis]) - std::min(a.max()[axis], b.max()[axis]);
  return std::max(gap, 0.f);
}

}  // namespace

void KeyShortcut::Reflect(Reflector<KeyShortcut>& r) { r.Field("key", &KeyShortcut::key); }

Selectable* EventSystem::selected() const { return selected_.Get(); }

void EventSystem::SetSelected(Selectable* control) {
  // Controls sharing an object (a card that is a button and a toggle) are one stop, held by the
  // first of them.
  if (control) control = control->gameObject()->GetComponent<Selectable>();
  Selectable* old = selected_.Get();
  if (old == control) return;
  if (old) {
    if (GameObject* mark = old->selectionMark.Get()) mark->SetActive(false);
  }
  selected_ = control;
  if (control) {
    if (GameObject* mark = control->selectionMark.Get()) mark->SetActive(true);
  }
}

bool EventSystem::IsReachable(const Selectable& control) {
  if (!control.IsInteractable() || !control.gameObject()->activeInHierarchy()) return false;
  const auto at = ScreenCenter(control);
  if (!at) return false;
  const auto hit = Raycast(*at);
  if (hit && hit->gameObject && PressTargetFor(*hit->gameObject.Get()) == control.gameObject())
    return true;
  // Scrolled out of its list's view: reachable when nothing covers the list where it would
  // come into view (selecting it scrolls it there).
  for (Transform* t = control.transform()->parent(); t != nullptr; t = t->parent()) {
    const auto* list = t->gameObject()->GetComponent<ScrollRect>();
    if (list == nullptr || !list->content ||
        !control.transform()->IsChildOf(*list->content->transform()))
      continue;
    const Rect view = list->viewport ? ScreenRectOf(*list->viewport) : ScreenRectOf(*list);
    if (view.width < 2.f || view.height < 2.f || view.Contains(*at)) return false;
    const Vec2 edge = glm::clamp(*at, view.min() + 1.f, view.max() - 1.f);
    const auto there = Raycast(edge);
    return there && there->gameObject && there->gameObject->transform()->IsChildOf(*t);
  }
  return false;
}

std::vector<Selectable*> EventSystem::NavigableControls() {
  struct Entry {
    Selectable* control;
    Vec2 centre;
  };
  std::vector<Entry> entries;
  for (Selectable* s : FindObjectsOfType<Selectable>()) {
    if (!IsReachable(*s)) continue;
    // Controls sharing an object (a card that is a button and a toggle) are one stop.
    if (s->gameObject()->GetComponent<Selectable>() != s) continue;
    entries.push_back({s, *ScreenCenter(*s)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return ReadsBefore(a.centre, b.centre); });
  std::vector<Selectable*> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.push_back(e.control);
  return out;
}

void EventSystem::Navigate() {
  if (!Input::anyKeyDown()) return;
  // A locked cursor means the player is steering the view, and the arrows walk.
  if (!keyboardNavigation || Cursor::locked()) {
    RunShortcuts();
    return;
  }
  if (Selectable* s = selected_.Get(); s && !IsReachable(*s)) SetSelected(nullptr);
  if (Input::GetKeyDown(KeyCode::Tab)) Step(ShiftHeld() ? -1 : 1);
  static constexpr std::pair<KeyCode, MoveDirection> kArrows[] = {
      {KeyCode::LeftArrow, MoveDirection::Left},
      {KeyCode::RightArrow, MoveDirection::Right},
      {KeyCode::UpArrow, MoveDirection::Up},
      {KeyCode::DownArrow, MoveDirection::Down}};
  for (const auto& [key, direction] : kArrows) {
    if (Input::GetKeyDown(key)) MoveSelection(direction);
  }
  if (Input::GetKeyDown(KeyCode::Return)) {
    if (Selectable* s = selected_.Get()) {
      Submit(*s);
    } else {
      Step(1);
    }
  }
  RunShortcuts();
}

void EventSystem::Step(int by) {
  const std::vector<Selectable*> controls = NavigableControls();
  if (controls.empty()) return;
  const auto n = static_cast<long>(controls.size());
  const auto at = std::find(controls.begin(), controls.end(), selected_.Get());
  if (at == controls.end()) {
    for (Selectable* s : controls) {
      if (s->firstSelected) {
        SetSelected(s);
        return;
      }
    }
  }
  long index = by > 0 ? 0 : n - 1;
  if (at != controls.end()) index = ((at - controls.begin()) + by % n + n) % n;
  SetSelected(controls[static_cast<std::size_t>(index)]);
}

void EventSystem::MoveSelection(MoveDirection direction) {
  Selectable* current = selected_.Get();
  if (!current) {
    Step(1);
    return;
  }
  if (current->OnMove(direction)) return;
  const Vec2 from = *ScreenCenter(*current);
  const Rect fromRect = ScreenRectOf(*current);
  const Vec2 way = DirectionOf(direction);
  // The nearest control that way, those in line with this one first: distance along the way
  // plus twice the gap across it (none when the two overlap across the move, so Down goes to
  // the next row even when it is offset).
  Selectable* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Selectable* s : NavigableControls()) {
    if (s == current) continue;
    const Vec2 d = *ScreenCenter(*s) - from;
    const float along = glm::dot(d, way);
    if (along <= 0.5f) continue;
    const float score = along + 2.f * Across(fromRect, ScreenRectOf(*s), way);
    if (score < bestScore) best = s, bestScore = score;
  }
  if (best) SetSelected(best);
}

void EventSystem::Submit(Selectable& control) {
  // Every control of the object hears it, as a click would reach all of them.
  const Ref<GameObject> go(control.gameObject());
  std::vector<Ref<Selectable>> all;
  for (Selectable* s : go->GetComponents<Selectable>()) all.emplace_back(s);
  for (const Ref<Selectable>& s : all) {
    if (s && s->isActiveAndEnabled()) s->OnSubmit();
  }
}

void EventSystem::RunShortcuts() {
  std::vector<Ref<Selectable>> due;
  for (KeyShortcut* k : FindObjectsOfType<KeyShortcut>()) {
    if (k->key == KeyCode::None || !k->isActiveAndEnabled() || !Input::GetKeyDown(k->key)) continue;
    Selectable* control = k->gameObject()->GetComponent<Selectable>();
    if (control && IsReachable(*control)) due.emplace_back(control);
  }
  // Gathered first: a submit may load a scene or hide the other controls.
  for (const Ref<Selectable>& s : due) {
    if (s) Submit(*s.Get());
  }
}

}  // namespace engine::ui
