// The shared sound services as the clinic uses them, heard through the null back end's voices.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "activities/game_manager.h"
#include "core/audio_player.h"
#include "core/bgm.h"
#include "core/play_sound.h"
#include "core/sound_manager.h"
#include "core/sound_player.h"
#include "interaction/tools_manager.h"
#include "platform/audio/audio.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "support/clips.h"
#include "support/world.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::testing::Clip;

// Plays clips through the shared services and inspects the voices of the null back end: Playing
// gives those sounding now, history those started so far. AudioPlayer plays through the tools
// manager's output, SoundManager through its own source and PlaySound through the source beside
// the activity game manager, so the tests build that owner first. A frame is run between a call
// and the look at the voices.
class SoundTest : public engine::testing::WorldTest {
 protected:
  engine::NullAudioBackend& voices() {
    engine::NullAudioBackend* n = world.engine().System<engine::AudioSystem>().nullBackend();
    // The helper returns a reference, so a missing back end has to end the test here and cannot be
    // passed on as null.
    if (!n) throw std::runtime_error("the tests expect the null back end");
    return *n;
  }
  // Returns clip addresses in the order in which the back end lists its voices, so a test can
  // compare the whole list at once.
  std::vector<const AudioClip*> Sounding() {
    std::vector<const AudioClip*> out;
    for (const auto* r : voices().Playing()) out.push_back(r->clip.get());
    return out;
  }
  AudioSource* Speaker(engine::GameObject* on) {
    auto* s = on->AddComponent<AudioSource>();
    // Otherwise the source could start its own clip and add a voice that no test asked for.
    s->playOnAwake = false;
    return s;
  }
  /// A tools manager carrying the shared output, as the clinic scene has it.
  AudioSource* ClinicOutput(const char* name = "Tools") {
    auto* tools = world.Add<ToolsManager>(name);
    AudioSource* out = Speaker(tools->gameObject());
    tools->Audio_source = out;
    return out;
  }
};

// PlayAudio adds a one-shot beside whatever is sounding, while PlayAudio_test puts the clip on the
// source itself, which has room for one, so a new clip cuts off the old.
TEST_F(SoundTest, PlayAudioOverlapsWhilePlayAudioTestReplaces) {
  AudioSource* out = ClinicOutput();
  auto a = Clip(1.0), b = Clip(1.0);

  AudioPlayer::PlayAudio(a);
  // The first clip lasts 1.0 and is 0.2 in when the second starts, so both should still be
  // sounding.
  world.RunFor(0.2);
  AudioPlayer::PlayAudio(b);
  world.Step();
  EXPECT_EQ(Sounding(), (std::vector<const AudioClip*>{a.get(), b.get()})) << "one-shots overlap";
  EXPECT_EQ(AudioPlayer::audioSource.Get(), out);

  // Ends both one-shots, so that the next list holds just the clips of the second half.
  out->Stop();
  auto c = Clip(1.0), d = Clip(1.0);
  AudioPlayer::PlayAudio_test(c);
  world.RunFor(0.2);
  AudioPlayer::PlayAudio_test(d);
  world.Step();
  EXPECT_EQ(Sounding(), (std::vector<const AudioClip*>{d.get()}))
      << "the second replaces the first";
  EXPECT_EQ(out->clip, d);
  const auto& history = voices().history();
  ASSERT_GE(history.size(), 4u);
  // Four clips have been started by now, so the entry before the last is the one that was
  // replaced.
  EXPECT_EQ(history[history.size() - 2].clip.get(), c.get());
  EXPECT_TRUE(history[history.size() - 2].stopped);
}

TEST_F(SoundTest, NullClips) {
  ClinicOutput();
  AudioPlayer::PlayAudio(nullptr);
  world.Step();
  EXPECT_TRUE(voices().history().empty());
  EXPECT_TRUE(world.logs().empty()) << "PlayAudio ignores a null clip without a word";

  AudioPlayer::PlayAudio_test(nullptr);
  world.Step();
  EXPECT_TRUE(voices().history().empty());
  ASSERT_EQ(world.logs().size(), 1u);
  EXPECT_EQ(world.logs()[0].level, engine::LogLevel::Warning);
  EXPECT_NE(world.logs()[0].text.find("AudioClip is missing"), std::string::npos);
}

// The output is looked up through whichever tools manager exists at the moment of the call. A
// source remembered from the destroyed first manager would leave the second clip unheard.
TEST_F(SoundTest, AudioPlayerFollowsTheCurrentToolsManagerAndStaysSilentWithoutAnOutput) {
  AudioSource* first = ClinicOutput("First");
  AudioPlayer::PlayAudio(Clip(0.5));
  engine::Destroy(first->gameObject());
  world.Step();

  AudioSource* second = ClinicOutput("Second");
  AudioPlayer::PlayAudio(Clip(0.5));
  world.Step();
  ASSERT_EQ(voices().history().size(), 2u);
  EXPECT_EQ(voices().history()[1].source.Get(), second);

  // A tools manager whose output was never set: the procedure's sound is dropped, nothing fails.
  engine::Destroy(second->gameObject());
  world.Step();
  world.Add<ToolsManager>("Bare");
  AudioPlayer::PlayAudio(Clip(0.5));
  AudioPlayer::PlayAudio_test(Clip(0.5));
  world.Step();
  EXPECT_EQ(voices().history().size(), 2u);
}

// The first manager keeps the registration although a second one is created, and it moves to the
// persistent scene, so loading Boot does not take it away.
TEST_F(SoundTest, SoundManagerFirstOneRegistersAndSurvivesScenes) {
  SoundManager* first = world.Add<SoundManager>("Sounds");
  AudioSource* out = Speaker(first->gameObject());
  first->audioSource = out;
  SoundManager* duplicate = world.Add<SoundManager>("Duplicate");
  EXPECT_EQ(SoundManager::Instance(), first);
  EXPECT_TRUE(duplicate->isActiveAndEnabled()) << "a duplicate is not destroyed";

  auto clip = Clip(0.5);
  first->PlaySound(clip);
  // The null clip starts no voice, which is why the history below holds a single entry.
  first->PlaySound(nullptr);
  world.Step();
  ASSERT_EQ(voices().history().size(), 1u);
  EXPECT_TRUE(voices().history()[0].oneShot);

  ASSERT_TRUE(world.LoadScene("Boot"));
  ASSERT_EQ(SoundManager::Instance(), first);
  EXPECT_EQ(first->gameObject()->scene()->name(), engine::kPersistentSceneName);
}

TEST_F(SoundTest, SoundPlayerHooksAreSilent) {
  SoundManager* manager = world.Add<SoundManager>("Sounds");
  AudioSource* out = Speaker(manager->gameObject());
  // The source has a clip to play, so a hook that did make a sound would leave a trace in the
  // history.
  out->clip = Clip(0.5);
  manager->audioSource = out;
  const std::vector<std::function<void()>> hooks = {
      SoundPlayer::PlayClickSound,         SoundPlayer::PlayCashSound,
      SoundPlayer::PlayAchievementSound,   SoundPlayer::PlayFailureSound,
      SoundPlayer::PlayCleanerSound,       SoundPlayer::PlayPickSound,
      SoundPlayer::PlayDropSound,          SoundPlayer::PlayPopUpSound,
      SoundPlayer::PlayBarrierRemoveSound, SoundPlayer::PlayTimerSound,
      SoundPlayer::PlayCurtainPickSound,   SoundPlayer::PlayCurtainPlaceSound,
      SoundPlayer::PlayJumpSound,          SoundPlayer::PlayPressHitSound};
  for (const auto& hook : hooks) hook();
  engine::Destroy(manager->gameObject());
  world.Step();
  for (const auto& hook : hooks) hook();  // without a manager too
  world.Step();
  EXPECT_TRUE(voices().history().empty());
}

// Three calls are made once the manager exists, two with a clip and one without, so two one-shots
// are expected.
TEST_F(SoundTest, PlaySoundEventGoesThroughTheActivityGameManager) {
  auto* hook = world.Add<PlaySound>("Door");
  hook->clip = Clip(0.5);
  EXPECT_TRUE(engine::CallMethod(*hook, "Play_"));  // no game manager: nothing happens
  world.Step();
  EXPECT_TRUE(voices().history().empty());

  auto* gm = world.Add<Saga::GameManager>("GameManager");
  // The source is added to the manager's object and assigned to no field, so it has to be found
  // there as a component.
  AudioSource* out = Speaker(gm->gameObject());
  EXPECT_TRUE(engine::CallMethod(*hook, "Play_"));
  EXPECT_TRUE(engine::CallMethod(*hook, "Play_"));
  hook->clip = nullptr;
  EXPECT_TRUE(engine::CallMethod(*hook, "Play_"));
  world.Step();
  ASSERT_EQ(voices().history().size(), 2u);
  for (const auto& r : voices().history()) {
    EXPECT_EQ(r.source.Get(), out);
    EXPECT_TRUE(r.oneShot);
  }
}

TEST_F(SoundTest, BgmKeepsItsObjectAcrossSceneChanges) {
  auto* music = world.Add<BGM>("Music");
  engine::GameObject* go = music->gameObject();
  world.Step();
  ASSERT_TRUE(world.LoadScene("Boot"));
  world.Step();
  ASSERT_NE(engine::GameObject::Find("Music"), nullptr);
  // The address is compared too, since a new object with the same name would satisfy the search by
  // name.
  EXPECT_EQ(engine::GameObject::Find("Music"), go);
}

}  // namespace
