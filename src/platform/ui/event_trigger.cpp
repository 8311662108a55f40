/*
 * Keeps callbacks grouped by pointer event type and runs the matching ones when an event arrives.
 * The pointer, drag and scroll overrides in the header pass their event to Fire, which walks
 * triggers and invokes the entries of that type. AddListener changes the same list, so while
 * firing_ is above zero it queues new entries in pending_, and the outermost Fire adds them once
 * its walk is over.
 */
#include "platform/ui/event_trigger.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::EventTrigger::Entry, "EventTrigger.Entry")
ORCHARD_REGISTER_TYPE(engine::ui::EventTrigger, "EventTrigger")

namespace {

using T = EventTriggerType;

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<T>("EventTriggerType", {{"PointerEnter", T::PointerEnter},
                                         {"PointerExit", T::PointerExit},
                                         {"PointerDown", T::PointerDown},
                                         {"PointerUp", T::PointerUp},
                                         {"PointerClick", T::PointerClick},
                                         {"Drag", T::Drag},
                                         {"Drop", T::Drop},
                                         {"Scroll", T::Scroll},
                                         {"UpdateSelected", T::UpdateSelected},
                                         {"Select", T::Select},
                                         {"Deselect", T::Deselect},
                                         {"Move", T::Move},
                                         {"InitializePotentialDrag", T::InitializePotentialDrag},
                                         {"BeginDrag", T::BeginDrag},
                                         {"EndDrag", T::EndDrag},
                                         {"Submit", T::Submit},
                                         {"Cancel", T::Cancel}});
  }
} const kEnums;

}  // namespace

void EventTrigger::Entry::Reflect(Reflector<Entry>& r) {
  r.Field("eventID", &Entry::eventID);
  r.Field("callback", &Entry::callback);
}

void EventTrigger::Reflect(Reflector<EventTrigger>& r) {
  r.Field("triggers", &EventTrigger::triggers);
}

ListenerId EventTrigger::AddListener(EventTriggerType type,
                                     std::function<void(PointerEventData&)> fn) {
  // An existing entry takes the listener at once, even during a firing, since triggers does not
  // grow. If two entries share a type, the first gets it.
  for (Entry& e : triggers) {
    if (e.eventID == type) return e.callback.AddListener(std::move(fn));
  }
  if (firing_ > 0) {
    // Growing the list would move the event being invoked; the entry waits for the end.
    pending_.push_back({type, std::move(fn)});
    return {};
  }
  triggers.emplace_back();
  triggers.back().eventID = type;
  return triggers.back().callback.AddListener(std::move(fn));
}

bool EventTrigger::Has(EventTriggerType type) const {
  for (const Entry& e : triggers) {
    if (e.eventID == type) return true;
  }
  return false;
}

// One of these three entries is enough; an InitializePotentialDrag entry alone does not count.
bool EventTrigger::HandlesDrag() const {
  return Has(T::BeginDrag) || Has(T::Drag) || Has(T::EndDrag);
}

void EventTrigger::Fire(EventTriggerType type, PointerEventData& data) {
  ++firing_;
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    if (triggers[i].eventID == type) triggers[i].callback.Invoke(data);
  }
  // firing_ is a depth, because a callback can fire this trigger again: the inner call goes from 2
  // to 1 and returns here, and the outer one reaches 0 and goes on to the queue.
  if (--firing_ > 0) return;
  auto pending = std::move(pending_);
  pending_.clear();
  // firing_ is 0 by now, so AddListener adds directly. Two queued listeners of one type share an
  // entry: the second finds the one the first made.
  for (auto& p : pending) AddListener(p.type, std::move(p.fn));
}

}  // namespace engine::ui
