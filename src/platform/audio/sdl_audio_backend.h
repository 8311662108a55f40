#pragma once
// The SDL2 back end: the default output device, 32-bit float stereo, mixed in the device's
// callback on SDL's audio thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/runtime/result.h"

namespace engine {

class SdlAudioBackend final : public AudioBackend {
 public:
  struct Options {
    int sampleRate = 48000;
    int bufferFrames = 1024;
    /// False: the device stays paused (it plays silence) until Resume.
    bool start = true;
  };

  /// Opens the default device; fails with SDL's reason (no device, unknown driver...).
  static Result<std::unique_ptr<SdlAudioBackend>> Open(const Options& options);
  ~SdlAudioBackend() override;

  std::string_view name() const override { return "sdl"; }
  void Update(double) override {}

  /// The SDL audio driver in use ("pulseaudio", "alsa", "disk", "dummy", ...).
  const std::string& driver() const { return driver_; }
  int bufferFrames() const { return bufferFrames_; }
  void Resume();

  /// The device callback: fills `length` bytes in the device format. Public so that tests can
  /// pump the mixer themselves instead of waiting on the device thread.
  void Fill(std::uint8_t* stream, int length);
  /// How many times the device (or a caller of Fill) asked for a buffer.
  std::uint64_t buffersFilled() const { return buffersFilled_.load(); }

 private:
  SdlAudioBackend() = default;

  std::uint32_t device_ = 0;
  std::string driver_;
  int bufferFrames_ = 0;
  std::mutex fillMutex_;  // the device thread and a pumping caller share scratch_
  std::vector<float> scratch_;
  std::atomic<std::uint64_t> buffersFilled_{0};
};

}  // namespace engine
