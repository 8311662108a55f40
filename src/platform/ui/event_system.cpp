/*
 * Turns mouse, touch and wheel input into hook calls on UI objects. Poll lays out the canvases,
 * then for each pointer Raycast finds the topmost graphic, PressTargetFor climbs to the object
 * that takes the press, and Route runs Hover, then Press or Move, then Release. A Pointer keeps
 * its PointerEventData between polls, which carries the press target, drag target and click
 * eligibility from press to release. Hooks can destroy objects, so these are held as Refs. Wheel
 * steps and keyboard navigation follow the pointers.
 */
#include "platform/ui/event_system.h"

// Sections: raycast | press targets | routing | layout and canvases | press helpers

#include <algorithm>

#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_pass.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_parts.h"

namespace engine::ui {
namespace {

// ---------------------------------------------------------------------------------------------
// Raycast
// ---------------------------------------------------------------------------------------------

struct Walker {
  Vec2 point;
  const Graphic* hit = nullptr;

  // Children are visited last to first, each before its parent: the reverse of drawing order,
  // so the first graphic found is the topmost.
  bool Visit(const GameObject& go, const Rect& parentRect, GroupState state, const Rect* clip,
             const Rect* rootRect) {
    if (!go.activeInHierarchy()) return false;
    const UiParts n = PartsOf(go);
    // The root canvas takes the rect it is given, and an object without a RectTransform hands its
    // parent's rect on to its children.
    const Rect r = rootRect ? *rootRect : (n.rect ? n.rect->ComputeRect(parentRect) : parentRect);
    state = ApplyGroup(state, n.group);
    Rect clipped;
    if (n.mask) {
      // Nested masks narrow each other. The clip pointer refers to this call's local, which
      // outlives the visits to the children below.
      clipped = clip ? clip->Intersect(r) : r;
      clip = &clipped;
    }
    if (clip && !clip->Contains(point)) return false;  // nothing below can be hit
    const auto& children = go.transform()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (Visit(*(*it)->gameObject(), r, state, clip, nullptr)) return true;
    }
    // The children have had their turn by now, so blocksRaycasts false here does not hide a child
    // whose own group ignores its parents.
    if (n.graphic && n.graphic->raycastTarget && n.graphic->isActiveAndEnabled() &&
        state.blocksRaycasts && r.Contains(point)) {
      hit = n.graphic;
      return true;
    }
    return false;
  }
};

// ---------------------------------------------------------------------------------------------
// Press targets and delivery
// ---------------------------------------------------------------------------------------------

template <class Pred>
PointerHandler* FindHandler(const GameObject& go, Pred pred) {
  for (Component* c : go.components()) {
    auto* b = dynamic_cast<Behaviour*>(c);
    // Disabled handlers are passed over, so an upward search goes on to an ancestor when a control
    // is switched off.
    if (!b || !b->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c); h && pred(*h)) return h;
  }
  return nullptr;
}

// The search starts at `from` itself and gives null when no object up to the root has a matching
// handler.
template <class Pred>
GameObject* FindUpwards(GameObject& from, Pred pred) {
  for (Transform* t = from.transform(); t; t = t->parent()) {
    if (FindHandler(*t->gameObject(), pred)) return t->gameObject();
  }
  return nullptr;
}

// A component added by a hook is not in the copy, so it first hears of the next delivery.
std::vector<Ref<Component>> Snapshot(const GameObject& go) {
  std::vector<Ref<Component>> out;
  out.reserve(go.components().size());
  for (Component* c : go.components()) out.emplace_back(c);
  return out;
}

// A hook may destroy or add components, so the list is copied and each entry re-checked.
void DeliverHook(GameObject* go, void (Behaviour::*hook)(PointerEventData&),
                 PointerEventData& data) {
  if (!go) return;
  for (const Ref<Component>& ref : Snapshot(*go)) {
    auto* b = dynamic_cast<Behaviour*>(ref.Get());
    if (b && b->isActiveAndEnabled()) (b->*hook)(data);
  }
}

// Reaches only components that are PointerHandlers as well as active Behaviours, whereas
// DeliverHook calls every active Behaviour on the object.
void DeliverHandler(GameObject* go, void (PointerHandler::*hook)(PointerEventData&),
                    PointerEventData& data) {
  if (!go) return;
  for (const Ref<Component>& ref : Snapshot(*go)) {
    auto* b = dynamic_cast<Behaviour*>(ref.Get());
    auto* h = dynamic_cast<PointerHandler*>(ref.Get());
    if (b && h && b->isActiveAndEnabled()) (h->*hook)(data);
  }
}

// A cancelled touch counts as ended, so its pointer is released and dropped instead of staying
// held.
bool Ended(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

GameObject* PressTargetFor(GameObject& hit) {
  GameObject* found = FindUpwards(hit, [](const PointerHandler&) { return true; });
  // With no handler at or above it, the hit object is its own target, so its behaviours still get
  // the press and release hooks.
  return found ? found : &hit;
}

// Groups and selectables can each veto. A disabled Selectable has no say, and an object without
// one depends on its groups alone.
bool CanInteract(const GameObject& target) {
  if (!EffectiveGroupState(target).interactable) return false;
  for (const Selectable* s : target.GetComponents<Selectable>()) {
    if (s->isActiveAndEnabled() && !s->IsInteractable()) return false;
  }
  return true;
}

EventSystem::EventSystem() {
  // The world pointer system asks this before it sends OnMouseDown.
  Input::SetPointerOverUiTest([](Vec2 screen) {
    // The system is looked up on each call instead of captured, so the test can outlive this
    // object and then simply answers false.
    EventSystem* es = EventSystem::Find();
    return es && es->Raycast(screen).has_value();
  });
}

EventSystem::~EventSystem() = default;

std::vector<Canvas*> EventSystem::SortedCanvases(Vec2 screen) const {
  struct Entry {
    Canvas* canvas;
    float distance;
  };
  std::vector<Entry> entries;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.Get();
    if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    // Screen canvases report distance 0 and stay in; a world canvas whose plane the ray misses
    // drops out.
    const auto d = c->RayDistance(screen);
    if (d) entries.push_back({c, *d});
  }
  // Distance decides only between world canvases of equal sortingOrder: at 3 and 5 units the
  // nearer comes first, but give the farther one a higher order and it wins. The enable serial
  // settles what is left.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.canvas->isWorldSpace() != b.canvas->isWorldSpace()) return !a.canvas->isWorldSpace();
    if (a.canvas->sortingOrder != b.canvas->sortingOrder) {
      return a.canvas->sortingOrder > b.canvas->sortingOrder;
    }
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.canvas->enableSerial_ > b.canvas->enableSerial_;
  });
  std::vector<Canvas*> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.push_back(e.canvas);
  return out;
}

std::optional<RaycastResult> EventSystem::Raycast(Vec2 screen) {
  for (Canvas* canvas : SortedCanvases(screen)) {
    const auto point = canvas->ScreenToCanvas(screen);
    // The point may lie on the canvas plane yet outside its graphics; the walk then finds nothing
    // and the next canvas is tried.
    if (!point) continue;
    const Rect root = canvas->rootRect();
    Walker w{*point};
    if (w.Visit(*canvas->gameObject(), root, GroupState{}, nullptr, &root)) {
      Graphic* g = const_cast<Graphic*>(w.hit);
      return RaycastResult{g, g->gameObject(), canvas, *point};
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Routing
// ---------------------------------------------------------------------------------------------

void EventSystem::Poll() {
  // Hit tests read the computed rects, so layout must run before any pointer is routed.
  UpdateLayout();
  RoutePointers();
  if (const Vec2 wheel = Input::mouseScrollDelta(); wheel != Vec2(0.f) && !Cursor::locked())
    QueueScroll(Vec2(Input::mousePosition()), wheel);
  DeliverScrolls();
  Navigate();
}

// A second pass each frame picks up changes made since Poll, for instance by the hooks it
// delivered.
void EventSystem::AfterLateUpdate() { UpdateLayout(); }

// The reference points into a vector, so it holds only until another pointer is added or one is
// erased.
EventSystem::Pointer& EventSystem::PointerFor(int id) {
  for (Pointer& p : pointers_) {
    if (p.id == id) return p;
  }
  Pointer& p = pointers_.emplace_back();
  p.id = id;
  p.data.pointerId = id;
  return p;
}

GameObject* EventSystem::PressedObject(int pointerId) const {
  for (const Pointer& p : pointers_) {
    if (p.id == pointerId && p.held) return p.data.pointerPress.Get();
  }
  return nullptr;
}

void EventSystem::RoutePointers() {
  const int touches = Input::touchCount();
  if (touches == 0) {
    Route(-1, Input::mousePosition(), Input::GetMouseButtonDown(kMouseLeft),
          Input::GetMouseButton(kMouseLeft), Input::GetMouseButtonUp(kMouseLeft));
    return;
  }
  for (int i = 0; i < touches; ++i) {
    const Touch t = Input::GetTouch(i);
    // A finger that has just landed is both down and held; Route then takes the press branch and
    // skips Move.
    Route(t.fingerId, t.position, t.phase == TouchPhase::Began, !Ended(t.phase), Ended(t.phase));
  }
  // Lifted fingers are forgotten, since their ids mean nothing afterwards. The mouse, id -1, keeps
  // its entry for its last position and hovered object.
  std::erase_if(pointers_, [](const Pointer& p) { return p.id >= 0 && !p.held; });
}

void EventSystem::Route(int id, Vec2 position, bool down, bool held, bool up) {
  Pointer& p = PointerFor(id);
  const bool mouse = id < 0;
  if (!mouse && !p.held && !down) return;  // a finger that began nowhere we saw
  const auto hit = Raycast(position);
  // A landing finger has no earlier position, so its delta is 0. The mouse measures from the last
  // poll even when pressing: from (10, 10) to (14, 10) is (4, 0).
  p.data.delta = position - (down && !mouse ? position : p.last);
  p.data.position = position;
  p.data.pointerCurrentRaycast = hit ? hit->gameObject : Ref<GameObject>();
  p.last = position;
  GameObject* target = hit ? PressTargetFor(*hit->gameObject.Get()) : nullptr;
  // Fingers hover only while down; the mouse always does.
  if (mouse || !up) Hover(p, target);
  if (down) {
    Press(p, hit);
  } else if (held && p.held) {
    Move(p, position);
  }
  // Not an else branch: a mouse button that goes down and up between two polls gets Press and then
  // Release here, and can still click.
  if (up && p.held) Release(p, hit);
  if (!mouse && up) Hover(p, nullptr);
}

void EventSystem::Hover(Pointer& p, GameObject* target) {
  // This is tested on each call, so a control that stops being interactable under a resting mouse
  // gets its exit at the next poll.
  if (target && !CanInteract(*target)) target = nullptr;
  if (p.data.pointerEnter.Get() == target) return;
  DeliverHandler(p.data.pointerEnter.Get(), &PointerHandler::OnPointerExit, p.data);
  // Changed between the two deliveries: the exit hook still sees the old object in pointerEnter,
  // the enter hook sees the new one.
  p.data.pointerEnter = target;
  DeliverHandler(target, &PointerHandler::OnPointerEnter, p.data);
}

void EventSystem::Press(Pointer& p, const std::optional<RaycastResult>& hit) {
  // Set even when nothing is hit. The pointer then has no press target, so sliding onto a control
  // and letting go there does not click it.
  p.held = true;
  PointerEventData& d = p.data;
  d.pressPosition = d.position;
  d.eligibleForClick = true;
  d.dragging = false;
  d.used = false;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
  if (!hit || !hit->gameObject) return;
  GameObject& hitObject = *hit->gameObject.Get();
  GameObject* target = PressTargetFor(hitObject);
  // A press on UI that may not act is still the UI's: it hides what lies below.
  if (!CanInteract(*target)) return;
  d.pointerPress = target;
  // Searched for separately from the press target, so a button inside a scrolling area can take
  // the press while an ancestor takes the drag.
  d.pointerDrag = FindUpwards(hitObject, [](const PointerHandler& h) { return h.HandlesDrag(); });
  if (d.pointerDrag && !CanInteract(*d.pointerDrag.Get())) d.pointerDrag = nullptr;
  DeliverHook(target, &Behaviour::OnPointerDown, d);
}

void EventSystem::Move(Pointer& p, Vec2 position) {
  PointerEventData& d = p.data;
  GameObject* drag = d.pointerDrag.Get();
  if (!drag) return;
  // With the default threshold of 5, a press at (100, 100) becomes a drag at (103, 104), exactly 5
  // pixels away. Without a drag handler the early return above keeps the press eligible for a
  // click however far it travels.
  if (!d.dragging && glm::distance(position, d.pressPosition) >= dragThreshold) {
    d.dragging = true;
    d.eligibleForClick = false;  // a drag is not a click
    DeliverHandler(drag, &PointerHandler::OnBeginDrag, d);
  }
  // The poll that begins a drag also sends OnDrag if the pointer moved in it, so handlers see
  // OnBeginDrag first.
  if (d.dragging && d.delta != Vec2(0.f)) DeliverHandler(drag, &PointerHandler::OnDrag, d);
}

void EventSystem::Release(Pointer& p, const std::optional<RaycastResult>& hit) {
  // Cleared before the hooks run, so PressedObject no longer reports this pointer while they do.
  p.held = false;
  PointerEventData& d = p.data;
  GameObject* press = d.pointerPress.Get();
  GameObject* over = hit && hit->gameObject ? PressTargetFor(*hit->gameObject.Get()) : nullptr;
  if (press) DeliverHook(press, &Behaviour::OnPointerUp, d);
  press = d.pointerPress.Get();  // the up hook may have destroyed it
  // A click needs the pointer over the pressed target and no drag since. Interactability is asked
  // again because the up hook may have changed it.
  if (press && d.eligibleForClick && over == press && CanInteract(*press)) {
    DeliverHook(press, &Behaviour::OnPointerClick, d);
  }
  if (d.dragging) DeliverHandler(d.pointerDrag.Get(), &PointerHandler::OnEndDrag, d);
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
}

void EventSystem::DeliverScrolls() {
  // Taken out of the member first, so a hook that calls QueueScroll adds to the next poll's list
  // and not to the one being looped over.
  auto pending = std::move(scrolls_);
  scrolls_.clear();
  for (const PendingScroll& s : pending) {
    const auto hit = Raycast(s.screen);
    if (!hit || !hit->gameObject) continue;
    GameObject* target = FindUpwards(*hit->gameObject.Get(),
                                     [](const PointerHandler& h) { return h.HandlesScroll(); });
    if (!target || !CanInteract(*target)) continue;
    // Fresh data for each step, so a wheel turn during a press leaves that pointer's press and
    // drag state alone.
    PointerEventData d;
    d.position = s.screen;
    d.scrollDelta = s.delta;
    d.pointerCurrentRaycast = hit->gameObject;
    DeliverHandler(target, &PointerHandler::OnScroll, d);
  }
}

// ---------------------------------------------------------------------------------------------
// Layout and canvases
// ---------------------------------------------------------------------------------------------

void EventSystem::UpdateLayout() {
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  // By index: a layout pass changes no canvas, but stay safe if one is enabled meanwhile.
  for (std::size_t i = 0; i < canvases_.size(); ++i) {
    Canvas* c = canvases_[i].Get();
    if (c && c->isActiveAndEnabled() && c->isRootCanvas()) LayoutPass::Run(*c);
  }
}

void EventSystem::Register(Canvas& canvas) {
  // Renewed before the duplicate check, so a canvas that is still listed also moves above others
  // of equal sortingOrder when it is enabled again.
  canvas.enableSerial_ = nextSerial_++;
  for (const Ref<Canvas>& c : canvases_) {
    if (c.Get() == &canvas) return;
  }
  canvases_.emplace_back(canvas);
}

void EventSystem::Unregister(Canvas& canvas) {
  // Refs whose canvas is gone are cleared out along the way.
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return c.Get() == &canvas || !c; });
}

// ---------------------------------------------------------------------------------------------
// Press helpers
// ---------------------------------------------------------------------------------------------

std::optional<Vec2> ScreenCenter(const Component& control) {
  // The centre must come from current rects, so pending layout changes are applied before it is
  // read.
  Canvas::ForceUpdateCanvases();
  const GameObject& go = *control.gameObject();
  Canvas* root = nullptr;
  for (const Transform* t = go.transform(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  }
  if (!root) return std::nullopt;
  return root->CanvasToScreen(CanvasRectOf(go).center());
}

bool Press(const Component& control) {
  const auto at = ScreenCenter(control);
  if (!at) return false;
  // The move comes first so that the press lands on the control and not where the pointer was.
  InputInjector::MovePointer(*at);
  InputInjector::PressPointer(kMouseLeft);
  return true;
}

bool Release(const Component& control) {
  const auto at = ScreenCenter(control);
  if (!at) return false;
  InputInjector::MovePointer(*at);
  InputInjector::ReleasePointer(kMouseLeft);
  return true;
}

bool Click(const Component& control) {
  const auto at = ScreenCenter(control);
  if (!at) return false;
  InputInjector::ClickPointer(*at, kMouseLeft);
  return true;
}

bool Scroll(const Component& control, Vec2 delta) {
  const auto at = ScreenCenter(control);
  if (!at) return false;
  // Goes straight to the scroll queue without the injector, so the pointer stays where it is.
  EventSystem::Get().QueueScroll(*at, delta);
  return true;
}

}  // namespace engine::ui
