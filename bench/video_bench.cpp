// Video decode cost per displayed frame. Two MPEG-4 clips (320x180 and 1280x720, a moving
// pattern, 2 s at 25 fps) are encoded at start; the shipped 320x180 H.264 dev-server clip runs too.
// (1) Decode + convert to RGBA, as the player does per frame, and the conversion alone, against a
// plain memcpy of one RGBA frame of the same size; what Prepare costs the frame it runs in. (2) A
// whole engine frame with a playing player drawing into a full-screen raw image offscreen (decode,
// convert, texture upload, draw) against the same frame with the player paused (draw only): the
// difference is what a playing video adds to a frame. Times are wall time (the decoder's frame
// threads do part of the work off the calling thread), each the median of five interleaved runs.

#include <benchmark/benchmark.h>

#include "bench_report.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/app/application.h"
#include "platform/media/texture.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_player.h"
#include "platform/media/video_writer.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/render_system.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"

namespace {

using namespace engine;

struct Size {
  int width, height;
  const char* name;
};
constexpr Size kSizes[] = {{320, 180, "320x180 mpeg4"}, {1280, 720, "1280x720 mpeg4"}};
constexpr const char* kShipped = "320x180 h264 (dev server)";

/// The clips, written once per run into a temporary folder.
struct Clips {
  std::filesystem::path dir;
  std::vector<std::filesystem::path> files;

  Clips() {
    dir = std::filesystem::temp_directory_path() /
          ("orchard-video-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Size& s : kSizes) {
      const auto file = dir / (std::to_string(s.width) + "x" + std::to_string(s.height) + ".mp4");
      const VideoWriteOptions options{.width = s.width,
                                      .height = s.height,
                                      .frameRate = 25,
                                      .frameCount = 50,
                                      .keyFrameInterval = 25,
                                      .quantizer = 5};
      auto written = WriteVideo(file, options, [&](int i, std::span<std::uint8_t> rgba) {
        for (int y = 0; y < s.height; ++y) {
          for (int x = 0; x < s.width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * s.width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x + i * 6);
            p[1] = static_cast<std::uint8_t>(y * 2 + i * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) + i);
            p[3] = 255;
          }
        }
      });
      if (!written) std::fprintf(stderr, "%s\n", written.error().message.c_str());
      files.push_back(file);
    }
    files.push_back(Application::DefaultContentDir() / "dev-server/videos/promo_orchard.mp4");
  }
  ~Clips() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static Clips& Get() {
    static Clips clips;
    return clips;
  }
};

const char* NameOf(std::int64_t i) { return i < 2 ? kSizes[i].name : kShipped; }

void BM_DecodeConvert(benchmark::State& state) {
  auto opened = VideoDecoder::Open(Clips::Get().files[static_cast<std::size_t>(state.range(0))]);
  if (!opened) {
    state.SkipWithError(opened.error().message.c_str());
    return;
  }
  VideoDecoder& video = *opened.value();
  Texture target;
  target.width = video.info().width;
  target.height = video.info().height;
  for (auto _ : state) {
    auto next = video.DecodeNext();
    if (next && !next.value()) {
      state.PauseTiming();
      (void)video.Rewind();
      state.ResumeTiming();
      next = video.DecodeNext();
    }
    if (!next || !next.value()) {
      state.SkipWithError("decoding failed");
      return;
    }
    video.Present();
    video.ConvertPresented(target);
    benchmark::DoNotOptimize(target.pixels.data());
  }
  state.SetLabel(NameOf(state.range(0)));
}

// What Prepare costs the frame it is called in: open, stream information, frame count, first frame.
void BM_Open(benchmark::State& state) {
  const auto& file = Clips::Get().files[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    auto opened = VideoDecoder::Open(file);
    if (!opened || !opened.value()->DecodeNext()) {
      state.SkipWithError("cannot open the clip");
      return;
    }
  }
  state.SetLabel(NameOf(state.range(0)));
}

// The RGBA conversion alone, over one decoded frame again and again.
void BM_Convert(benchmark::State& state) {
  auto opened = VideoDecoder::Open(Clips::Get().files[static_cast<std::size_t>(state.range(0))]);
  if (!opened || !opened.value()->DecodeNext()) {
    state.SkipWithError("no frame to convert");
    return;
  }
  VideoDecoder& video = *opened.value();
  video.Present();
  Texture target;
  target.width = video.info().width;
  target.height = video.info().height;
  for (auto _ : state) {
    video.ConvertPresented(target);
    benchmark::DoNotOptimize(target.pixels.data());
  }
  state.SetLabel(NameOf(state.range(0)));
}

void BM_Memcpy(benchmark::State& state) {
  const Size s = state.range(0) < 2 ? kSizes[state.range(0)] : Size{320, 180, kShipped};
  const std::size_t bytes = static_cast<std::size_t>(s.width) * s.height * 4;
  std::vector<std::uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(NameOf(state.range(0)));
}

/// An engine drawing one full-screen raw image at 1280x720 offscreen, fed by a video player.
struct Screenful {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  render::OffscreenBackend* backend = nullptr;
  VideoPlayer* player = nullptr;
  std::string error;

  explicit Screenful(const std::filesystem::path& clip) {
    auto b = render::OffscreenBackend::Create(1280, 720);
    if (!b) {
      error = b.error().message;
      return;
    }
    backend = b.value().get();
    render::RenderSystem::Get().SetBackend(std::move(b.value()));
    Screen::SetResolution(1280, 720);
    GameObject::Create("Main Camera")->AddComponent<Camera>();
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<ui::Canvas>();
    auto* surface = GameObject::Create("Surface");
    surface->transform()->SetParent(canvas->transform(), false);
    auto* rt = surface->AddComponent<ui::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* image = surface->AddComponent<ui::RawImage>();
    player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
    player->url = clip.string();
    player->isLooping = true;
    player->Play();
    if (!player->isPrepared()) {
      error = player->lastError();
      return;
    }
    image->texture = player->texture();
    engine->Step(1.0 / 25.0);
  }
  /// One frame of a video frame's length, so every frame shows a new picture; finished on the GPU.
  void Frame() {
    engine->Step(1.0 / 25.0);
    backend->gl().Finish();
  }
};

void RunScreenful(benchmark::State& state, bool playing) {
  Screenful s(Clips::Get().files[static_cast<std::size_t>(state.range(0))]);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  if (!playing) s.player->Pause();
  for (auto _ : state) s.Frame();
  state.SetLabel(NameOf(state.range(0)));
  render::RenderSystem::Get().SetBackend(nullptr);
}

void BM_FramePlaying(benchmark::State& state) { RunScreenful(state, true); }
void BM_FramePaused(benchmark::State& state) { RunScreenful(state, false); }

BENCHMARK(BM_DecodeConvert)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_Open)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_Convert)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_Memcpy)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_FramePlaying)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_FramePaused)->DenseRange(0, 2)->UseRealTime();

void PrintSummary(const bench::CapturingReporter& rep) {
  std::printf("\nSummary (per displayed frame, wall time; a 60 Hz frame is 16.7 ms)\n");
  std::printf("%-28s %12s %10s %10s %8s %14s %14s %12s\n", "clip", "decode+conv", "convert",
              "memcpy", "ratio", "frame playing", "frame paused", "video adds");
  for (int i = 0; i < 3; ++i) {
    const std::string arg = "/" + std::to_string(i) + "/real_time";
    const double decode = rep.NsOf("BM_DecodeConvert" + arg, 0.0);
    const double convert = rep.NsOf("BM_Convert" + arg, 0.0);
    const double copy = rep.NsOf("BM_Memcpy" + arg, 0.0);
    const double playing = rep.NsOf("BM_FramePlaying" + arg, 0.0);
    const double paused = rep.NsOf("BM_FramePaused" + arg, 0.0);
    std::printf("%-28s %9.3f ms %7.3f ms %7.3f ms %7.0fx %11.3f ms %11.3f ms %9.3f ms\n", NameOf(i),
                decode / 1e6, convert / 1e6, copy / 1e6, copy > 0 ? decode / copy : 0.0,
                playing / 1e6, paused / 1e6, (playing - paused) / 1e6);
  }
  for (int i = 0; i < 3; ++i) {
    const double open = rep.NsOf("BM_Open/" + std::to_string(i) + "/real_time", 0.0);
    std::printf("prepare (open, count, first frame), %s: %.3f ms\n", NameOf(i), open / 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithSummary(argc, argv, PrintSummary, true, bench::Interleave{5});
}
