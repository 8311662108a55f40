#pragma once
// Timed sequences on C++20 coroutines.
//
//   engine::Routine Blink() {
//     co_await engine::Wait(0.5f);        // game time: frozen at time scale 0
//     co_await engine::WaitRealtime(1.f); // clock time: runs on at time scale 0
//     co_await Other();                   // runs nested, returns when it ends
//   }
//   StartRoutine(Blink());
//
// Routines are resumed by the scheduler from the frame loop, never from each other, so no chain
// of resumptions grows with the number of steps (debug and ASan builds of g++ do not turn
// symmetric transfer into tail calls).

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Behaviour;

namespace detail {
struct RoutinePromise;
struct RoutineState;
class Scheduler;
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  using promise_type = detail::RoutinePromise;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool IsDone() const { return !handle_ || handle_.done(); }

  // Awaiting a routine from a routine: run it nested.
  bool await_ready() const noexcept { return IsDone(); }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  friend class detail::Scheduler;
  Handle handle_;
};

/// Names a started routine; stale once it has ended.
struct RoutineHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return slot != 0; }
  /// True while the routine is still running (waiting counts).
  bool IsRunning() const;
};

struct InvokeHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

namespace detail {

enum class WaitKind : std::uint8_t {
  None,
  Time,
  Realtime,
  NextFrame,
  EndOfFrame,
  FixedStep,
  Until,
  While
};

struct RoutineState {
  Behaviour* owner = nullptr;
  Routine root;
  Routine::Handle leaf;
  WaitKind wait = WaitKind::None;
  double until = 0.0;
  double slack = 0.0;
  std::int64_t frame = 0;
  std::uint64_t pass = 0;
  std::function<bool()> predicate;
  std::uint32_t generation = 1;
  std::uint32_t slot = 0;
  bool inUse = false;
  bool running = false;
  bool stopRequested = false;
};

struct RoutinePromise {
  RoutineState* state = nullptr;
  Routine::Handle continuation;

  Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept;
};

struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0.0;
  std::function<bool()> predicate;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

/// Owns every running routine and pending invoke of one engine.
class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  RoutineHandle Start(Behaviour& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(Behaviour& owner);
  bool IsRunning(RoutineHandle handle) const;
  std::size_t RunningCount() const { return live_; }

  InvokeHandle AddInvoke(Behaviour& owner, std::function<void()> fn, double delay, double interval);
  void CancelInvokes(Behaviour& owner);
  void CancelInvoke(Behaviour& owner, InvokeHandle handle);

  /// Frame-loop entry points.
  void RunFixedStep();
  void RunFramePass();
  void RunEndOfFrame();
  void RunInvokes();
  /// Drops everything (engine shutdown) without resuming anything.
  void Clear();

  /// The wait registration used by the awaiters.
  void Register(RoutineState& s, Routine::Handle leaf, WaitKind kind, double seconds,
                std::function<bool()> predicate);

 private:
  bool Ready(const RoutineState& s) const;
  void Resume(RoutineState& s);
  /// Runs a routine from its current leaf until it waits, ends or is stopped.
  void Drive(RoutineState& s);
  void Finish(RoutineState& s);
  void ResumeWhere(WaitKind kind);

  std::vector<std::unique_ptr<RoutineState>> states_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::uint64_t pass_ = 1;
  /// Routines waiting per kind, so passes with nobody to resume cost nothing.
  int waiting_[8] = {};

  struct InvokeEntry {
    std::uint64_t id;
    Behaviour* owner;
    std::function<void()> fn;
    double due;
    double slack;
    double interval;  // < 0: once
    bool cancelled;
  };
  std::vector<InvokeEntry> invokes_;
  std::uint64_t nextInvokeId_ = 1;
  bool runningInvokes_ = false;
};

}  // namespace detail

/// Waits `seconds` of game time (scaled; frozen at time scale 0).
inline detail::WaitAwaiter Wait(float seconds) { return {detail::WaitKind::Time, seconds, {}}; }
/// Waits `seconds` of clock time, whatever the time scale.
inline detail::WaitAwaiter WaitRealtime(float seconds) {
  return {detail::WaitKind::Realtime, seconds, {}};
}
/// Resumes in the routine phase of the next frame.
inline detail::WaitAwaiter NextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
/// Resumes after LateUpdate and rendering of this frame.
inline detail::WaitAwaiter EndOfFrame() { return {detail::WaitKind::EndOfFrame, 0, {}}; }
/// Resumes after the FixedUpdate of the next physics step.
inline detail::WaitAwaiter NextFixedStep() { return {detail::WaitKind::FixedStep, 0, {}}; }
/// Resumes in the first later frame in which `predicate` holds.
inline detail::WaitAwaiter Until(std::function<bool()> predicate) {
  return {detail::WaitKind::Until, 0, std::move(predicate)};
}
/// Resumes in the first later frame in which `predicate` no longer holds.
inline detail::WaitAwaiter While(std::function<bool()> predicate) {
  return {detail::WaitKind::While, 0, std::move(predicate)};
}

}  // namespace engine
