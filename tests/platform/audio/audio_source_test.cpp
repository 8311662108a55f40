// Sources as the game uses them, observed through the null back end's voice history on the
// manual clock: what sounds, from when to when, and what the settings do to it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"

namespace {

using audio_test::AudioTest;
using audio_test::Constant;
using engine::AudioListener;
using engine::AudioSource;

// Drives AudioSource components frame by frame and compares what they report with what the back
// end recorded. Play and PlayOneShot start voices, world.Step and RunFor move the clock, and the
// history then holds a record per voice in start order, which is why tests index it by the order
// of their calls. A record's end time is exact within a frame, while isPlaying is only sampled
// between steps. Settings changed on a source reach the mixer with the next step, so a test steps
// before it measures a peak. Listener volume, listener pause and the time scale are static and
// shared by every source.
constexpr double kFrame = 1.0 / 60.0;

TEST_F(AudioTest, TwoOneShotsInARowBothSoundToTheirEnds) {
  auto a = Constant(0.5);
  auto b = Constant(0.3);
  AudioSource* s = Source();
  s->PlayOneShot(a);
  s->PlayOneShot(b, 0.5f);
  world.Step();
  // Compares raw pointers in start order, so the same clips in another order would fail.
  EXPECT_EQ(Sounding(), (std::vector<const engine::AudioClip*>{a.get(), b.get()}));
  EXPECT_TRUE(s->isPlaying());
  // The clock is now at about 0.367 s, past the end of b at 0.3 but short of a's at 0.5. The next
  // run takes it to about 0.567.
  world.RunFor(0.35);
  EXPECT_EQ(Sounding(), (std::vector<const engine::AudioClip*>{a.get()}));
  world.RunFor(0.2);
  EXPECT_TRUE(Sounding().empty());
  EXPECT_FALSE(s->isPlaying());
  ASSERT_EQ(null().history().size(), 2u);
  for (const auto& r : null().history()) {
    EXPECT_TRUE(r.oneShot);
    EXPECT_FALSE(r.stopped) << "both ran out by themselves";
    EXPECT_EQ(r.source.Get(), s);
    EXPECT_DOUBLE_EQ(r.startTime, 0.0);
  }
  // Ends are recorded where the clip ran out, not at the frame edge after it, hence the tight
  // tolerance.
  EXPECT_NEAR(*null().history()[0].endTime, 0.5, 1e-6);
  EXPECT_NEAR(*null().history()[1].endTime, 0.3, 1e-6);
}

TEST_F(AudioTest, PlayAfterPlayLeavesOnlyTheSecondClipButKeepsOneShots) {
  auto first = Constant(1.0);
  auto second = Constant(1.0);
  auto shot = Constant(1.0);
  AudioSource* s = Source();
  s->clip = first;
  s->Play();
  s->PlayOneShot(shot);
  world.RunFor(0.25);
  s->clip = second;
  s->Play();
  world.Step();
  // The one-shot now comes first because it started before the second Play, which added a new
  // voice instead of reusing the old one.
  EXPECT_EQ(Sounding(), (std::vector<const engine::AudioClip*>{shot.get(), second.get()}));
  const engine::VoiceRecord& replaced = null().history()[0];
  EXPECT_EQ(replaced.clip.get(), first.get());
  EXPECT_TRUE(replaced.stopped);
  EXPECT_NEAR(*replaced.endTime, 0.25, 1e-6);
  EXPECT_NEAR(s->time(), kFrame, 1e-5) << "the second Play starts from the beginning";

  s->Play();  // the same clip again restarts it
  world.Step();
  EXPECT_EQ(Sounding(), (std::vector<const engine::AudioClip*>{shot.get(), second.get()}));
  // First clip, one-shot, second clip, and the second clip again: a restart adds a record too.
  EXPECT_EQ(null().history().size(), 4u);
}

TEST_F(AudioTest, ClipsEndAfterTheirLengthOverPitchInRealTime) {
  struct Case {
    double length;
    float pitch;
    int rate;
    double expectedEnd;
  };
  // The end is length / pitch, so 0.5 s at pitch 0.5 takes 1.0 s. The clip's own sample rate must
  // not change the result.
  const Case cases[] = {{0.5, 1.f, 48000, 0.5},
                        {0.5, 2.f, 48000, 0.25},
                        {0.5, 0.5f, 22050, 1.0},
                        {0.2, 1.f, 11025, 0.2}};
  std::vector<AudioSource*> sources;
  for (const Case& c : cases) {
    AudioSource* s = Source();
    s->clip = Constant(c.length, 0.5f, c.rate);
    s->pitch = c.pitch;
    s->Play();
    sources.push_back(s);
  }
  // Game time stands still: sound follows the real clock, as a device would.
  engine::Time::timeScale = 0.f;
  std::vector<double> wentQuiet(sources.size(), -1);
  // 90 frames are 1.5 s, enough for the longest case, which ends at 1.0.
  for (int frame = 1; frame <= 90; ++frame) {
    world.Step(kFrame);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (wentQuiet[i] < 0 && !sources[i]->isPlaying()) wentQuiet[i] = frame * kFrame;
    }
  }
  // The time scale is global, so it is put back before the checks.
  engine::Time::timeScale = 1.f;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    // isPlaying is read once per frame, so silence shows up at the first frame edge on or after
    // the end: never early, and less than one frame late.
    EXPECT_GE(wentQuiet[i], cases[i].expectedEnd - 1e-6);
    EXPECT_LT(wentQuiet[i], cases[i].expectedEnd + kFrame + 1e-6);
    // Record i belongs to case i because the sources were started in that order.
    EXPECT_NEAR(*null().history()[i].endTime, cases[i].expectedEnd, 1e-5);
    EXPECT_FALSE(null().history()[i].stopped);
    EXPECT_EQ(sources[i]->time(), 0.f);
  }
}

TEST_F(AudioTest, LoopingClipWrapsAndPlaysOn) {
  AudioSource* s = Source();
  s->clip = Constant(0.3);
  s->loop = true;
  s->Play();
  world.RunFor(1.0);
  EXPECT_TRUE(s->isPlaying());
  // 1.0 s into a 0.3 s loop is three passes, 0.9 s, plus 0.1 s of the fourth.
  EXPECT_NEAR(s->time(), 0.1, 1e-4);
  EXPECT_TRUE(null().history()[0].loop);
  s->loop = false;  // the next pass is the last
  world.RunFor(0.25);
  EXPECT_FALSE(s->isPlaying());
  // Looping was switched off at 1.0 s during the fourth pass, which finishes at 4 x 0.3 = 1.2 s.
  EXPECT_NEAR(*null().history()[0].endTime, 1.2, 1e-4);
}

TEST_F(AudioTest, ListenerPauseHoldsEveryVoiceWhereItIs) {
  AudioSource* music = Source("Music");
  music->clip = Constant(2.0);
  music->loop = true;
  music->Play();
  AudioSource* effects = Source("Effects");
  effects->PlayOneShot(Constant(0.5));
  AudioSource* menu = Source("Menu");
  menu->ignoreListenerPause = true;
  menu->clip = Constant(2.0);
  menu->Play();
  world.RunFor(0.2);

  // Takes an index into the history: 0 is the music, 1 the one-shot, 2 the menu. The mixer must
  // still hold the voice, as the position is read without a check.
  auto position = [&](std::size_t i) { return *mixer().Position(null().history()[i].voice); };
  const double before[] = {position(0), position(1), position(2)};
  AudioListener::pause = true;
  world.RunFor(1.0);
  EXPECT_DOUBLE_EQ(position(0), before[0]);
  EXPECT_DOUBLE_EQ(position(1), before[1]) << "the 0.5 s one-shot would have ended meanwhile";
  EXPECT_NEAR(position(2), before[2] + 1.0, 1e-4) << "this source ignores the listener's pause";
  EXPECT_EQ(null().Playing().size(), 3u);
  EXPECT_TRUE(music->isPlaying()) << "paused by the listener, not by the source";

  AudioListener::pause = false;
  world.RunFor(0.2);
  EXPECT_NEAR(position(0), before[0] + 0.2, 1e-4);
  world.RunFor(0.2);
  ASSERT_TRUE(null().history()[1].endTime.has_value());
  // 0.2 s had played before the pause and 0.3 s remained, so it ends at 0.2 + 1.0 + 0.3 = 1.5. The
  // two runs after the pause take the clock to 1.6.
  EXPECT_NEAR(*null().history()[1].endTime, 1.5, 1e-4) << "0.5 s of sound plus 1 s held";
}

TEST_F(AudioTest, SourcePauseHoldsItsVoicesAndUnPauseResumes) {
  AudioSource* s = Source();
  s->clip = Constant(1.0);
  s->Play();
  s->PlayOneShot(Constant(1.0));
  world.RunFor(0.25);
  s->Pause();
  const float held = s->time();
  world.RunFor(0.5);
  // Unlike the listener's pause, a source's own pause makes isPlaying false.
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), held);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  world.RunFor(0.5);
  EXPECT_NEAR(s->time(), held + 0.5, 1e-4);
  world.RunFor(0.3);
  EXPECT_TRUE(null().Playing().empty());
  // 0.25 s played, 0.5 s held and 0.75 s left make 1.5. The one-shot was held as well and ends at
  // the same moment.
  EXPECT_NEAR(*null().history()[0].endTime, 1.5, 1e-4);
  EXPECT_NEAR(*null().history()[1].endTime, 1.5, 1e-4);
}

TEST_F(AudioTest, StopSilencesEveryVoiceOfTheSourceOnly) {
  AudioSource* s = Source();
  AudioSource* other = Source("Other");
  s->clip = Constant(1.0);
  s->Play();
  s->PlayOneShot(Constant(1.0));
  other->PlayOneShot(Constant(1.0));
  world.RunFor(0.1);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
  EXPECT_TRUE(other->isPlaying());
  ASSERT_EQ(null().Playing().size(), 1u);
  EXPECT_EQ(null().Playing()[0]->source.Get(), other);
  // Records 0 and 1 are the two voices of s; record 2 belongs to the other source and has to stay
  // untouched.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(null().history()[i].stopped);
    EXPECT_NEAR(*null().history()[i].endTime, 0.1, 1e-4);
  }
  s->Stop();  // stopping a silent source is harmless
  s->Play();
  world.Step();
  EXPECT_TRUE(s->isPlaying()) << "a stopped source plays again";
}

TEST_F(AudioTest, MuteVolumeAndListenerVolumeScaleWhatIsHeard) {
  struct Case {
    float volume;
    bool mute;
    float listener;
    float volumeScale;
    float peak;
  };
  // The peak is 0.8 x volume x listener x scale, for example 0.8 x 0.25 = 0.2 in the third case.
  // Volume 2 still gives 0.8, so volume is capped at 1.
  const Case cases[] = {{1.f, false, 1.f, 1.f, 0.8f},   {0.5f, false, 1.f, 1.f, 0.4f},
                        {1.f, false, 0.25f, 1.f, 0.2f}, {1.f, false, 1.f, 0.5f, 0.4f},
                        {1.f, true, 1.f, 1.f, 0.f},     {2.f, false, 1.f, 1.f, 0.8f}};
  AudioSource* s = Source();
  s->clip = Constant(10.0);
  s->loop = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " mute " << c.mute << " listener "
                                    << c.listener << " scale " << c.volumeScale);
    // Ends the voice of the previous case; otherwise the two would add up in the mix.
    s->Stop();
    s->volume = c.volume;
    s->mute = c.mute;
    AudioListener::volume = c.listener;
    // Play takes no scale, so only a case with a scale goes through PlayOneShot.
    if (c.volumeScale == 1.f) {
      s->Play();
    } else {
      s->PlayOneShot(s->clip, c.volumeScale);
    }
    world.Step();  // settings reach the mixer once per frame
    EXPECT_NEAR(MixPeak(), c.peak, 1e-6);
  }
  // A muted source keeps its place: it is silent, not paused.
  s->Stop();
  s->mute = true;
  AudioListener::volume = 1.f;
  s->Play();
  world.RunFor(0.5);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5, 1e-4);
  s->mute = false;
  world.Step();
  EXPECT_NEAR(MixPeak(), 0.8f, 1e-6) << "unmuting a playing source is heard at once";
}

TEST_F(AudioTest, PitchSetWhilePlayingChangesTheSpeed) {
  AudioSource* s = Source();
  s->clip = Constant(5.0);
  s->Play();
  world.RunFor(0.5);
  s->pitch = 2.f;
  world.Step(0.25);
  // 0.5 s at pitch 1, then 0.25 s at pitch 2, gives 0.5 + 0.5 = 1.0. After the jump to 4.0 the
  // same step adds another 0.5.
  EXPECT_NEAR(s->time(), 1.0, 1e-4);
  s->SetTime(4.0f);
  world.Step(0.25);
  EXPECT_NEAR(s->time(), 4.5, 1e-4);
}

TEST_F(AudioTest, SpatialBlendAttenuatesWithDistanceToTheListener) {
  world.Add<AudioListener>("Camera");
  AudioSource* s = Source();
  s->clip = Constant(10.0);
  s->loop = true;
  s->spatialBlend = 1.f;
  s->minDistance = 1.f;
  s->transform()->SetPosition({4, 0, 0});
  s->Play();
  world.Step();
  // At distance 4 with minDistance 1 the gain is 1 / 4, so 0.8 becomes 0.2.
  EXPECT_NEAR(MixPeak(), 0.8f / 4, 1e-5);
  s->spatialBlend = 0.5f;
  world.Step();
  // The blend mixes the flat and the attenuated gain: 0.5 + 0.5 / 4 = 0.625, so the peak is 0.5.
  EXPECT_NEAR(MixPeak(), 0.8f * (0.5f + 0.5f / 4), 1e-5);
  s->transform()->SetPosition({0.5f, 0, 0});
  world.Step();
  EXPECT_NEAR(MixPeak(), 0.8f, 1e-5) << "full volume inside minDistance";
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenFirstEnabledOnly) {
  // Three cases in one scene: playing on awake, told not to, and inactive. "Later" leaves
  // playOnAwake out and so relies on its default.
  const char* scene = R"({"objects": [
    {"id": "a", "name": "Chime", "components": [{"type": "AudioSource",
      "fields": {"clip": "sound:TaskComplete", "playOnAwake": true, "volume": 0.5}}]},
    {"id": "b", "name": "Quiet", "components": [{"type": "AudioSource",
      "fields": {"clip": "sound:Click", "playOnAwake": false}}]},
    {"id": "c", "name": "Later", "active": false, "components": [{"type": "AudioSource",
      "fields": {"clip": "sound:Click"}}]}]})";
  auto loaded = engine::Content::LoadSceneText(scene, "speakers.scene.json",
                                               *engine::SceneManager::GetActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  world.Step();
  ASSERT_EQ(null().Playing().size(), 1u);
  const auto* chime = engine::GameObject::Find("Chime")->GetComponent<AudioSource>();
  EXPECT_EQ(null().Playing()[0]->source.Get(), chime);
  EXPECT_EQ(null().Playing()[0]->clip->name, "TaskComplete");
  EXPECT_FALSE(engine::GameObject::Find("Quiet")->GetComponent<AudioSource>()->isPlaying());

  engine::GameObject* later = nullptr;
  // The root list includes inactive objects, and "Later" is still inactive here.
  for (auto* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects()) {
    if (root->name == "Later") later = root;
  }
  ASSERT_NE(later, nullptr);
  later->SetActive(true);
  // Checked without a step in between: activating the object starts the sound right away.
  EXPECT_TRUE(later->GetComponent<AudioSource>()->isPlaying()) << "first enabled now";
  world.RunFor(0.1);  // the click is over
  later->SetActive(false);
  later->SetActive(true);
  EXPECT_FALSE(later->GetComponent<AudioSource>()->isPlaying()) << "only the first time";
}

TEST_F(AudioTest, DisablingOrDestroyingASourceStopsItsVoices) {
  AudioSource* a = Source("A");
  AudioSource* b = Source("B");
  a->clip = b->clip = Constant(5.0);
  a->Play();
  b->PlayOneShot(b->clip);
  world.RunFor(0.1);
  a->SetEnabled(false);
  engine::Destroy(b->gameObject());
  // Lets the destruction take effect before the voices are checked.
  world.Step();
  EXPECT_TRUE(null().Playing().empty());
  for (const auto& r : null().history()) EXPECT_TRUE(r.stopped);
  EXPECT_EQ(null().history()[1].source.Get(), nullptr) << "the record outlives its source";

  // Earlier messages are dropped so that the count below covers just the two refused calls.
  world.ClearLogs();
  a->Play();
  a->PlayOneShot(a->clip);
  EXPECT_TRUE(null().Playing().empty());
  EXPECT_EQ(world.logs().size(), 2u) << "playing a disabled source is refused with a warning";
}

TEST_F(AudioTest, HistoryStaysBoundedAndKeepsVoicesStillSounding) {
  AudioSource* music = Source("Music");
  music->clip = Constant(1.0);
  music->loop = true;
  music->Play();
  AudioSource* s = Source();
  auto tick = Constant(0.001);
  // More shots than the history can hold. Each lasts 0.001 s and is over within its 0.01 s step,
  // so its record may be dropped, while the music's may not.
  const std::size_t shots = engine::NullAudioBackend::kMaxHistory + 50;
  for (std::size_t i = 0; i < shots; ++i) {
    s->PlayOneShot(tick);
    world.Step(0.01);
  }
  const auto& history = null().history();
  EXPECT_EQ(history.size(), engine::NullAudioBackend::kMaxHistory);
  EXPECT_EQ(history.front().source.Get(), music) << "the oldest record, but still sounding";
  EXPECT_TRUE(history.front().playing());
  // The last shot began after shots - 1 steps of 0.01 s, so the newest record was kept.
  EXPECT_NEAR(history.back().startTime, 0.01 * static_cast<double>(shots - 1), 1e-3);
}

}  // namespace
