#pragma once
// Frame timing. The engine writes these once per frame; game code reads them and sets timeScale.

#include <cstdint>

namespace engine {

struct Time {
  /// Game seconds of this frame: unscaledDeltaTime x timeScale. Inside a fixed step:
  /// fixedDeltaTime.
  static inline float deltaTime = 0.f;
  /// Clock seconds of this frame, capped at maximumDeltaTime.
  static inline float unscaledDeltaTime = 0.f;
  /// Game seconds since start-up (frozen while timeScale is 0).
  static inline double time = 0.0;
  static inline double unscaledTime = 0.0;
  /// Clock seconds since the engine started, uncapped.
  static inline double realtimeSinceStartup = 0.0;
  /// 0 freezes game time, fixed steps, game-time waits and default tweens.
  static inline float timeScale = 1.f;
  static inline double fixedTime = 0.0;
  static inline std::int64_t frameCount = 0;
  /// True while FixedUpdate and the physics step run.
  static inline bool inFixedTimeStep = false;

  static constexpr float fixedDeltaTime = 0.02f;
  static constexpr float maximumDeltaTime = 1.f / 3.f;
  /// Slack for "has the accumulated time reached t": sums of frame times carry rounding error.
  static constexpr double kEpsilon = 1e-6;

  static void ResetAll();
};

/// Where frame time comes from: the real clock for play, a manual clock for tests and bots.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since an arbitrary start; never decreases.
  virtual double Now() const = 0;
};

class RealClock final : public Clock {
 public:
  double Now() const override;
};

class ManualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds > 0 ? seconds : 0; }

 private:
  double now_ = 0.0;
};

}  // namespace engine

namespace engine::detail {
/// Counts frames begun (Time::frameCount counts frames ended). Work stamped with the serial of
/// the frame it was queued in runs in a later frame.
inline std::int64_t gFrameSerial = 0;
}  // namespace engine::detail
