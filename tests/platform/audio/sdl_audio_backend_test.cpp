// The SDL2 back end on SDL's disk driver (raw PCM to a file). Most checks pump the device
// callback directly while the device stays paused, so they do not depend on the device thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_audio_backend.h"
#include "support/world.h"

namespace {

using audio_test::AudioTest;
using engine::SdlAudioBackend;

/// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  // Only the pointer is kept, so the name must outlive this object; the callers here pass string
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may not survive the change. If the variable was unset, old_ stays empty.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that did not exist is removed again. Setting it to an empty string would leave it
    // defined, which is a different state.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, at the end of its own scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The volume of 0.5 is the peak the tests look for. At 48000 frames a second, 0.25 s gives 12000
// frames.
std::shared_ptr<engine::AudioClip> Tone440(float seconds) {
  engine::ToneSettings t;
  t.frequency = 440;
  t.duration = seconds;
  t.volume = 0.5f;
  t.sampleRate = 48000;
  return engine::AudioClip::Tone(t).value();
}

class SdlDiskTest : public AudioTest {
 protected:
  // Calls the device callback on the test's own thread and returns the samples in order. A frame
  // is two floats, so 8 bytes: 1024 frames make 8192 bytes, which add 2048 floats per round. Open
  // the device with start = false, or its own thread would take buffers in between.
  std::vector<float> Pump(SdlAudioBackend& sdl, int buffers) {
    std::vector<float> all;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sdl.bufferFrames()) * 8);
    for (int i = 0; i < buffers; ++i) {
      sdl.Fill(bytes.data(), static_cast<int>(bytes.size()));
      const std::size_t at = all.size();
      all.resize(at + bytes.size() / sizeof(float));
      std::memcpy(all.data() + at, bytes.data(), bytes.size());
    }
    return all;
  }

  // Declaration order matters: file is built from dir, and output from file. Destruction runs in
  // reverse, so the variables are restored before the directory goes. The base fixture is built
  // before any of these are set.
  engine::testing::TempDir dir;
  std::string file = (dir.path() / "out.pcm").string();
  ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv output{"SDL_DISKAUDIOFILE", file};
  ScopedEnv delay{"SDL_DISKAUDIODELAY", "1"};
};

TEST_F(SdlDiskTest, PumpedCallbackCarriesAPlayedToneUntilItEnds) {
  auto opened = SdlAudioBackend::Open({.sampleRate = 48000, .bufferFrames = 1024, .start = false});
  ASSERT_TRUE(opened) << opened.error().message;
  // The raw pointer is taken before ownership moves to the audio system below. It stays usable
  // only while that backend is the one in use.
  SdlAudioBackend* sdl = opened.value().get();
  EXPECT_EQ(sdl->driver(), "disk");
  EXPECT_EQ(sdl->mixer().sampleRate(), 48000);
  audio().UseBackend(std::move(opened.value()));

  engine::AudioSource* s = Source();
  s->clip = Tone440(0.25f);
  s->Play();
  const auto pcm = Pump(*sdl, 12);  // 12 x 1024 frames: just past the 12000-frame tone
  float peak = 0;
  int changes = 0;
  // Samples are interleaved: index 2k is one side of frame k and 2k + 1 the other.
  for (std::size_t k = 0; k < pcm.size() / 2; ++k) {
    ASSERT_EQ(pcm[2 * k], pcm[2 * k + 1]) << "a mono clip sounds the same on both sides";
    peak = std::max(peak, std::abs(pcm[2 * k]));
    // A sine changes sign twice per period, so 440 Hz over 0.25 s is 110 periods and 220 changes.
    // The bound of 12000 keeps the silence after the tone out of the count.
    if (k > 0 && k < 12000) changes += (pcm[2 * k - 2] < 0) != (pcm[2 * k] < 0) ? 1 : 0;
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  EXPECT_NEAR(changes, 220, 3) << "440 Hz for a quarter second";
  // Starts one frame past the nominal end, so a tone that ends a frame late still passes; the rest
  // of the 12288 frames must be exact silence.
  for (std::size_t k = 12001; k < pcm.size() / 2; ++k) ASSERT_EQ(pcm[2 * k], 0.f) << k;

  EXPECT_TRUE(s->isPlaying()) << "the frame has not looked at the mixer yet";
  world.Step();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(sdl->mixer().voiceCount(), 0u);
}

TEST_F(SdlDiskTest, TheDeviceThreadWritesTheToneToTheDiskFile) {
  {
    auto opened = SdlAudioBackend::Open({});
    ASSERT_TRUE(opened) << opened.error().message;
    SdlAudioBackend* sdl = opened.value().get();
    audio().UseBackend(std::move(opened.value()));
    engine::AudioSource* s = Source();
    s->clip = Tone440(0.25f);
    // Looping keeps the tone sounding however long the device thread takes to come round.
    s->loop = true;
    const auto before = sdl->buffersFilled();
    s->Play();
    // The disk driver writes a buffer after the callback that filled it returns, so two more
    // callbacks mean at least one buffer with the tone is in the file.
    while (sdl->buffersFilled() < before + 2) std::this_thread::yield();
    // The device has to be closed before the file is read below, so that nothing is still writing
    // to it. From here on sdl points to a destroyed backend.
    audio().UseBackend(std::make_unique<engine::NullAudioBackend>());  // closes the device
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 0u);
  EXPECT_EQ(bytes.size() % 8, 0u) << "whole float stereo frames";
  std::vector<float> pcm(bytes.size() / sizeof(float));
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(float));
  float peak = 0;
  for (float v : pcm) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

TEST(SdlChoiceTest, TheSettingPicksSdlAndAFailedDeviceFallsBackWithOneWarning) {
  struct Case {
    const char* driver;
    const char* expected;
  };
  // SDL's dummy driver opens without sound hardware, so the SDL backend is kept. An unknown driver
  // name makes opening fail, which leads to the null backend and the single warning.
  const Case cases[] = {{"dummy", "sdl"}, {"no-such-driver", "null"}};
  engine::AudioSystem::SetDefaultBackend(engine::AudioBackendKind::Sdl);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    // Declared before the world so that the variable is already set when the audio system chooses
    // its backend, and is restored only after the world is gone.
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    engine::testing::World world;
    auto& audio = world.engine().System<engine::AudioSystem>();
    EXPECT_EQ(audio.backend().name(), c.expected);
    int warnings = 0;
    for (const auto& line : world.logs()) {
      warnings +=
          line.level == engine::LogLevel::Warning && line.text.find("audio") != std::string::npos;
    }
    EXPECT_EQ(warnings, std::string_view(c.expected) == "null" ? 1 : 0);
    auto* s = world.Add<engine::AudioSource>();
    s->clip = Tone440(0.1f);
    s->Play();
    EXPECT_TRUE(s->isPlaying()) << "sources work either way";
    // Runs past the 0.1 s tone, so its end is also reached on both backends.
    world.RunFor(0.2);
  }
  // The default is static and would otherwise carry over into later tests in the same process.
  engine::AudioSystem::SetDefaultBackend(engine::AudioBackendKind::Null);
}

}  // namespace
