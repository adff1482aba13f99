// The verifier plays a versus replay again to the same end every time, and says plainly why
// it will not play one: not a replay, another build or pack, or no versus match in it.
#include <gtest/gtest.h>

#include "league/server.h"
#include "league/verify.h"
#include "league_support.h"

namespace {

using league::Verdict;

TEST(Verify, AVersusReplayPlaysToTheSameEndEachTime) {
  const std::string replay = leaguetest::VersusReplay(3);
  const league::Verification a = league::Verify(replay), b = league::Verify(replay);
  ASSERT_EQ(a.verdict, Verdict::Played) << a.error;
  EXPECT_EQ(a.outcome.won, b.outcome.won);
  EXPECT_EQ(a.outcome.damageDealt, b.outcome.damageDealt);
  EXPECT_EQ(a.outcome.healthLeft, b.outcome.healthLeft);
  EXPECT_EQ(a.outcome.endHash, b.outcome.endHash);
  EXPECT_EQ(a.outcome.endHash.size(), 8u);
  EXPECT_GT(a.outcome.damageDealt, 0);
  EXPECT_FALSE(a.outcome.closeness.empty());
  for (double c : a.outcome.closeness) {
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 1);
  }
  // Another seed is another match.
  const league::Verification other = league::Verify(leaguetest::VersusReplay(4));
  ASSERT_EQ(other.verdict, Verdict::Played) << other.error;
  EXPECT_NE(other.outcome.endHash, a.outcome.endHash);
}

TEST(Verify, RefusesWhatItCannotPlayWithWhy) {
  std::string otherPack = leaguetest::VersusReplay(1);
  otherPack.replace(otherPack.find("pack ") + 5, content::BuiltInPack()->hash.size(), std::string(16, 'a'));
  struct Case {
    std::string replay;
    Verdict verdict;
    const char* says;
  };
  const Case cases[] = {
      {"not a replay\n", Verdict::Malformed, "cannot be read"},
      {leaguetest::VersusReplay(1, 37, 6000, "0.0.9"), Verdict::OtherGame, "build 0.0.9"},
      {otherPack, Verdict::OtherGame, "under pack aaaa"},
      {leaguetest::VersusReplay(1, 37, league::kMaxMatchFrames + 1), Verdict::Malformed, "longer than"},
      // A few seconds of the main scene: no versus match in it.
      {"# dialbrawl replay 1 build 0.1.0\nseed 1\nf1 step 0.02\nf100 end\n", Verdict::NoMatch, "no versus match"},
      // Cut before the match ends.
      {leaguetest::VersusReplay(1, 37, 300), Verdict::NoMatch, "no versus match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replay.substr(0, 60));
    const league::Verification v = league::Verify(c.replay);
    EXPECT_EQ(v.verdict, c.verdict);
    EXPECT_NE(v.error.find(c.says), std::string::npos) << v.error;
  }
}

TEST(Names, TheGamesNameRules) {
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {
      {"Player4242", true},      {"Zoë", true},
      {std::string(20, 'x'), true}, {std::string(21, 'x'), false},
      {"ééééééééééééééééééé é", false},  // 21 characters, 41 bytes
      {"", false},               {"tab\there", false},
      {"\xff\xfe", false},       {"\xc0\xaf", false},  // an overlong slash
      {"ok\xe2\x82", false},     // cut inside a character
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(league::NameIsValid(c.name, why), c.ok) << c.name << ": " << why;
  }
}

TEST(Secrets, TwoHundredFiftySixBitsAndAHashOnly) {
  const std::string a = league::NewSecret(), b = league::NewSecret();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_EQ(league::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(league::SameSecretHash(league::Sha256Hex(a), league::Sha256Hex(a)));
  EXPECT_FALSE(league::SameSecretHash(league::Sha256Hex(a), league::Sha256Hex(b)));
  EXPECT_FALSE(league::SameSecretHash(league::Sha256Hex(a), ""));
}

}  // namespace
