#pragma once
// EventTrigger: scene-configured (or runtime-added) callbacks per pointer event on its object.
// The object must be the press target (see pointer_handler.h): the trigger makes it one.

#include <functional>
#include <vector>

#include "platform/event/event.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/pointer_event.h"
#include "platform/ui/pointer_handler.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

enum class EventTriggerType {
  PointerEnter,
  PointerExit,
  PointerDown,
  PointerUp,
  PointerClick,
  Drag,
  Drop,
  Scroll,
  UpdateSelected,
  Select,
  Deselect,
  Move,
  InitializePotentialDrag,
  BeginDrag,
  EndDrag,
  Submit,
  Cancel
};

class EventTrigger : public Behaviour, public PointerHandler {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    Event<PointerEventData&> callback;
    static void Reflect(Reflector<Entry>& r);
  };
  std::vector<Entry> triggers;

  /// Adds a listener to the entry for `type`, adding the entry when there is none. Added while
  /// the trigger fires, a new entry joins after the firing (and its id reads empty).
  ListenerId AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn);

  void OnPointerDown(PointerEventData& d) override { Fire(EventTriggerType::PointerDown, d); }
  void OnPointerUp(PointerEventData& d) override { Fire(EventTriggerType::PointerUp, d); }
  void OnPointerClick(PointerEventData& d) override { Fire(EventTriggerType::PointerClick, d); }
  void OnPointerEnter(PointerEventData& d) override { Fire(EventTriggerType::PointerEnter, d); }
  void OnPointerExit(PointerEventData& d) override { Fire(EventTriggerType::PointerExit, d); }
  bool HandlesDrag() const override;
  void OnBeginDrag(PointerEventData& d) override { Fire(EventTriggerType::BeginDrag, d); }
  void OnDrag(PointerEventData& d) override { Fire(EventTriggerType::Drag, d); }
  void OnEndDrag(PointerEventData& d) override { Fire(EventTriggerType::EndDrag, d); }
  bool HandlesScroll() const override { return Has(EventTriggerType::Scroll); }
  void OnScroll(PointerEventData& d) override { Fire(EventTriggerType::Scroll, d); }

  static void Reflect(Reflector<EventTrigger>& r);

 private:
  struct Pending {
    EventTriggerType type;
    std::function<void(PointerEventData&)> fn;
  };
  bool Has(EventTriggerType type) const;
  void Fire(EventTriggerType type, PointerEventData& data);
  int firing_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace engine::ui
