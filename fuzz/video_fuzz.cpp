// libFuzzer target for video files: the probe (container, stream, frame count, rate, size), then
// a few frames decoded, drawn into a small texture, rewound and decoded again. Beyond not
// crashing: what the probe accepts is within the picture limits with a usable rate, frame times
// never go back, and every refusal gives a reason.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_target.h"
#include "platform/media/texture.h"
#include "platform/media/video_decoder.h"

namespace {
// Enough to cross a key-frame interval or two; more only slows each input.
constexpr int kFramesPerInput = 30;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::Texture;
  auto opened = engine::VideoDecoder::OpenMemory(std::span(data, size), "fuzz");
  if (!opened) {
    if (opened.error().message.empty()) __builtin_trap();
    return 0;
  }
  engine::VideoDecoder& video = *opened.value();
  const engine::VideoInfo& info = video.info();
  if (info.width <= 0 || info.height <= 0 || info.width > Texture::kMaxDimension ||
      info.height > Texture::kMaxDimension || info.frameCount <= 0 ||
      !(info.frameRate >= 0.1 && info.frameRate <= 1000.0) || !std::isfinite(info.duration) ||
      info.duration <= 0.0) {
    __builtin_trap();
  }
  Texture target;
  target.width = 16;
  target.height = 9;
  for (int pass = 0; pass < 2; ++pass) {
    double last = -1.0;
    for (int i = 0; i < kFramesPerInput; ++i) {
      auto next = video.DecodeNext();
      if (!next) {
        if (next.error().message.empty()) __builtin_trap();
        return 0;
      }
      if (!next.value()) break;
      if (video.pendingTime() < last) __builtin_trap();
      last = video.pendingTime();
      video.Present();
      video.ConvertPresented(target);
      if (target.pixels.size() != 16u * 9 * 4) __builtin_trap();
    }
    if (!video.Rewind()) return 0;
  }
  return 0;
}
