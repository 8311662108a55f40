#include "platform/runtime/routine.h"

#include <exception>

#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle parent) {
  // Run the child at once, inside the parent's step. If it ends without waiting, the parent
  // goes straight on (no suspension, no stack growth).
  detail::RoutineState* state = parent.promise().state;
  handle_.promise().state = state;
  handle_.promise().continuation = parent;
  state->leaf = handle_;
  state->wait = detail::WaitKind::None;
  handle_.resume();
  if (state->stopRequested) return true;
  if (handle_.done()) {
    state->leaf = parent;
    return false;
  }
  return true;
}

bool RoutineHandle::IsRunning() const {
  return Engine::HasCurrent() && Engine::Current().scheduler().IsRunning(*this);
}

namespace detail {
namespace {

// Frame times are summed as floats (relative error up to 2^-24), so the error grows with the span
// waited: a fixed epsilon alone lets long waits slip a frame.
constexpr double kSlackPerSecond = 1e-7;
double Slack(double seconds) { return Time::kEpsilon + kSlackPerSecond * seconds; }

}  // namespace

void RoutinePromise::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("Routine stopped by an exception: {}", e.what());
  } catch (...) {
    Log::Error("Routine stopped by an unknown exception");
  }
  if (state) state->stopRequested = true;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  RoutineState* state = h.promise().state;
  Engine::Current().scheduler().Register(*state, h, kind, seconds, std::move(predicate));
}

Scheduler::Scheduler() { states_.push_back(nullptr); }  // slot 0 is the null handle

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Register(RoutineState& s, Routine::Handle leaf, WaitKind kind, double seconds,
                         std::function<bool()> predicate) {
  s.leaf = leaf;
  s.wait = kind;
  s.frame = gFrameSerial;
  s.pass = pass_;
  // Most waits carry no predicate: skip the std::function move then.
  if (predicate || s.predicate) s.predicate = std::move(predicate);
  ++waiting_[static_cast<int>(kind)];
  switch (kind) {
    case WaitKind::Time:
      s.until = Time::time + seconds;
      break;
    case WaitKind::Realtime:
      s.until = Time::realtimeSinceStartup + seconds;
      break;
    default:
      s.until = 0;
      break;
  }
  s.slack = Slack(seconds);
}

RoutineHandle Scheduler::Start(Behaviour& owner, Routine routine) {
  if (routine.IsDone()) return {};
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(states_.size());
    states_.push_back(std::make_unique<RoutineState>());
    states_.back()->slot = slot;
  }
  RoutineState& s = *states_[slot];
  s.owner = &owner;
  s.root = std::move(routine);
  s.leaf = s.root.handle_;
  s.leaf.promise().state = &s;
  s.wait = WaitKind::None;
  s.inUse = true;
  s.stopRequested = false;
  ++live_;
  ++owner.routineCount_;
  const RoutineHandle handle{slot, s.generation};
  Drive(s);
  return handle;
}

void Scheduler::Drive(RoutineState& s) {
  s.running = true;
  while (true) {
    Routine::Handle h = s.leaf;
    if (s.wait != WaitKind::None) --waiting_[static_cast<int>(s.wait)];
    s.wait = WaitKind::None;
    h.resume();
    if (s.stopRequested || s.wait != WaitKind::None) break;
    if (!h.done()) {
      // Suspended on an awaitable the scheduler knows nothing of: nobody would ever resume it.
      Log::Error("A routine awaited something that is not an engine wait; it was stopped");
      break;
    }
    Routine::Handle parent = h.promise().continuation;
    if (!parent) break;  // the root ended
    s.leaf = parent;
  }
  s.running = false;
  if (s.stopRequested || s.wait == WaitKind::None) Finish(s);
}

void Scheduler::Finish(RoutineState& s) {
  if (!s.inUse) return;
  // Let go of the owner now: a running routine may have just freed it (DestroyImmediate).
  if (s.owner) --s.owner->routineCount_;
  s.owner = nullptr;
  if (s.running) {
    s.stopRequested = true;
    return;
  }
  s.inUse = false;
  if (s.wait != WaitKind::None) --waiting_[static_cast<int>(s.wait)];
  s.wait = WaitKind::None;
  s.predicate = nullptr;
  // Destroying the frames may run destructors that start routines: free the slot first.
  Routine root = std::move(s.root);
  s.leaf = {};
  if (++s.generation == 0) s.generation = 1;
  --live_;
  free_.push_back(s.slot);
}

void Scheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Finish(*states_[handle.slot]);
}

void Scheduler::StopAll(Behaviour& owner) {
  if (owner.routineCount_ == 0) return;
  for (std::size_t i = 1; i < states_.size(); ++i) {
    RoutineState& s = *states_[i];
    if (s.inUse && s.owner == &owner) Finish(s);
  }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  if (handle.slot == 0 || handle.slot >= states_.size()) return false;
  const RoutineState& s = *states_[handle.slot];
  return s.inUse && !s.stopRequested && s.generation == handle.generation;
}

bool Scheduler::Ready(const RoutineState& s) const {
  if (!s.inUse || s.running || s.stopRequested || s.pass >= pass_) return false;
  const bool laterFrame = gFrameSerial > s.frame;
  switch (s.wait) {
    case WaitKind::Time:
      return laterFrame && Time::time + s.slack >= s.until;
    case WaitKind::Realtime:
      return laterFrame && Time::realtimeSinceStartup + s.slack >= s.until;
    case WaitKind::NextFrame:
      return laterFrame;
    case WaitKind::Until:
      return laterFrame && (!s.predicate || s.predicate());
    case WaitKind::While:
      return laterFrame && (!s.predicate || !s.predicate());
    default:
      return false;
  }
}

void Scheduler::Resume(RoutineState& s) {
  // Owners stop their routines when torn down or deactivated, so the owner is alive here.
  Drive(s);
}

void Scheduler::ResumeWhere(WaitKind kind) {
  ++pass_;
  // Index loop: routines started during the pass append states and must wait for a later pass.
  const std::size_t n = states_.size();
  for (std::size_t i = 1; i < n; ++i) {
    RoutineState& s = *states_[i];
    if (!s.inUse || s.running || s.stopRequested || s.pass >= pass_) continue;
    bool ready;
    if (kind == WaitKind::None) {
      ready = Ready(s);
    } else {
      ready = s.wait == kind;
    }
    if (ready) Resume(s);
  }
}

void Scheduler::RunFramePass() { ResumeWhere(WaitKind::None); }
// Most frames have nobody waiting on these: skip the scan then.
void Scheduler::RunFixedStep() {
  if (waiting_[static_cast<int>(WaitKind::FixedStep)] > 0) ResumeWhere(WaitKind::FixedStep);
}
void Scheduler::RunEndOfFrame() {
  if (waiting_[static_cast<int>(WaitKind::EndOfFrame)] > 0) ResumeWhere(WaitKind::EndOfFrame);
}

InvokeHandle Scheduler::AddInvoke(Behaviour& owner, std::function<void()> fn, double delay,
                                  double interval) {
  const std::uint64_t id = nextInvokeId_++;
  const double wait = delay > 0 ? delay : 0;
  invokes_.push_back({id, &owner, std::move(fn), Time::time + wait, Slack(wait), interval, false});
  ++owner.invokeCount_;
  return {id};
}

void Scheduler::CancelInvokes(Behaviour& owner) {
  if (owner.invokeCount_ == 0) return;
  for (auto& e : invokes_) {
    if (!e.cancelled && e.owner == &owner) {
      e.cancelled = true;
      --owner.invokeCount_;
    }
  }
  if (!runningInvokes_) std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
}

void Scheduler::CancelInvoke(Behaviour& owner, InvokeHandle handle) {
  for (auto& e : invokes_) {
    if (!e.cancelled && e.id == handle.id && e.owner == &owner) {
      e.cancelled = true;
      --owner.invokeCount_;
    }
  }
}

void Scheduler::RunInvokes() {
  if (invokes_.empty()) return;
  runningInvokes_ = true;
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (invokes_[i].cancelled || Time::time + invokes_[i].slack < invokes_[i].due) continue;
    // Copy out: the call may add invokes and reallocate the list.
    std::function<void()> fn = invokes_[i].fn;
    Behaviour* owner = invokes_[i].owner;
    if (invokes_[i].interval >= 0) {
      invokes_[i].due += invokes_[i].interval > 0 ? invokes_[i].interval : Time::deltaTime;
      invokes_[i].slack += kSlackPerSecond * invokes_[i].interval;
    } else {
      invokes_[i].cancelled = true;
      --owner->invokeCount_;
    }
    if (!fn) continue;
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error("Invoked function failed with an exception: {}", e.what());
    } catch (...) {
      Log::Error("Invoked function failed with an unknown exception");
    }
  }
  runningInvokes_ = false;
  std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
}

void Scheduler::Clear() {
  for (std::size_t i = 1; i < states_.size(); ++i) {
    RoutineState& s = *states_[i];
    if (!s.inUse) continue;
    s.running = false;
    Finish(s);
  }
  invokes_.clear();
}

}  // namespace detail
}  // namespace engine
