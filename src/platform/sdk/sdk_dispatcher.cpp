#include "platform/sdk/sdk_dispatcher.h"

#include <algorithm>
#include <limits>

namespace engine::sdk {

SdkDispatcher& SdkDispatcher::Get() { return Engine::Current().System<SdkDispatcher>(); }

double SdkDispatcher::Now() const { return Engine::Current().clock().Now(); }

SdkDispatcher::Ticket SdkDispatcher::PostAfter(double seconds, Callback fn) {
  // A NaN or negative delay would sort anywhere; both mean "as soon as possible".
  if (!(seconds > 0.0)) seconds = 0.0;
  const double due = Now() + std::min(seconds, 1e9);
  std::lock_guard lock(mutex_);
  const Ticket ticket = next_++;
  queue_.push_back({due, ticket, std::move(fn)});
  return ticket;
}

bool SdkDispatcher::Cancel(Ticket ticket) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Entry& e) { return e.ticket == ticket; });
  if (it == queue_.end()) return false;
  queue_.erase(it);
  return true;
}

std::size_t SdkDispatcher::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void SdkDispatcher::Poll() {
  const double now = Now() + 1e-9;
  Ticket firstNew = 0;
  {
    std::lock_guard lock(mutex_);
    firstNew = next_;
  }
  // Due callbacks are taken one at a time: one may cancel others (a destroyed banner cancels its
  // pending load) and that must hold. What they post waits for the next frame.
  for (;;) {
    Callback fn;
    {
      std::lock_guard lock(mutex_);
      auto best = queue_.end();
      for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->due > now || it->ticket >= firstNew) continue;
        if (best == queue_.end() || it->due < best->due ||
            (it->due == best->due && it->ticket < best->ticket)) {
          best = it;
        }
      }
      if (best == queue_.end()) return;
      fn = std::move(best->fn);
      queue_.erase(best);
    }
    if (fn) fn();
  }
}

}  // namespace engine::sdk
