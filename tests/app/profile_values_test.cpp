// Values read back from a damaged profile, found by the profile fuzz targets: the game
// plays on with them (under the sanitizers, with no overflow on the way).
#include <gtest/gtest.h>

#include <string>

#include "app/runner.h"
#include "app/script.h"

namespace {

struct Case {
  const char* name;
  const char* scene;
  const char* setup;  // script lines at time 0, before the scene is built
};

// The stage feeds the opponent's health and power; an int that far out once overflowed there.
const Case kCases[] = {
    {"largest stage, main scene", "", "0 store set GameLevel int 2147483647\n"},
    {"largest stage, versus", "Multiplayer", "0 store set GameLevel int 2147483647\n"},
    {"smallest stage, main scene", "", "0 store set GameLevel int -2147483648\n"},
    {"smallest stage, versus", "Multiplayer", "0 store set GameLevel int -2147483648\n"},
};

TEST(ProfileValues, ExtremeStagesPlayOn) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Through the first run and into a match, tapping on the player's turns.
    std::string text = std::string(c.setup) + "0.5 click NameConfirm\n1 click Character2\n2 click main\n";
    for (int t = 3; t < 30; ++t) text += std::to_string(t) + " click TapArea\n";
    app::ParsedScript script = app::ParseScript(text);
    ASSERT_TRUE(script.ok()) << script.error;
    app::RunOptions options;
    options.scene = c.scene;
    options.seconds = 30;
    std::string error;
    EXPECT_EQ(app::RunHeadless(options, script, nullptr, error), 0) << error;
  }
}

}  // namespace
