// Clips from generated tones and WAV bytes, the "sound:" loader, and the errors bad files give.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/content.h"
#include "support/world.h"

namespace {

using audio_test::Pcm16;
using audio_test::Wav;
using audio_test::WavFormat;
using engine::AudioClip;
using engine::ToneSettings;
using engine::Waveform;

// Checks AudioClip along each way a clip is made here: Tone from settings, Parse from JSON text,
// FromWav from bytes, and the content loader from files on disk. Each gives a result holding a
// clip or an error, so a test asserts the result first and then reads samples, or searches the
// message for a phrase. Generated tones are judged by sign changes and peak rather than sample by
// sample, while WAV bytes have exact expected values. The allocation test swaps SDL's process-wide
// allocator during a decode, and the asset tests write files into a temporary content directory
// that a World reads.
int SignChanges(const std::vector<float>& s) {
  int n = 0;
  // Zero counts as non-negative, so {0.5, -0.5, 0} gives 2 and a run of zeros adds nothing.
  // Starting at 1 makes empty and one-sample input give 0.
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
  return n;
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  // Taking the magnitude lets a negative half-wave count as much as a positive one; empty input
  // leaves the peak at 0.
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

TEST(AudioClipTest, TonesHaveTheirPitchLengthAndLevel) {
  for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Triangle}) {
    SCOPED_TRACE(static_cast<int>(w));
    ToneSettings t;
    t.waveform = w;
    t.frequency = 1000;
    t.duration = 0.5f;
    t.volume = 0.5f;
    t.sampleRate = 48000;
    auto clip = AudioClip::Tone(t);
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_EQ(clip.value()->channels, 1);
    // 0.5 s at 48000 Hz is 24000 frames.
    EXPECT_EQ(clip.value()->frames(), 24000u);
    EXPECT_DOUBLE_EQ(clip.value()->length(), 0.5);
    const auto& s = clip.value()->samples;
    // 1000 Hz for 0.5 s is 500 cycles, each crossing zero twice, hence 1000. The margin of 3
    // absorbs crossings gained or lost at the two ends.
    EXPECT_NEAR(SignChanges(s), 1000, 3) << "two per cycle";
    EXPECT_LE(Peak(s), 0.5f + 1e-6f);
    // The floor matters as much as the ceiling: without it a silent or far too quiet clip would
    // pass the peak check.
    EXPECT_GE(Peak(s), 0.49f);
    EXPECT_FLOAT_EQ(s.front(), 0.f) << "the attack starts from silence";
    EXPECT_LT(std::abs(s.back()), 0.01f) << "the release ends near silence";
  }
}

TEST(AudioClipTest, NoiseFollowsItsSeedAndNotesPlayInTurn) {
  ToneSettings t;
  t.waveform = Waveform::Noise;
  t.duration = 0.1f;
  t.seed = 7;
  auto a = AudioClip::Tone(t);
  auto b = AudioClip::Tone(t);
  // Only the seed differs between b and c, so a difference in the samples can come from nothing
  // else.
  t.seed = 8;
  auto c = AudioClip::Tone(t);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a.value()->samples, b.value()->samples);
  EXPECT_NE(a.value()->samples, c.value()->samples);
  EXPECT_LE(Peak(a.value()->samples), t.volume);

  ToneSettings low, high;
  low.frequency = 500;
  high.frequency = 2000;
  low.duration = high.duration = 0.25f;
  low.sampleRate = high.sampleRate = 48000;
  const ToneSettings notes[] = {low, high};
  // An array of settings makes one clip with the notes end to end: 0.25 s each at 48000 Hz, so
  // 12000 frames per note.
  auto run = AudioClip::Tone(notes);
  ASSERT_TRUE(run);
  const auto& s = run.value()->samples;
  // Must stop the test on failure, since the slices below cut at sample 12000.
  ASSERT_EQ(s.size(), 24000u);
  // Each half is counted alone to prove the order: 500 Hz for 0.25 s crosses zero 250 times, 2000
  // Hz crosses 1000 times. Swapped notes would fail both checks.
  EXPECT_NEAR(SignChanges({s.begin(), s.begin() + 12000}), 250, 3);
  EXPECT_NEAR(SignChanges({s.begin() + 12000, s.end()}), 1000, 3);
}

TEST(AudioClipTest, ToneDescriptionsReadEveryField) {
  auto clip = AudioClip::Parse(R"({"waveform": "square", "frequency": 200, "duration": 0.1,
      "volume": 0.3, "sampleRate": 22050, "seed": 3,
      "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}})",
                               "Buzz.sound.json");
  ASSERT_TRUE(clip) << clip.error().message;
  EXPECT_EQ(clip.value()->sampleRate, 22050);
  // 22050 Hz for 0.1 s is 2205 frames, so rate and duration were both read from the text.
  EXPECT_EQ(clip.value()->frames(), 2205u);
  // With attack, decay and release at 0 and sustain at 1 the envelope is flat, so the square wave
  // sits at its volume of 0.3 from the first sample.
  EXPECT_FLOAT_EQ(clip.value()->samples.front(), 0.3f) << "no attack: full level at once";
  EXPECT_FLOAT_EQ(Peak(clip.value()->samples), 0.3f);

  auto notes = AudioClip::Parse(
      R"({"notes": [{"frequency": 440, "duration": 0.1}, {"frequency": 880, "duration": 0.2}]})",
      "Run.sound.json");
  ASSERT_TRUE(notes) << notes.error().message;
  // The notes add up, 0.1 s plus 0.2 s; the tolerance leaves room for rounding to whole frames.
  EXPECT_NEAR(notes.value()->length(), 0.3, 1e-4);
}

TEST(AudioClipTest, BadToneDescriptionsAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* mention;
  };
  // Each mention is a fragment of the expected message, enough to tell which key or rule refused
  // the text. The two 50 second notes are each under 60 seconds but total 100, so the limit has to
  // apply to the sum.
  const Case cases[] = {
      {"{", "invalid JSON: parse error at line 1, column 2"},
      {"[1, 2]", "expected a JSON object"},
      {R"({"pitch": 2})", "pitch: unknown key"},
      {R"({"waveform": "saw"})", "waveform"},
      {R"({"frequency": 0})", "frequency"},
      {R"({"frequency": 30000})", "half the sample rate"},
      {R"({"frequency": "high"})", "frequency: expected a number"},
      {R"({"duration": 0})", "duration"},
      {R"({"duration": 1e6})", "duration"},
      {R"({"volume": 1.5})", "volume"},
      {R"({"sampleRate": 1000})", "sampleRate"},
      {R"({"sampleRate": 44100.5})", "sampleRate"},
      {R"({"seed": -1})", "seed"},
      {R"({"envelope": {"sustain": 2}})", "sustain"},
      {R"({"envelope": {"hold": 1}})", "envelope.hold: unknown key"},
      {R"({"envelope": 3})", "envelope"},
      {R"({"notes": []})", "notes"},
      {R"({"notes": [{"frequency": 440, "duration": 0.1}], "frequency": 300})", "either notes"},
      {R"({"notes": [{"frequency": 440, "duration": 50}, {"frequency": 440, "duration": 50}]})",
       "60 seconds"},
      {R"({"notes": [7]})", "notes[0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto clip = AudioClip::Parse(c.text, "Bad.sound.json");
    ASSERT_FALSE(clip);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the message has to open with the name given to Parse.
    EXPECT_EQ(clip.error().message.rfind("Bad.sound.json: ", 0), 0u) << clip.error().message;
    EXPECT_NE(clip.error().message.find(c.mention), std::string::npos) << clip.error().message;
  }
}

TEST(AudioClipTest, WavFilesDecodeToFloatSamples) {
  struct Case {
    const char* what;
    WavFormat format;
    std::vector<std::uint8_t> data;
    int channels;
    std::vector<float> expected;
  };
  const float third = 1.f / 3.f;
  std::vector<std::uint8_t> floats(4 * sizeof(float));
  const float fv[] = {0.5f, -0.25f, third, -1.f};
  std::memcpy(floats.data(), fv, sizeof(fv));
  // Expected values follow from each format's scale. 16-bit divides by 32768, so 16384 gives 0.5
  // and 32767 stays just under 1. 8-bit is unsigned around 128, so 192 gives (192 - 128) / 128 =
  // 0.5 and 0 gives -1. 24-bit is little-endian, so 00 00 40 is 0x400000, half of 2^23, and 00 00
  // C0 is its negative.
  const Case cases[] = {
      {"16-bit mono",
       {1, 1, 8000, 16},
       Pcm16({0, 16384, -16384, -32768, 32767}),
       1,
       {0.f, 0.5f, -0.5f, -1.f, 32767.f / 32768.f}},
      {"8-bit stereo", {1, 2, 11025, 8}, {128, 192, 64, 0}, 2, {0.f, 0.5f, -0.5f, -1.f}},
      {"float stereo", {3, 2, 48000, 32}, floats, 2, {0.5f, -0.25f, third, -1.f}},
      {"24-bit mono", {1, 1, 44100, 24}, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}, 1, {0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::FromWav(Wav(c.format, c.data));
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_EQ(clip.value()->sampleRate, static_cast<int>(c.format.rate));
    EXPECT_EQ(clip.value()->channels, c.channels);
    // The sample count covers all channels, so the four stereo values are two frames. A mismatch
    // has to stop here, before the loop indexes both vectors.
    ASSERT_EQ(clip.value()->samples.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(clip.value()->samples[i], c.expected[i], 1e-4) << i;
    }
  }
}

TEST(AudioClipTest, MalformedAndOversizedWavsAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* mention;
  };
  auto header = Wav({}, Pcm16({1, 2, 3}));
  // The first 12 bytes are the RIFF tag, its size and the WAVE tag, with no chunk after them.
  const std::vector<std::uint8_t> riffOnly(header.begin(), header.begin() + 12);
  // The fmt body runs from byte 20 to 36, so a cut at 30 leaves 10 of its 16 bytes.
  const std::vector<std::uint8_t> cutInFmt(header.begin(), header.begin() + 30);
  // At 1000 Hz, 8-bit mono, one byte is one millisecond, so this is 601 seconds, one past the
  // limit of 600. The value 128 is silence in unsigned 8-bit.
  std::vector<std::uint8_t> tenMinutes(601 * 1000, 128);
  const Case cases[] = {
      {"no bytes", {}, "no bytes"},
      {"not RIFF", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', '!', '!'}, "cannot decode"},
      {"RIFF header only", riffOnly, "cannot decode"},
      {"cut inside fmt", cutInFmt, "cannot decode"},
      {"no channels", Wav({1, 0, 8000, 16}, Pcm16({1, 2})), "cannot decode"},
      {"MP3 inside", Wav({0x55, 1, 8000, 16}, Pcm16({1, 2})), "cannot decode"},
      {"12-bit PCM", Wav({1, 1, 8000, 12}, Pcm16({1, 2})), "cannot decode"},
      {"too long", Wav({1, 1, 1000, 8}, tenMinutes), "over the limit of 600"},
      {"rate too low", Wav({1, 1, 100, 8}, {1, 2, 3}), "not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::FromWav(c.bytes);
    ASSERT_FALSE(clip);
    EXPECT_NE(clip.error().message.find(c.mention), std::string::npos) << clip.error().message;
  }
  // A data chunk that claims more than the file holds gives what is there, nothing more.
  auto cut = AudioClip::FromWav(Wav({}, Pcm16({16384, 16384}), 1 << 30));
  ASSERT_TRUE(cut) << cut.error().message;
  EXPECT_EQ(cut.value()->samples, (std::vector<float>{0.5f, 0.5f}));

  // One byte over the limit. The zero bytes are no WAV either, so the message has to show that
  // size was the reason.
  const std::vector<std::uint8_t> huge(AudioClip::kMaxFileBytes + 1);
  auto clip = AudioClip::FromWav(huge);
  ASSERT_FALSE(clip);
  EXPECT_NE(clip.error().message.find("over the limit"), std::string::npos);
}

// Records the largest single request SDL makes of the allocator while it decodes.
class SdlAllocationWatch {
 public:
  // The original functions have to be saved before the wrappers go in, because the wrappers
  // forward to them. Only one watch may live at a time: a second would save Malloc as malloc_,
  // which would then call itself without end.
  SdlAllocationWatch() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    // The maximum is static and outlives each watch, so it starts over here.
    largest_ = 0;
    // The original free is passed unchanged. Blocks come from the original allocator, so they can
    // be released during the watch or after it.
    SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, free_);
  }
  ~SdlAllocationWatch() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
  std::size_t largest() const { return largest_; }

 private:
  static void* Malloc(std::size_t n) {
    // Noted before the call is forwarded, so a request that the allocator refuses still counts.
    largest_ = std::max(largest_, n);
    return malloc_(n);
  }
  static void* Calloc(std::size_t count, std::size_t n) {
    largest_ = std::max(largest_, count * n);
    return calloc_(count, n);
  }
  static void* Realloc(void* p, std::size_t n) {
    largest_ = std::max(largest_, n);
    return realloc_(p, n);
  }
  // Static because SDL takes plain function pointers, which carry no object to find these through.
  static inline SDL_malloc_func malloc_ = nullptr;
  static inline SDL_calloc_func calloc_ = nullptr;
  static inline SDL_realloc_func realloc_ = nullptr;
  static inline SDL_free_func free_ = nullptr;
  static inline std::size_t largest_ = 0;
};

// SDL allocates what a chunk header claims before reading it: a 184-byte file once asked for
// 3.6 GB. Sizes are checked against the file first.
TEST(AudioClipTest, ChunkSizesAreCheckedAgainstTheFileBeforeDecoding) {
  constexpr std::uint32_t kClaim = 0xD6D6D6D6u;
  // Inserts a chunk between the 12-byte RIFF header and the rest of the WAV. The id has to have
  // four characters, and 140 zero bytes follow whatever size is declared, so the claim and the
  // content can disagree.
  auto withChunk = [](const char* id, std::uint32_t size, const std::vector<std::uint8_t>& wav) {
    std::vector<std::uint8_t> b(wav.begin(), wav.begin() + 12);
    b.insert(b.end(), id, id + 4);
    audio_test::Put32(b, size);
    b.resize(b.size() + 140, 0);
    b.insert(b.end(), wav.begin() + 12, wav.end());
    return b;
  };
  const auto good = Wav({}, Pcm16({16384, 16384}));
  auto hugeFmt = good;
  // Bytes 16 to 19 hold the fmt chunk's size, after the 12-byte header and the four-character id.
  // This writes the same value as kClaim.
  hugeFmt[16] = 0xD6, hugeFmt[17] = 0xD6, hugeFmt[18] = 0xD6, hugeFmt[19] = 0xD6;
  hugeFmt.resize(184, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* mention;  // empty: decodes
  };
  const Case cases[] = {
      {"fmt claims gigabytes", hugeFmt, "\"fmt \" chunk claims 3604403926 bytes"},
      {"LIST before fmt claims gigabytes", withChunk("LIST", kClaim, good), "\"LIST\" chunk"},
      {"data claims gigabytes", Wav({}, Pcm16({16384, 16384}), kClaim), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so one case's largest request can't hide in another's.
    SdlAllocationWatch watch;
    auto clip = AudioClip::FromWav(c.bytes);
    // One MiB is far above what these small files need and far below the claimed 3.6 GB. Refused
    // and decoded files are both held to it.
    EXPECT_LT(watch.largest(), std::size_t{1} << 20);
    if (*c.mention == '\0') {
      ASSERT_TRUE(clip) << clip.error().message;
      EXPECT_EQ(clip.value()->samples, (std::vector<float>{0.5f, 0.5f}));
    } else {
      ASSERT_FALSE(clip);
      EXPECT_NE(clip.error().message.find(c.mention), std::string::npos) << clip.error().message;
    }
  }
}

class SoundAssetTest : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::vector<std::uint8_t>& bytes) {
    // An output stream doesn't create folders, so "sounds" has to exist first. The stream is a
    // temporary that closes at the end of its statement, leaving the file complete for a Load that
    // follows.
    std::filesystem::create_directories((dir.path() / rel).parent_path());
    std::ofstream(dir.path() / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const std::string& rel, const std::string& text) {
    Write(rel, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The clip, or null with `error` set: the cases below compare clips and read messages.
  std::shared_ptr<AudioClip> Load(const std::string& name, std::string& error) {
    auto clip = engine::Content::Load<AudioClip>(name);
    if (clip) return clip.value();
    error = clip.error().message;
    return nullptr;
  }

  engine::testing::TempDir dir;
  // Members are initialised in the order they are declared, and this one exists for its side
  // effect: build.json is written after dir exists and before World is built on it. Moving any of
  // the three breaks that.
  bool written = (Write("build.json", std::string(R"({"scenes": []})")), true);
  engine::testing::World world{{.contentDir = dir.path()}};
};

TEST_F(SoundAssetTest, SoundsComeFromWavFilesOrToneDescriptions) {
  Write("sounds/Beep.wav", Wav({}, Pcm16({0, 8192, 16384})));
  Write("sounds/Hum.sound.json", std::string(R"({"frequency": 100, "duration": 0.5})"));
  Write("sounds/Both.wav", Wav({}, Pcm16({0})));
  Write("sounds/Both.sound.json", std::string(R"({"duration": 0.5})"));
  std::string error;
  auto beep = Load("Beep", error);
  ASSERT_TRUE(beep) << error;
  EXPECT_EQ(beep->name, "Beep");
  EXPECT_EQ(beep->frames(), 3u);
  // Compares pointers, so a second decode with equal samples would fail.
  EXPECT_EQ(Load("Beep", error), beep) << "loaded once per engine";
  auto hum = Load("Hum", error);
  ASSERT_TRUE(hum) << error;
  EXPECT_NEAR(hum->length(), 0.5, 1e-4);
  auto both = Load("Both", error);
  ASSERT_TRUE(both) << error;
  // The WAV has a single frame and the description asks for half a second, so the frame count
  // tells which one was loaded.
  EXPECT_EQ(both->frames(), 1u) << "a WAV file wins over a description of the same name";
}

TEST_F(SoundAssetTest, MissingBadAndUnsafeSoundsNameTheProblem) {
  // Twelve bytes shaped like a RIFF header with no chunks behind it.
  Write("sounds/Broken.wav", std::string("RIFF....WAVE"));
  Write("sounds/Wrong.sound.json", std::string(R"({"waveform": 5})"));
  struct Case {
    const char* name;
    std::vector<std::string> mentions;
  };
  // "../build" points out of the sounds folder towards the build.json the fixture wrote, yet the
  // name itself is refused. A missing sound has to list both file names that were tried.
  const Case cases[] = {
      {"Nothing", {"Nothing.wav", "Nothing.sound.json", "no sound"}},
      {"Broken", {"Broken.wav", "cannot decode"}},
      {"Wrong", {"Wrong.sound.json", "waveform"}},
      {"../build", {"invalid asset name"}},
      {"", {"invalid asset name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Load(c.name, error));
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
  }
}

TEST(ShippedSoundsTest, EveryShippedSoundLoads) {
  engine::testing::World world;
  for (const auto& entry :
       std::filesystem::directory_iterator(engine::Application::DefaultContentDir() / "sounds")) {
    std::string name = entry.path().filename().string();
    // Cuts at the first dot, so both "X.wav" and "X.sound.json" become the asset name "X".
    name = name.substr(0, name.find('.'));
    SCOPED_TRACE(name);
    auto clip = engine::Content::Load<AudioClip>(name);
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_GT(clip.value()->length(), 0.0);
  }
  // Asked for by name, since the loop over the folder wouldn't notice a file that is gone. This
  // also goes through the lookup by kind instead of by type.
  for (const char* name : {"Click", "TaskComplete"}) {
    auto clip = engine::Content::LoadAsset("sound", name);
    EXPECT_TRUE(clip) << clip.error().message;
  }
}

}  // namespace
