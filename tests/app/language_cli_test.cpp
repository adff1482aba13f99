// Picking the language of a headless run: --language, a script's store set of the choice, and a
// code the build has no catalogue for; the machine's own language never reaches a run.
#include <gtest/gtest.h>

#include <string>

#include "support/run_game.h"

using gametest::RunGameAs;
using gametest::TempDir;

namespace {

// The upgrade panel's first title, as the trace saw it.
bool Says(const std::string& trace, const std::string& words) {
  return trace.find(R"("object":"healthTitle","value":")" + words + "\"") != std::string::npos;
}

}  // namespace

TEST(LanguageCli, ARunSpeaksTheLanguageItIsGivenAndOnlyThat) {
  TempDir dir;
  const std::string quiet = dir.Write("quiet.txt", "0.5 quit\n");
  const std::string chooses = dir.Write("chooses.txt", "0 store set Language string \"de\"\n0.5 quit\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* words;
  };
  const Case cases[] = {
      {"English by default", {"--script", quiet}, {}, "HEALTH(1)"},
      {"the machine's language stays out", {"--script", quiet}, {"LANGUAGE=fr", "LANG=fr_FR.UTF-8"}, "HEALTH(1)"},
      {"--language", {"--script", quiet, "--language", "es"}, {}, "SALUD(1)"},
      {"--language by a system's name", {"--script", quiet, "--language", "pt-BR"}, {}, "VIDA(1)"},
      {"the profile's choice over --language", {"--script", chooses, "--language", "es"}, {}, "LEBEN(1)"},
  };
  for (const Case& c : cases) {
    gametest::Start start;
    start.env = c.env;
    std::vector<std::string> args = {"--headless", "--trace", "-", "--seconds", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    gametest::Result r = RunGameAs(args, start);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_TRUE(Says(r.out, c.words)) << c.what;
  }
}

TEST(LanguageCli, ALanguageTheBuildLacksIsRefusedBeforeAnythingRuns) {
  gametest::Result r = RunGameAs({"--headless", "--language", "klingon", "--seconds", "1"}, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--language klingon is not a language of this build; it has: en es pt_BR"), std::string::npos)
      << r.err;
  r = RunGameAs({"--language", "es", "--frames", "1"}, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--language is for a headless script run"), std::string::npos) << r.err;
}
