// The mixer on its own, pumped like a device: the samples it writes, where voices end, and how
// pause, pitch and rate conversion move them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio_fixture.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"

namespace {

using audio_test::Constant;
using engine::AudioClip;
using engine::Mixer;
using engine::VoiceParams;

// Pulls audio out of a Mixer in device-sized buffers, or moves it with Advance, and compares the
// result with known clips. Start returns an id that Set, Position and Stop take, with 0 meaning
// refused; a voice that runs out waits in TakeEnded until it is collected. The ramp gives each
// frame its own value, so an output sample reveals the clip position it came from, and its second
// channel is the first negated. Every test builds its own Mixer, so none depends on another.
std::shared_ptr<AudioClip> Ramp(std::size_t frames, int channels = 1, int rate = 48000) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = rate;
  clip->channels = channels;
  for (std::size_t i = 0; i < frames * channels; ++i) {
    clip->samples.push_back(static_cast<float>(i / channels) / static_cast<float>(frames) *
                            (i % channels ? -1.f : 1.f));
  }
  return clip;
}

std::vector<float> MixFrames(Mixer& m, std::size_t frames, std::size_t buffer = 512) {
  std::vector<float> out(frames * m.channels());
  for (std::size_t done = 0; done < frames; done += buffer) {
    // Samples are interleaved, so the offset counts frames times channels. The last buffer may be
    // short: 1000 frames by 64 are 15 full buffers and one of 40. The buffer size must not be 0,
    // or the loop never moves on.
    m.Mix(out.data() + done * m.channels(), std::min(buffer, frames - done));
  }
  return out;
}

TEST(MixerTest, SumsVoicesWithTheirGainsIntoBothChannels) {
  Mixer m(48000, 2);
  auto ramp = Ramp(100);
  ASSERT_NE(m.Start(ramp, {.gain = 0.5f}), 0u);
  ASSERT_NE(m.Start(Constant(1.0, 0.25f), {}), 0u);
  const auto out = MixFrames(m, 64, 64);
  for (std::size_t k = 0; k < 64; ++k) {
    // The mono ramp at gain 0.5 plus the constant 0.25, the same in both channels. Only 64 of the
    // ramp's 100 frames are mixed, so neither voice ends.
    const float expected = ramp->samples[k] * 0.5f + 0.25f;
    ASSERT_FLOAT_EQ(out[2 * k], expected) << k;
    ASSERT_FLOAT_EQ(out[2 * k + 1], expected) << k;
  }
}

TEST(MixerTest, StereoClipsKeepTheirChannelsAndMonoDevicesGetTheAverage) {
  auto stereo = Ramp(32, 2);
  Mixer two(48000, 2);
  two.Start(stereo, {});
  const auto out = MixFrames(two, 32);
  for (std::size_t k = 0; k < 32; ++k) {
    ASSERT_FLOAT_EQ(out[2 * k], stereo->samples[2 * k]);
    ASSERT_FLOAT_EQ(out[2 * k + 1], stereo->samples[2 * k + 1]);
  }
  Mixer one(48000, 1);
  one.Start(stereo, {});
  const auto mono = MixFrames(one, 32);
  for (std::size_t k = 0; k < 32; ++k) ASSERT_FLOAT_EQ(mono[k], 0.f) << "L and -L cancel";
}

TEST(MixerTest, VoicesEndAfterLengthOverPitchWhetherMixedOrAdvanced) {
  struct Case {
    int clipRate;
    float pitch;
  };
  const Case cases[] = {{48000, 1.f}, {24000, 1.f},  {44100, 1.f},
                        {48000, 2.f}, {48000, 0.5f}, {22050, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipRate << " Hz at pitch " << c.pitch);
    auto clip = Constant(0.25, 0.5f, c.clipRate);
    // Taken from the clip and not from 0.25, because the clip is a whole number of frames: 0.25 x
    // 22050 = 5512.5 becomes 5513.
    const double expected = clip->length() / c.pitch;

    Mixer mixed(48000, 2);
    mixed.Start(clip, {.pitch = c.pitch});
    const auto out = MixFrames(mixed, 48000, 500);
    std::size_t heard = 0;
    // The clip is 0.5 throughout, so a non-zero sample means the voice was still sounding.
    for (std::size_t k = 0; k < 48000; ++k) heard += out[2 * k] != 0.f ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(heard), expected * 48000, 2.0);
    auto ended = mixed.TakeEnded();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NEAR(ended[0].time, expected, 2.0 / 48000);
    EXPECT_TRUE(mixed.TakeEnded().empty()) << "reported once";
    EXPECT_EQ(mixed.voiceCount(), 0u);

    Mixer advanced(48000, 2);
    advanced.Start(clip, {.pitch = c.pitch});
    // Sixty steps make one second, past the longest case of 0.5 s. No samples are written here, so
    // the end is held to 1e-9 instead of two output frames.
    for (int i = 0; i < 60; ++i) advanced.Advance(1.0 / 60);
    ended = advanced.TakeEnded();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NEAR(ended[0].time, expected, 1e-9);
  }
}

TEST(MixerTest, ResampledOutputFollowsTheClipBetweenItsSamples) {
  // A 24 kHz ramp on a 48 kHz device: every other output sample lies halfway between two.
  auto ramp = Ramp(1000, 1, 24000);
  Mixer m(48000, 2);
  m.Start(ramp, {});
  // 1998 output frames reach clip position 998.5 at most, so each value lies between two real
  // samples. Buffers of 333 frames advance 166.5 clip samples, which makes the fraction carry over
  // from one buffer to the next.
  const auto out = MixFrames(m, 1998, 333);
  for (std::size_t k = 0; k < 1998; ++k) {
    const float expected = static_cast<float>(k) / 2.f / 1000.f;
    ASSERT_NEAR(out[2 * k], expected, 1e-6) << k;
  }
}

TEST(MixerTest, LoopsWrapAcrossBufferBoundaries) {
  auto ramp = Ramp(100);
  Mixer m(48000, 2);
  const auto id = m.Start(ramp, {.loop = true});
  // The first wrap, at frame 100, falls inside the second buffer of 64. The 1000 frames are ten
  // whole passes, so the 100 mixed after looping is off are exactly one more.
  const auto out = MixFrames(m, 1000, 64);
  for (std::size_t k = 0; k < 1000; ++k) ASSERT_FLOAT_EQ(out[2 * k], ramp->samples[k % 100]) << k;
  EXPECT_TRUE(m.TakeEnded().empty());
  m.Set(id, {.loop = false});
  MixFrames(m, 100);
  EXPECT_EQ(m.TakeEnded().size(), 1u) << "the pass under way is the last";
}

TEST(MixerTest, PausesHoldVoicesSilentInPlace) {
  Mixer m(48000, 2);
  const auto music = m.Start(Constant(1.0, 0.5f), {});
  const auto menu = m.Start(Constant(1.0, 0.25f), {.ignoreListenerPause = true});
  MixFrames(m, 480);
  m.SetListener(1.f, true);
  auto out = MixFrames(m, 4800);
  EXPECT_FLOAT_EQ(out[0], 0.25f) << "only the voice that ignores the listener's pause";
  EXPECT_NEAR(*m.Position(music), 0.01, 1e-9);
  // 480 frames are 0.01 s and 4800 are 0.1 s, so the menu voice has moved through both.
  EXPECT_NEAR(*m.Position(menu), 0.11, 1e-9);

  m.SetListener(0.5f, false);
  m.Set(menu, {.paused = true});
  out = MixFrames(m, 480);
  // 0.5 x 0.5 gives the same 0.25 as before, now from the other voice; the positions tell them
  // apart.
  EXPECT_FLOAT_EQ(out[0], 0.25f) << "the music at half the listener's volume";
  EXPECT_NEAR(*m.Position(menu), 0.11, 1e-9);

  m.Set(music, {.pitch = 0.f});
  out = MixFrames(m, 480);
  EXPECT_FLOAT_EQ(out[0], 0.f) << "pitch 0 stands still";
  EXPECT_NEAR(*m.Position(music), 0.02, 1e-9);
  // 480 + 4800 + 480 + 480 = 6240 frames, which is 0.13 s at 48000 Hz.
  EXPECT_NEAR(m.clock(), 0.13, 1e-9) << "the clock runs on through every pause";
}

TEST(MixerTest, StopReportsHowAVoiceEnded) {
  Mixer m(48000, 2);
  const auto playing = m.Start(Constant(1.0), {});
  const auto shortOne = m.Start(Constant(0.001), {});
  MixFrames(m, 480);
  const auto stopped = m.Stop(playing);
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(stopped->ranOut);
  EXPECT_NEAR(stopped->time, 0.01, 1e-9);
  const auto ranOut = m.Stop(shortOne);  // ended during the mix, stopped before it was collected
  // The short clip is 48 frames and ran out during the mix of 480, so its end time is its own
  // length and not the time of the Stop.
  ASSERT_TRUE(ranOut);
  EXPECT_TRUE(ranOut->ranOut);
  EXPECT_NEAR(ranOut->time, 0.001, 1e-9);
  EXPECT_FALSE(m.Stop(playing));
  EXPECT_FALSE(m.Position(playing));
  // Stop already handed over the short voice's ending, so it must not be reported a second time.
  EXPECT_TRUE(m.TakeEnded().empty());
}

TEST(MixerTest, RefusesEmptyClipsAndVoicesBeyondTheLimit) {
  Mixer m(48000, 2);
  EXPECT_EQ(m.Start(nullptr, {}), 0u);
  EXPECT_EQ(m.Start(std::make_shared<AudioClip>(), {}), 0u);
  auto clip = Constant(0.1);
  // One clip serves every voice. Nothing is mixed in between, so no voice ends and frees a place
  // before the limit is tested.
  for (std::size_t i = 0; i < Mixer::kMaxVoices; ++i) ASSERT_NE(m.Start(clip, {}), 0u);
  EXPECT_EQ(m.Start(clip, {}), 0u);
  EXPECT_EQ(m.voiceCount(), Mixer::kMaxVoices);
}

}  // namespace
