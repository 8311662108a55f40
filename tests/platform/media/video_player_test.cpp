// The video player on clips encoded here (MPEG-4 in .mp4 and .avi, one flat colour per frame):
// probing, playback on game and real time, looping, the notifications, the per-update decode cap,
// and bad files reported, never crashed on.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/video_decoder.h"
#include "platform/media/video_player.h"
#include "platform/media/video_writer.h"
#include "platform/runtime/time.h"
#include "support/world.h"

namespace engine {
namespace {

// Encodes short clips whose frames each have their own flat colour, so that the colour at the
// centre of a player's texture tells which frame is showing. The clips are written once for the
// suite and shared; each test gets its own world and makes players in it through MakePlayer, which
// wires their notifications to counters in the fixture. Tests then step the world by known amounts
// and compare three things: the player's clock, its frame number and the colour really shown.
// Notifications are raised during updates, so a test must step before it reads the counters.
struct Rgb {
  int r, g, b;
};

constexpr int kFrames = 10, kRate = 25, kW = 64, kH = 48;
// 0.04 s a frame, which makes the ten-frame clip 0.4 s long; the expected frames and times below
// follow from these two numbers.
constexpr double kFrameTime = 1.0 / kRate;
// Far enough apart that a frame is never taken for its neighbour after YUV rounding.
constexpr Rgb kColours[kFrames] = {{220, 30, 30},  {30, 200, 40},  {30, 40, 220},   {230, 220, 40},
                                   {200, 40, 200}, {40, 210, 210}, {250, 250, 250}, {20, 20, 20},
                                   {240, 130, 30}, {120, 60, 160}};

void FillFrame(int index, std::span<std::uint8_t> rgba) {
  const Rgb c = kColours[index % kFrames];
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<std::uint8_t>(c.r);
    rgba[i + 1] = static_cast<std::uint8_t>(c.g);
    rgba[i + 2] = static_cast<std::uint8_t>(c.b);
    rgba[i + 3] = 255;
  }
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

/// Which of the clip's frame colours the texture's centre shows, -1 for none.
int ShownFrame(const Texture& t) {
  // The frames are flat, so one pixel stands for the whole picture, and the centre stays clear of
  // the edges whatever the texture's size.
  const Color c = t.GetPixel(t.width / 2, t.height / 2);
  for (int i = 0; i < kFrames; ++i) {
    const Rgb k = kColours[i];
    // GetPixel gives channels from 0 to 1, hence the scaling by 255. All three must be close, as
    // several palette entries share a channel value: frames 0 and 8 both have 30 in blue and
    // differ mostly in green.
    if (std::abs(c.r * 255 - k.r) < 14 && std::abs(c.g * 255 - k.g) < 14 &&
        std::abs(c.b * 255 - k.b) < 14) {
      return i;
    }
  }
  return -1;
}

class VideoPlayerTest : public testing::WorldTest {
 protected:
  static void SetUpTestSuite() {
    // Must exist before Clip is called, and lives until the whole suite is done because encoding
    // for every test would be repeated work.
    dir_ = std::make_unique<testing::TempDir>();
    const VideoWriteOptions options{.width = kW,
                                    .height = kH,
                                    .frameRate = kRate,
                                    .frameCount = kFrames,
                                    .keyFrameInterval = 4};
    for (const char* name : {"clip.mp4", "clip.avi"}) {
      auto written = WriteVideo(dir_->path() / name, options, FillFrame);
      ASSERT_TRUE(written) << written.error().message;
    }
    // The colours run backwards here: frame 0 has palette entry 9, frame 1 entry 8. ShownFrame can
    // therefore tell this clip from the main one at their first frames.
    auto small =
        WriteVideo(dir_->path() / "small.mp4",
                   {.width = 32, .height = 16, .frameRate = kRate, .frameCount = 5},
                   [](int i, std::span<std::uint8_t> rgba) { FillFrame(kFrames - 1 - i, rgba); });
    ASSERT_TRUE(small) << small.error().message;
  }
  static void TearDownTestSuite() { dir_.reset(); }
  static std::filesystem::path Clip(const char* name = "clip.mp4") { return dir_->path() / name; }

  // The handlers write to the fixture, not to the player, so several players made in one test add
  // to the same counters. A test that makes more than one has to reset them or count the sum.
  // Connecting happens before the caller can prepare or play, so no notification is lost.
  VideoPlayer* MakePlayer(const std::filesystem::path& file) {
    auto* p = world.Add<VideoPlayer>("Video");
    p->url = file.string();
    p->prepareCompleted.Connect([this](VideoPlayer&) { ++prepared; });
    p->started.Connect([this](VideoPlayer&) { ++started; });
    p->loopPointReached.Connect([this](VideoPlayer&) { ++ends; });
    p->errorReceived.Connect([this](VideoPlayer&, const std::string& e) { errors.push_back(e); });
    return p;
  }

  int prepared = 0, started = 0, ends = 0;
  std::vector<std::string> errors;
  static inline std::unique_ptr<testing::TempDir> dir_;
};

TEST_F(VideoPlayerTest, ProbeCountsFramesAndReadsRateSizeAndDuration) {
  for (const char* name : {"clip.mp4", "clip.avi"}) {
    SCOPED_TRACE(name);
    auto info = ProbeVideo(Clip(name));
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->frameCount, kFrames);
    EXPECT_DOUBLE_EQ(info->frameRate, kRate);
    EXPECT_NEAR(info->duration, kFrames * kFrameTime, 1e-6);
    EXPECT_EQ(info->width, kW);
    EXPECT_EQ(info->height, kH);
    EXPECT_EQ(info->codec, "mpeg4");
  }
}

TEST_F(VideoPlayerTest, PlaysEveryFrameOnGameTimeToItsEndAndStops) {
  VideoPlayer* player = MakePlayer(Clip("clip.avi"));
  player->Prepare();
  ASSERT_TRUE(player->isPrepared()) << player->lastError();
  // Prepare does its work at once but leaves the notification to the next update, which is why the
  // count turns to 1 only after the Step below.
  EXPECT_EQ(prepared, 0) << "a handler connected after Prepare still hears it";
  EXPECT_EQ(ShownFrame(*player->texture()), 0) << "a prepared player shows its first frame";
  EXPECT_EQ(player->frameCount(), kFrames);

  world.Step();
  EXPECT_EQ(prepared, 1);
  player->Play();
  // Play defers its notification in the same way; the first step of the loop delivers it.
  EXPECT_EQ(started, 0);
  std::vector<int> seen;
  // 100 updates a second: each frame of the clip is due in exactly four of them.
  for (int i = 0; i < 60 && ends == 0; ++i) {
    world.Step(0.01);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(started, 1);
    const int shown = ShownFrame(*player->texture());
    ASSERT_EQ(shown, player->frame()) << "at " << player->time() << " s";
    // Works out the due frame from the clock alone. The 1e-6 guards against a quotient just below
    // a whole number, such as 2.9999999 at 0.12 s, and the minimum holds the last frame when 0.40
    // s would give index 10.
    EXPECT_EQ(shown, std::min(static_cast<int>(player->time() / kFrameTime + 1e-6), kFrames - 1));
    // Only changes are recorded, so a skipped frame, or one shown again after a later one, would
    // spoil the list compared below.
    if (seen.empty() || seen.back() != shown) seen.push_back(shown);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(ends, 1);
  // The end is noticed in an update, so the clock may be up to one 0.01 s step past 0.4 s; the
  // extra 0.001 is for rounding.
  EXPECT_NEAR(player->time(), kFrames * kFrameTime, 0.011) << "ends after the last frame's time";
  EXPECT_FALSE(player->isPlaying());
  world.RunFor(0.2);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ShownFrame(*player->texture()), kFrames - 1) << "the last frame stays up";

  player->Play();
  world.Step(0.01);
  // Unlike resuming from a pause, playing after the end counts as a new start.
  EXPECT_EQ(started, 2);
  EXPECT_EQ(ShownFrame(*player->texture()), 0) << "playing again starts over";
}

TEST_F(VideoPlayerTest, LoopsFromTheFirstFrameAndReportsEachLoopPoint) {
  VideoPlayer* player = MakePlayer(Clip());
  player->isLooping = true;
  player->Play();
  // Checked before any step: Play has opened the file by the time it returns.
  EXPECT_TRUE(player->isPrepared());
  world.Step(0.01);
  EXPECT_EQ(prepared, 1) << "Play prepares when nothing was prepared";
  EXPECT_EQ(started, 1);
  int wraps = 0, last = 0;
  for (int i = 0; i < 100; ++i) {  // 1 s: two and a half loops of 0.4 s
    world.Step(0.01);
    const int shown = ShownFrame(*player->texture());
    ASSERT_GE(shown, 0);
    // A frame number that falls means the clip has wrapped. Comparing with the previous update
    // also shows that the last frame was on screen just before.
    if (shown < last) {
      ++wraps;
      EXPECT_EQ(shown, 0) << "a loop starts at the first frame";
      EXPECT_EQ(last, kFrames - 1) << "after the last";
    }
    last = shown;
  }
  EXPECT_EQ(wraps, 2);
  // With looping on, the end notification comes at each wrap while the player goes on playing.
  EXPECT_EQ(ends, 2);
  EXPECT_TRUE(player->isPlaying());
  // 101 steps make 1.01 s; taking off two loops of 0.4 s leaves 0.21 s.
  EXPECT_NEAR(player->time(), 1.01 - 2 * kFrames * kFrameTime, 0.011);
}

TEST_F(VideoPlayerTest, RealTimeRunsWhileTheGameClockIsHeld) {
  struct Case {
    VideoTimeSource source;
    float timeScale;
    // Clock time gained over the 0.2 s run: game time is multiplied by the scale, so 0.5 gives 0.1
    // and 0 gives nothing, while real time gains 0.2 in both cases.
    double expected;
  };
  for (const Case c :
       {Case{VideoTimeSource::GameTime, 0.f, 0.0}, Case{VideoTimeSource::GameTime, 0.5f, 0.1},
        Case{VideoTimeSource::RealTime, 0.f, 0.2}, Case{VideoTimeSource::RealTime, 0.5f, 0.2}}) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.source) << " at " << c.timeScale);
    VideoPlayer* player = MakePlayer(Clip());
    player->timeSource = c.source;
    player->Play();
    // One step at normal speed puts every case at 0.01 s before the scale changes.
    world.Step(0.01);
    Time::timeScale = c.timeScale;
    world.RunFor(0.2, 0.01);
    EXPECT_NEAR(player->time(), 0.01 + c.expected, 1e-4);
    // The clock reads 0.01, 0.11 or 0.21 s, which divided by 0.04 gives 0.25, 2.75 or 5.25 and so
    // frames 0, 2 and 5.
    EXPECT_EQ(ShownFrame(*player->texture()), static_cast<int>((0.01 + c.expected) / kFrameTime));
    // The scale is static and outlives the player; left at 0 it would hold up the first step of
    // the next case.
    Time::timeScale = 1.f;
    player->Stop();
  }
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrameAndStopForgetsTheFile) {
  VideoPlayer* player = MakePlayer(Clip());
  player->Play();
  world.RunFor(0.1, 0.01);
  player->Pause();
  EXPECT_TRUE(player->isPaused());
  const double held = player->time();
  world.RunFor(0.2, 0.01);
  // Compared exactly, not within a tolerance, since a paused clock must not move at all.
  EXPECT_DOUBLE_EQ(player->time(), held);
  player->Play();
  world.RunFor(0.05, 0.01);
  EXPECT_NEAR(player->time(), held + 0.05, 1e-4);
  EXPECT_EQ(started, 1) << "resuming is not a new start";

  player->Stop();
  EXPECT_FALSE(player->isPrepared());
  EXPECT_EQ(player->time(), 0.0);
  player->Play();
  // No step lies between Play and this check, so the file has been opened again and its first
  // frame converted inside Play.
  EXPECT_EQ(ShownFrame(*player->texture()), 0);
}

TEST_F(VideoPlayerTest, ALongFrameDecodesAFewFramesAndConvertsOnlyTheNewest) {
  VideoPlayer* player = MakePlayer(Clip());
  player->Play();
  world.Step(0.01);
  // The revision stands in for the number of conversions: comparing it before and after the hitch
  // shows how often the pixels were rewritten.
  const std::uint32_t before = player->texture()->revision;
  // A hitch of a third of a second puts eight frames due at once.
  world.Step(Time::maximumDeltaTime);
  // One frame was decoded ahead already.
  EXPECT_LE(player->frame(), 1 + VideoPlayer::kMaxDecodesPerUpdate) << "decoding is capped";
  EXPECT_GT(player->frame(), 0);
  EXPECT_LE(player->texture()->revision, before + 1) << "one conversion per update at most";
  // These updates add only 0.003 s, so they hardly make new frames due and serve to work off the
  // backlog: the clock stays near 0.346 s, which is frame 8.
  for (int i = 0; i < 3; ++i) world.Step(0.001);
  EXPECT_EQ(player->frame(), static_cast<int>(player->time() / kFrameTime))
      << "caught up a few updates later";
  EXPECT_EQ(ShownFrame(*player->texture()), player->frame());
}

TEST_F(VideoPlayerTest, ANewUrlReplacesThePreparedFile) {
  VideoPlayer* player = MakePlayer(Clip());
  player->Play();
  world.RunFor(0.1, 0.01);
  // Kept so that the old picture can still be read once the player has moved to another file.
  const auto first = player->texture();
  player->url = Clip("small.mp4").string();
  player->Prepare();
  EXPECT_FALSE(player->isPlaying()) << "the new file waits for Play";
  EXPECT_EQ(player->frameCount(), 5);
  ASSERT_NE(player->texture(), nullptr);
  EXPECT_EQ(player->texture()->width, 32) << "the player's own texture follows the video's size";
  // First frame of the small clip, which carries the last palette colour.
  EXPECT_EQ(ShownFrame(*player->texture()), kFrames - 1);
  // 0.1 s divided by 0.04 is 2.5, so frame 2 was up when the file changed.
  EXPECT_EQ(ShownFrame(*first), 2) << "the old texture keeps its last frame";
  world.Step(0.01);
  // One notification for each file, the second delivered by the step above.
  EXPECT_EQ(prepared, 2);
}

TEST_F(VideoPlayerTest, ATargetTextureGetsFramesScaledToItsSize) {
  VideoPlayer* player = MakePlayer(Clip());
  auto target = Texture::Solid(512, 512, Color(0, 0, 0, 1));
  ASSERT_TRUE(target);
  player->targetTexture = target.value();
  player->Play();
  world.RunFor(0.1, 0.01);
  ASSERT_EQ(player->texture(), target.value());
  EXPECT_EQ(player->texture()->width, 512);
  EXPECT_EQ(ShownFrame(*player->texture()), 2);
  // A pixel near a corner would still be black if the 64 by 48 frame had been copied without
  // scaling. Frame 2 has 30 in red, so even this dark channel differs from black by more than the
  // tolerance of 14.
  const Color corner = player->texture()->GetPixel(2, 509);
  EXPECT_NEAR(corner.r * 255, kColours[2].r, 14) << "the whole target is covered";
}

TEST_F(VideoPlayerTest, BadFilesReportAClearErrorAndNeverPlay) {
  const auto good = ReadBytes(Clip());
  const auto dir = world.dataDir();
  WriteBytes(dir / "text.mp4", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(dir / "empty.mp4", {});
  WriteBytes(dir / "half.mp4",
             std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
  // The AVI stream header's 32-bit width and height (little-endian) sit 12 bytes past "strf".
  const auto avi = ReadBytes(Clip("clip.avi"));
  // Returns a copy of the good AVI whose header claims another size, leaving the picture data
  // alone. The 12 bytes skipped are the "strf" tag, the chunk's length and the header's own size
  // field, 4 bytes each.
  auto claiming = [&](std::uint32_t w, std::uint32_t h) {
    auto b = avi;
    const std::string name = "strf";
    auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
    EXPECT_NE(at, b.end());
    const auto i = static_cast<std::size_t>(at - b.begin()) + 12;
    for (int k = 0; k < 4; ++k) {
      // Lowest byte first: 9000 is 0x2328, so the bytes are 0x28, 0x23, 0, 0.
      b[i + k] = static_cast<std::uint8_t>(w >> (8 * k));
      b[i + 4 + k] = static_cast<std::uint8_t>(h >> (8 * k));
    }
    return b;
  };
  // Each file trips a different limit: 9000 is too long for one side, whereas 6000 passes on both
  // sides and is refused for the 36 million pixels they make together.
  WriteBytes(dir / "wide.avi", claiming(9000, 48));
  WriteBytes(dir / "huge.avi", claiming(6000, 6000));
  struct Case {
    const char* file;
    const char* mention;
  };
  const Case cases[] = {
      {"missing.mp4", "no such video file"},           {"text.mp4", "not a readable video"},
      {"empty.mp4", "not a readable video"},           {"half.mp4", "no video stream"},
      {"wide.avi", "over the limit of 8192 per side"}, {"huge.avi", "needs more than the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    errors.clear();
    // The counters belong to the fixture, so what the previous case left must go before a new
    // player is made.
    started = prepared = 0;
    VideoPlayer* player = MakePlayer(dir / c.file);
    player->Prepare();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_NE(player->lastError().find(c.mention), std::string::npos) << player->lastError();
    EXPECT_NE(player->lastError().find(c.file), std::string::npos) << "names the file";
    player->Play();
    world.RunFor(0.1, 0.01);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(prepared, 0);
    // Exactly one, although both Prepare and Play were called on the bad file. Players of earlier
    // cases are still in the world and feed the same list, so this also shows that they do not
    // report again.
    ASSERT_EQ(errors.size(), 1u) << "reported in the next update";
    EXPECT_EQ(errors[0], player->lastError());
    // For the missing file this yields no bytes, so the decoder is given an empty buffer.
    const auto bytes = ReadBytes(dir / c.file);
    EXPECT_FALSE(VideoDecoder::OpenMemory(bytes, c.file)) << "the bytes alone are refused too";
  }
}

}  // namespace
}  // namespace engine
