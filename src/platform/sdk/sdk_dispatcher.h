#pragma once
// SdkDispatcher: the main-thread queue through which the SDK stand-ins deliver their callbacks.
// Real mediation SDKs call back on the main thread some time after a request; here a callback is
// posted with a delay in seconds of real time (the engine's clock, uncapped, so a paused game or
// a manual clock in tests moves it the same way) and runs in the platform poll of the first frame
// at or after its due time. Callbacks due at the same moment run in the order they were posted.
// Posting is thread-safe; running is not: callbacks always run from the frame loop.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/runtime/engine.h"

namespace engine::sdk {

class SdkDispatcher final : public EngineSystem {
 public:
  static constexpr int kOrder = -50;  // after input and pointer routing of the same poll
  using Callback = std::function<void()>;
  using Ticket = std::uint64_t;

  static SdkDispatcher& Get();

  /// Runs `fn` in the next frame's poll (never inside the call or the poll that posts it).
  Ticket Post(Callback fn) { return PostAfter(0.0, std::move(fn)); }
  /// Runs `fn` once `seconds` of real time have passed.
  Ticket PostAfter(double seconds, Callback fn);
  /// A posted callback that has not run yet is dropped; false when there was none.
  bool Cancel(Ticket ticket);
  std::size_t pending() const;
  /// Real seconds since the engine started, as the dispatcher counts due times.
  double Now() const;

  void Poll() override;

 private:
  struct Entry {
    double due;
    Ticket ticket;
    Callback fn;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> queue_;
  Ticket next_ = 1;
};

}  // namespace engine::sdk
