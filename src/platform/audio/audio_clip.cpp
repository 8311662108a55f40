// Sound clips: decoding WAV bytes through SDL (after checking each RIFF chunk against the bytes
// there) and generating tones from .sound.json descriptions. Sections: tones | .sound.json |
// WAV bytes | making clips | the asset loader.

#include "platform/audio/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"

namespace engine {
namespace {

using ClipResult = Result<std::shared_ptr<AudioClip>>;

// Two paths lead to an AudioClip. WAV bytes pass CheckRiff, are decoded by SDL and become float
// samples in FromWav; a description goes through ReadSettings and ReadNotes into Tone, which
// validates every note before AppendTone writes samples. LoadAudioClipAsset offers both under one
// asset name and is registered during static initialization. WAV and tone failures travel as Error
// values, while the JSON readers report through Fail inside ReadJson.
constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;
/// Generated tones are short effects: keep a bad file from asking for minutes of samples.
constexpr double kMaxToneSeconds = 60.0;
constexpr std::size_t kMaxNotes = 256;

// Owns the samples SDL allocates, so each early return in FromWav after the decode still frees
// them.
struct WavBuffer {
  Uint8* data = nullptr;
  ~WavBuffer() { SDL_FreeWAV(data); }
};

// SDL returns an empty string when no error is set, so that case gets a readable text too.
std::string SdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown SDL error";
}

// ---------------------------------------------------------------------------------------------
// Tones
// ---------------------------------------------------------------------------------------------

float Envelope01(const Envelope& env, float t, float duration) {
  // With attack 0.1, decay 0.1 and sustain 0.5, t = 0.05 gives 0.5 and t = 0.15 gives 1 - 0.5 *
  // 0.05 / 0.1 = 0.75. A zero attack or decay is never divided by, because its branch cannot be
  // entered.
  float level = env.sustain;
  if (t < env.attack) {
    level = t / env.attack;
  } else if (t < env.attack + env.decay) {
    level = 1.f - (1.f - env.sustain) * (t - env.attack) / env.decay;
  }
  const float left = duration - t;
  // Release scales the level reached so far instead of replacing it, so a note too short to finish
  // its attack still fades to zero without a jump.
  if (env.release > 0 && left < env.release) level *= std::max(0.f, left / env.release);
  return level;
}

// Returns an empty string for a usable tone, else the reason. The float ranges are written as
// negated conditions because NaN fails every comparison and is therefore refused as well.
std::string CheckTone(const ToneSettings& t) {
  if (t.sampleRate < 8000 || t.sampleRate > 192000) return "sampleRate must be 8000..192000";
  // Half the rate is the highest frequency the samples can represent: 22050 Hz at 44100.
  if (!(t.frequency > 0 && t.frequency <= static_cast<float>(t.sampleRate) / 2)) {
    return "frequency must be above 0 and at most half the sample rate";
  }
  if (!(t.duration > 0 && t.duration <= kMaxToneSeconds)) return "duration must be 0..60 seconds";
  if (!(t.volume >= 0 && t.volume <= 1)) return "volume must be 0..1";
  const Envelope& e = t.envelope;
  if (!(e.attack >= 0 && e.decay >= 0 && e.release >= 0 && e.attack <= kMaxToneSeconds &&
        e.decay <= kMaxToneSeconds && e.release <= kMaxToneSeconds)) {
    return "envelope times must be 0..60 seconds";
  }
  if (!(e.sustain >= 0 && e.sustain <= 1)) return "envelope sustain must be 0..1";
  return {};
}

// Appends one note to `out`; 0.2 seconds at 44100 Hz add 8820 samples. Phase counts cycles, not
// radians, and starts at 0 for each note, as does the envelope's time.
void AppendTone(const ToneSettings& t, std::vector<float>& out) {
  const auto count = static_cast<std::size_t>(std::llround(t.duration * t.sampleRate));
  const double step = static_cast<double>(t.frequency) / t.sampleRate;
  double phase = 0;
  // The xorshift steps below turn 0 into 0 forever, so a zero seed is replaced by 1.
  std::uint32_t noise = t.seed ? t.seed : 1;
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    float wave = 0;
    switch (t.waveform) {
      case Waveform::Sine:
        wave = static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        break;
      case Waveform::Square:
        wave = phase < 0.5 ? 1.f : -1.f;
        break;
      case Waveform::Triangle:
        // Rises from -1 at phase 0 to 1 at phase 0.5, then falls back; phases 0.25 and 0.75 both
        // give 0.
        wave = static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        break;
      case Waveform::Noise:
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Dividing by 2^31 maps the 32-bit range to 0..2, and subtracting 1 centres it on zero.
        wave = static_cast<float>(noise) / 2147483648.f - 1.f;
        break;
    }
    phase += step;
    // Keeps phase in 0..1, which the 0.5 comparisons above rely on, and keeps rounding error from
    // growing with the length of the note.
    phase -= std::floor(phase);
    const float time = static_cast<float>(i) / static_cast<float>(t.sampleRate);
    out.push_back(wave * t.volume * Envelope01(t.envelope, time, t.duration));
  }
}

// ---------------------------------------------------------------------------------------------
// .sound.json
// ---------------------------------------------------------------------------------------------

using json_reader::Json;

// The current values of `t` serve as defaults, so a key that is absent leaves its field alone.
// `place` is the position used in error messages.
void ReadNote(const Json& doc, const std::string& place, ToneSettings& t) {
  using namespace json_reader;
  t.frequency = OptFloat(doc, "frequency", place, t.frequency);
  t.duration = OptFloat(doc, "duration", place, t.duration);
}

ToneSettings ReadSettings(const Json& doc) {
  using namespace json_reader;
  // "notes" is listed here although ReadNotes reads it later from the same document.
  CheckKeys(
      doc, "",
      {"waveform", "frequency", "duration", "volume", "sampleRate", "seed", "envelope", "notes"});
  ToneSettings t;
  if (const Json* w = Optional(doc, "waveform")) {
    constexpr Waveform kWaveforms[] = {Waveform::Sine, Waveform::Square, Waveform::Triangle,
                                       Waveform::Noise};
    // The chosen name's position indexes kWaveforms, so both lists must keep the same order.
    t.waveform = kWaveforms[ToChoice(*w, "waveform", {"sine", "square", "triangle", "noise"})];
  }
  ReadNote(doc, "", t);
  t.volume = OptFloat(doc, "volume", "", t.volume);
  if (const Json* r = Optional(doc, "sampleRate")) t.sampleRate = ToInt(*r, "sampleRate");
  if (const Json* seed = Optional(doc, "seed")) {
    // The bounds passed here are those of the 32-bit seed, so the cast loses nothing.
    t.seed = static_cast<std::uint32_t>(ToInteger(*seed, "seed", 0, UINT32_MAX));
  }
  if (const Json* env = Optional(doc, "envelope")) {
    CheckKeys(*env, "envelope", {"attack", "decay", "sustain", "release"});
    Envelope& e = t.envelope;
    e.attack = OptFloat(*env, "attack", "envelope", e.attack);
    e.decay = OptFloat(*env, "decay", "envelope", e.decay);
    e.sustain = OptFloat(*env, "sustain", "envelope", e.sustain);
    e.release = OptFloat(*env, "release", "envelope", e.release);
  }
  return t;
}

std::vector<ToneSettings> ReadNotes(const Json& doc, const ToneSettings& base) {
  using namespace json_reader;
  const Json* list = Optional(doc, "notes");
  if (!list) return {base};
  if (doc.contains("frequency") || doc.contains("duration")) {
    Fail("notes", "give either notes or frequency and duration");
  }
  if (!list->is_array() || list->empty() || list->size() > kMaxNotes) {
    Fail("notes", "expected 1.." + std::to_string(kMaxNotes) + " notes");
  }
  std::vector<ToneSettings> notes;
  double total = 0;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string place = At("notes", i);
    CheckKeys((*list)[i], place, {"frequency", "duration"});
    ToneSettings note = base;
    ReadNote((*list)[i], place, note);
    total += note.duration;
    notes.push_back(note);
  }
  // Checked here as well as in Tone so that the error names the "notes" key.
  if (total > kMaxToneSeconds) Fail("notes", "longer than 60 seconds in all");
  return notes;
}

// ---------------------------------------------------------------------------------------------
// WAV bytes
// ---------------------------------------------------------------------------------------------

std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before shifting, so a high top byte cannot shift into the
  // sign bit of an int. Bytes 24 08 00 00 (hex) give 0x824, or 2084.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// The RIFF file SDL may decode. SDL allocates whatever a chunk header claims before it reads
/// the chunk, so each size is checked against the bytes there: a chunk that runs past the end is
/// refused, except a cut-off last data chunk (an interrupted copy), whose size is set to what is
/// there. `patched` holds the corrected copy when one was needed.
struct RiffFile {
  // Views either the caller's bytes or `patched`. A move keeps the view valid because the vector's
  // storage moves along, but a copy would still point into the original's `patched`.
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> patched;
};

// Walks the chunk headers without decoding any. The result may view `bytes`, so those must outlive
// it.
Result<RiffFile> CheckRiff(std::span<const std::uint8_t> bytes) {
  auto refuse = [](const std::string& why) { return Error{"WAV: cannot decode (" + why + ")"}; };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return refuse("not a RIFF WAVE file");
  }
  RiffFile file{bytes, {}};
  // Trailing bytes past the RIFF chunk are not part of the sound.
  const std::uint64_t riffEnd = std::uint64_t{Le32(bytes.data() + 4)} + 8;
  std::size_t end = bytes.size();
  // The sum above is 64-bit, so a claimed size near 4 GiB does not wrap. The floor of 12 keeps
  // `end` from falling before the first chunk header, whatever size the file claims.
  if (riffEnd < end) end = static_cast<std::size_t>(std::max<std::uint64_t>(riffEnd, 12));
  std::size_t at = 12;
  bool fmt = false;
  while (at + 8 <= end) {
    const std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
    const std::uint32_t size = Le32(bytes.data() + at + 4);
    // Cannot go below zero: the loop condition guarantees room for the 8-byte header.
    const std::size_t left = end - at - 8;
    if (size > left) {
      // Only a data chunk that follows its format can be shortened usefully; any other overrun is
      // refused.
      if (id != "data" || !fmt) {
        return refuse("the \"" + id + "\" chunk claims " + std::to_string(size) + " bytes, " +
                      std::to_string(left) + " are left");
      }
      file.patched.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
      // In a 1044-byte file whose data chunk at 36 claims 2000 bytes, 1000 are left: the chunk
      // size becomes 1000 and the RIFF size below 1036, so both agree with the copy.
      PutLe32(file.patched.data() + at + 4, static_cast<std::uint32_t>(left));
      PutLe32(file.patched.data() + 4, static_cast<std::uint32_t>(end - 8));
      file.bytes = file.patched;
      return file;
    }
    if (id == "fmt ") fmt = true;
    // A chunk of 5 bytes advances by 8 + 5 + 1 = 14. As size is at most `left`, this passes `end`
    // by no more than the pad byte.
    at += 8 + std::size_t{size} + (size & 1);  // chunks are padded to even sizes
  }
  if (end < bytes.size()) file.bytes = bytes.first(end);
  return file;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Making clips
// ---------------------------------------------------------------------------------------------

ClipResult AudioClip::FromWav(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Error{"WAV: no bytes"};
  // This limit also keeps the size within the int that SDL_RWFromConstMem takes.
  if (bytes.size() > kMaxFileBytes) {
    return Error{"WAV: " + std::to_string(bytes.size()) + " bytes, over the limit of " +
                 std::to_string(kMaxFileBytes)};
  }
  auto riff = CheckRiff(bytes);
  if (!riff) return riff.error();
  const std::span<const std::uint8_t> checked = riff.value().bytes;
  // SDL reads this memory in place, so `riff`, which may own the patched copy, has to live until
  // decoding is done.
  SDL_RWops* rw = SDL_RWFromConstMem(checked.data(), static_cast<int>(checked.size()));
  if (!rw) return Error{"WAV: " + SdlError()};
  SDL_AudioSpec wavFormat{};
  WavBuffer wav;
  Uint32 length = 0;
  // The 1 makes SDL close `rw` on success and failure alike, so it must not be closed again here.
  if (!SDL_LoadWAV_RW(rw, 1, &wavFormat, &wav.data, &length)) {
    return Error{"WAV: cannot decode (" + SdlError() + ")"};
  }
  if (wavFormat.channels < 1 || wavFormat.freq < kMinSampleRate ||
      wavFormat.freq > kMaxSampleRate) {
    return Error{"WAV: " + std::to_string(wavFormat.channels) + " channels at " +
                 std::to_string(wavFormat.freq) + " Hz is not supported"};
  }
  // 16-bit stereo has 16 / 8 * 2 = 4 bytes a frame; the division below drops a partial last frame.
  const std::size_t frameBytes = SDL_AUDIO_BITSIZE(wavFormat.format) / 8 * wavFormat.channels;
  const std::size_t frames = length / frameBytes;
  if (static_cast<double>(frames) / wavFormat.freq > kMaxSeconds) {
    return Error{"WAV: " + std::to_string(frames / wavFormat.freq) +
                 " seconds, over the limit of " + std::to_string(static_cast<int>(kMaxSeconds))};
  }
  const int outChannels = wavFormat.channels > 2 ? 2 : wavFormat.channels;
  // The rate is the same on both sides, so only sample format and channel count change.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_F32SYS,
                        outChannels, wavFormat.freq) < 0) {
    return Error{"WAV: cannot convert (" + SdlError() + ")"};
  }
  const std::size_t inBytes = frames * frameBytes;
  // SDL converts in place, so the buffer must hold the largest intermediate size, len * len_mult,
  // and not just the input.
  std::vector<Uint8> work(inBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
  if (inBytes > 0) std::memcpy(work.data(), wav.data, inBytes);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(inBytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    return Error{"WAV: cannot convert (" + SdlError() + ")"};
  }
  // When no conversion is needed the input already is float in native byte order, and len_cvt is
  // not used.
  const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : inBytes;
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = wavFormat.freq;
  clip->channels = outChannels;
  // Rounds down to whole frames: 20 bytes of stereo are 5 floats, of which 4 are kept.
  clip->samples.resize(outBytes / sizeof(float) / outChannels * outChannels);
  if (!clip->samples.empty()) {
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(float));
  }
  for (float& s : clip->samples) {
    // Comes before the clamp, which would let NaN through; an infinity becomes silence rather than
    // full scale.
    if (!std::isfinite(s)) s = 0;  // float WAVs may carry NaN or infinities
    s = std::clamp(s, -1.f, 1.f);
  }
  return clip;
}

// Checks the whole list before making samples. One rate is required because a clip stores a single
// one, and the limit on the total caps the clip at 60 * 192000 = 11,520,000 samples.
ClipResult AudioClip::Tone(std::span<const ToneSettings> notes) {
  if (notes.empty()) return Error{"tone: no notes"};
  double total = 0;
  for (const ToneSettings& n : notes) {
    if (std::string bad = CheckTone(n); !bad.empty()) return Error{"tone: " + bad};
    if (n.sampleRate != notes.front().sampleRate) {
      return Error{"tone: every note needs the same sample rate"};
    }
    total += n.duration;
  }
  if (total > kMaxToneSeconds) return Error{"tone: longer than 60 seconds"};
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = notes.front().sampleRate;
  clip->channels = 1;
  for (const ToneSettings& n : notes) AppendTone(n, clip->samples);
  return clip;
}

ClipResult AudioClip::Parse(std::string_view text, std::string_view label) {
  return json_reader::ReadJson(text, label, [](const Json& doc) {
    auto clip = Tone(ReadNotes(doc, ReadSettings(doc)));
    // Passes Tone's refusal on as a read error, so ReadJson's caller gets it like any other fault
    // in the description.
    if (!clip) json_reader::Fail("", clip.error().message);
    return std::move(clip.value());
  });
}

// ---------------------------------------------------------------------------------------------
// The asset loader
// ---------------------------------------------------------------------------------------------

ClipResult LoadAudioClipAsset(std::string_view name) {
  // Built once, on the first load; each suffix carries its own size limit and reader.
  static const AssetKind<AudioClip> kKind{
      "sound",
      "sounds",
      {{".wav", AudioClip::kMaxFileBytes, Labelled<AudioClip>(AudioClip::FromWav)},
       {".sound.json", kMaxDescriptionBytes, AsText<AudioClip>(AudioClip::Parse)}}};
  return LoadAssetFile(kKind, name);
}

namespace {

// The constant exists to run the lambda at static initialization, so "sound" assets need no setup
// call.
[[maybe_unused]] const bool kSoundLoaderRegistered = [] {
  Content::RegisterAssetLoader(AudioClip::kAssetPrefix, LoadAudioClipAsset);
  return true;
}();

}  // namespace
}  // namespace engine
