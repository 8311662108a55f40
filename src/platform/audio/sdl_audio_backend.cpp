/*
 * Opens an SDL output device and feeds it from the mixer. Open prepares the buffer and format
 * before Resume lets the device pull; from then on SDL's thread calls Fill through DeviceCallback.
 * Fill mixes in chunks no larger than the scratch buffer and copies them to the stream.
 */
#include "platform/audio/sdl_audio_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

void SDLCALL DeviceCallback(void* user, Uint8* stream, int length) {
  static_cast<SdlAudioBackend*>(user)->Fill(stream, length);
}

std::string SdlError(const char* what) {
  const char* e = SDL_GetError();
  return std::string(what) + ": " + (e && *e ? e : "unknown SDL error");
}

}  // namespace

Result<std::unique_ptr<SdlAudioBackend>> SdlAudioBackend::Open(const Options& options) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Error{SdlError("SDL audio")};
  std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend());
  SDL_AudioSpec want{};
  want.freq = std::clamp(options.sampleRate, 8000, 192000);
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(options.bufferFrames, 64, 8192));
  want.callback = &DeviceCallback;
  // The callback keeps this raw pointer; it stays valid when the unique_ptr is returned, because
  // the object itself does not move.
  want.userdata = backend.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, so Fill sees one format.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    std::string error = SdlError("audio device");
    // device_ is still 0 here, so the destructor will not undo the SDL init; this path must.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Error{error};
  }
  backend->device_ = device;
  const char* driver = SDL_GetCurrentAudioDriver();
  backend->driver_ = driver ? driver : "";
  backend->bufferFrames_ = have.samples;
  backend->scratch_.resize(static_cast<std::size_t>(have.samples) * 2);
  // SDL opens devices paused, so the scratch buffer and format are in place before the first
  // callback.
  backend->mixer_.SetFormat(have.freq, 2);
  if (options.start) backend->Resume();
  return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
  // Closing comes before the members are destroyed, since a running callback uses the scratch
  // buffer and the mixer.
  if (device_ != 0) {
    // Joins the device thread: no callback runs after this.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioBackend::Resume() { SDL_PauseAudioDevice(device_, 0); }

void SdlAudioBackend::Fill(std::uint8_t* stream, int length) {
  std::lock_guard lock(fillMutex_);
  // Mix through the scratch buffer: the stream need not be aligned for floats.
  const std::size_t frameBytes = 2 * sizeof(float);
  std::size_t frames = length > 0 ? static_cast<std::size_t>(length) / frameBytes : 0;
  const std::size_t chunk = scratch_.size() / 2;
  while (frames > 0) {
    // With room for 1024 frames, a request for 2500 is mixed as 1024, 1024 and 452.
    const std::size_t n = std::min(frames, chunk);
    mixer_.Mix(scratch_.data(), n);
    std::memcpy(stream, scratch_.data(), n * frameBytes);
    stream += n * frameBytes;
    frames -= n;
  }
  // Bytes short of a whole frame are zeroed: 8196 bytes hold 1024 frames of 8 bytes and leave 4.
  const std::size_t rest = length > 0 ? static_cast<std::size_t>(length) % frameBytes : 0;
  if (rest) std::memset(stream, 0, rest);
  buffersFilled_.fetch_add(1);
}

}  // namespace engine
