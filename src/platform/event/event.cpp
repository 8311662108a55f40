#include "platform/event/event.h"

namespace engine {

void EventBase::InvokePersistent(const ArgValue& dynamicArgument) const {
  if (persistent_.empty()) return;
  // Copy: a call may reconfigure this event.
  const std::vector<PersistentCall> calls = persistent_;
  for (const PersistentCall& call : calls) {
    if (call.invoke && call.target) call.invoke(call, dynamicArgument);
  }
}

}  // namespace engine
