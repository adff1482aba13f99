// The mixer: what plays, what loops, what restarts, and the global pause.
#include "desktop/mixer.h"

#include <gtest/gtest.h>

#include "platform/world.h"

namespace {

// Mixes sources of a real world by hand and reads the samples that come out. The clip is a rising
// ramp, so each value tells which sample was heard. Playback position lives in the source's cursor
// and carries over from one Mix call to the next, so the frame counts of earlier calls decide what
// later ones expect. Clip and fixture mixer share the rate 100, so one output frame uses one
// sample.
class MixerTest : public testing::Test {
 protected:
  void SetUp() override {
    clip->sampleRate = 100;
    for (int i = 0; i < 10; ++i) clip->samples.push_back(static_cast<float>(i + 1) / 20);  // 0.05 .. 0.5
    source = &world.CreateObject("Speaker").AddComponent<pf::AudioSource>();
    source->clip = clip;
  }
  std::vector<float> Mix(size_t frames) {
    std::vector<float> out(frames, 0);
    mixer.Mix(world.audioSources(), world.audio(), out.data(), frames);
    return out;
  }
  pf::World world;
  std::shared_ptr<pf::AudioClip> clip = std::make_shared<pf::AudioClip>();
  pf::AudioSource* source = nullptr;
  desktop::Mixer mixer{100};
};

TEST_F(MixerTest, AOneShotPlaysOnceAndStops) {
  source->Play();
  std::vector<float> out = Mix(14);
  EXPECT_FLOAT_EQ(out[0], 0.05f);
  EXPECT_FLOAT_EQ(out[9], 0.5f);
  EXPECT_FLOAT_EQ(out[10], 0);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(Mix(4)[0], 0);
}

TEST_F(MixerTest, ALoopWrapsAroundAcrossMixes) {
  source->loop = true;
  source->Play();
  // Leaves the cursor at 8, so the next four frames are samples 8, 9, 0 and 1.
  Mix(8);
  std::vector<float> out = Mix(4);
  EXPECT_FLOAT_EQ(out[0], 0.45f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.05f);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(MixerTest, PlayAgainRestartsFromTheBeginning) {
  source->Play();
  Mix(6);
  EXPECT_EQ(source->cursor, 6u);
  // Without the restart the next frame would be sample 6, which is 0.35.
  source->Play();
  EXPECT_FLOAT_EQ(Mix(1)[0], 0.05f);
}

TEST_F(MixerTest, ThePauseHoldsEverySoundWhereItIs) {
  source->Play();
  Mix(3);
  world.audio().paused = true;
  std::vector<float> out = Mix(5);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0);
  EXPECT_EQ(source->cursor, 3u);
  world.audio().paused = false;
  EXPECT_FLOAT_EQ(Mix(1)[0], 0.2f);  // the fourth sample
}

TEST_F(MixerTest, SourcesAddUpAndVolumesScale) {
  auto& other = world.CreateObject("Other").AddComponent<pf::AudioSource>();
  other.clip = clip;
  other.volume = 0.5f;
  source->Play();
  other.Play();
  EXPECT_FLOAT_EQ(Mix(1)[0], 0.05f + 0.025f);
  world.audio().masterVolume = 0;
  EXPECT_FLOAT_EQ(Mix(1)[0], 0);
}

TEST_F(MixerTest, InactiveOrDisabledSourcesAreSilentAndHoldTheirPlace) {
  source->Play();
  Mix(2);
  // The six silent frames below must not move the cursor from 2: sample 2 is the 0.15 expected at
  // the end.
  source->SetEnabled(false);
  EXPECT_FLOAT_EQ(Mix(3)[0], 0);
  source->SetEnabled(true);
  source->object().SetActive(false);
  EXPECT_FLOAT_EQ(Mix(3)[0], 0);
  source->object().SetActive(true);
  EXPECT_FLOAT_EQ(Mix(1)[0], 0.15f);
}

TEST_F(MixerTest, ClipsAtAnotherRateAreResampled) {
  desktop::Mixer twice{200};  // the device runs twice as fast as the clip
  source->Play();
  std::vector<float> out(4, 0);
  twice.Mix(world.audioSources(), world.audio(), out.data(), 4);
  EXPECT_FLOAT_EQ(out[0], 0.05f);
  EXPECT_FLOAT_EQ(out[1], 0.075f);  // halfway between the first two samples
  EXPECT_FLOAT_EQ(out[2], 0.1f);
  // Four device frames at half a clip sample each.
  EXPECT_EQ(source->cursor, 2u);
}

TEST_F(MixerTest, TheSumIsClampedToFullScale) {
  // Both sources share this clip, so they sum to 1.8 before the clamp.
  clip->samples.assign(10, 0.9f);
  auto& other = world.CreateObject("Other").AddComponent<pf::AudioSource>();
  other.clip = clip;
  source->Play();
  other.Play();
  EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f);
}

}  // namespace
