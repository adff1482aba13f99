// Making a sound a slice at a time, as the page's start-up does, must give the very samples
// of making it in one go, stop when the caller's time is up, and cut the long sounds finely.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "scenes/art.h"

namespace {

using Keep = art::SoundMaking::Keep;

std::shared_ptr<pf::AudioClip> InOneGo(std::string_view name) {
  art::SoundMaking making(name, Keep::Apart);
  EXPECT_TRUE(making.Make([] { return false; }));
  return making.Clip();
}

// Made apart, the caller's time up after every `slicesPerCall` slices.
struct Pieces {
  std::shared_ptr<pf::AudioClip> clip;
  int calls = 0, slices = 0;
};
Pieces InPieces(std::string_view name, int slicesPerCall) {
  art::SoundMaking making(name, Keep::Apart);
  Pieces p;
  int left = 0;
  const auto timeUp = [&] { return --left <= 0; };
  bool done = false;
  while (!done && p.calls < 1000000) {
    EXPECT_EQ(making.Clip(), nullptr) << "a clip before the making is done";
    left = slicesPerCall;
    done = making.Make(timeUp);
    ++p.calls;
  }
  EXPECT_TRUE(making.Done());
  p.clip = making.Clip();
  p.slices = making.SlicesMade();
  return p;
}

// Every sound of the game, and a name it does not know (a short silence either way).
std::vector<std::string> Names() {
  std::vector<std::string> names(art::SoundNames().begin(), art::SoundNames().end());
  names.push_back("NoSuchSound");
  return names;
}

class InSlices : public testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(InSlices, GivesTheSamplesOfOneGoAndStopsWhenTimeIsUp) {
  const auto& [name, slicesPerCall] = GetParam();
  const auto whole = InOneGo(name);
  const Pieces p = InPieces(name, slicesPerCall);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(p.clip, nullptr);
  EXPECT_EQ(p.clip->name, name);
  EXPECT_EQ(p.clip->sampleRate, whole->sampleRate);
  ASSERT_EQ(p.clip->samples.size(), whole->samples.size());
  ASSERT_FALSE(whole->samples.empty());
  size_t differ = 0;
  for (size_t i = 0; i < whole->samples.size(); ++i)
    if (p.clip->samples[i] != whole->samples[i] && differ++ == 0) ADD_FAILURE() << "first differs at sample " << i;
  EXPECT_EQ(differ, 0u);
  // Every call but the last stops exactly when told, after at least one slice.
  EXPECT_EQ(p.calls, (p.slices + slicesPerCall - 1) / slicesPerCall);
}

INSTANTIATE_TEST_SUITE_P(EverySound, InSlices, testing::Combine(testing::ValuesIn(Names()), testing::Values(1, 3)),
                         [](const testing::TestParamInfo<InSlices::ParamType>& param) {
                           return std::get<0>(param.param) + "_" + std::to_string(std::get<1>(param.param)) + "PerCall";
                         });

// The sounds that each held the page up 7-25 ms in one go: cut into a hundred slices or more,
// none is more than a fraction of a millisecond there.
TEST(SoundMaking, TheLongSoundsComeInManySlices) {
  for (std::string_view name : {"MenuMusic", "Ambience", "CrowdWin", "CrowdLose", "MatchMusic", "Bell"}) {
    art::SoundMaking making(name, Keep::Apart);
    making.Make([] { return false; });
    EXPECT_GE(making.SlicesMade(), 100) << name;
  }
}

// What the start-up makes in pieces is what the scene's build then plays, not made again.
TEST(SoundMaking, ASharedSoundIsTheOneSoundReturns) {
  art::SoundMaking first("LevelUp");
  while (!first.Make([] { return true; })) {
  }
  EXPECT_EQ(first.Clip(), art::Sound("LevelUp"));
  EXPECT_EQ(first.Clip()->samples, InOneGo("LevelUp")->samples);

  art::SoundMaking again("LevelUp");
  EXPECT_TRUE(again.Done());
  EXPECT_TRUE(again.Make([] { return true; }));
  EXPECT_EQ(again.SlicesMade(), 0);
  EXPECT_EQ(again.Clip(), first.Clip());
}

// A making moved to another owner halfway carries on where it stopped.
TEST(SoundMaking, AMovedMakingCarriesOn) {
  art::SoundMaking making("Ambience", Keep::Apart);
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(making.Make([] { return true; }));
  art::SoundMaking moved = std::move(making);
  moved.Make([] { return false; });
  ASSERT_TRUE(moved.Done());
  EXPECT_EQ(moved.Clip()->samples, InOneGo("Ambience")->samples);
}

}  // namespace
