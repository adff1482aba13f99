// Every button the scenes bind by name reaches a handler its target has: a
// misspelt name in the content fails here, naming the button and the handler.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/game_harness.h"

namespace {

struct Build {
  const char* scene;
  bool dev;
};
void PrintTo(const Build& b, std::ostream* os) { *os << b.scene << (b.dev ? " with the developer aids" : ""); }

class SceneBindings : public testing::TestWithParam<Build> {};

TEST_P(SceneBindings, EveryButtonReachesAHandlerOfItsTarget) {
  // Heard through the log's echo: the trace is muted while a scene is built.
  std::vector<std::string> broken;
  auto listen = [&broken](pf::World& w) {
    gametest::Returning(w);
    w.log().SetEcho([&broken](pf::Log::Level, std::string_view message) {
      if (message.find("is bound to") != std::string_view::npos) broken.emplace_back(message);
    });
  };
  gametest::Game g(GetParam().scene, listen, 1, scenes::Flags{.dev = GetParam().dev});
  // And its first frame, where behaviours set themselves up.
  g.Frame();
  EXPECT_TRUE(broken.empty()) << testing::PrintToString(broken);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneBindings,
                         testing::Values(Build{"Main", false}, Build{"Main", true}, Build{"Multiplayer", false},
                                         Build{"Multiplayer", true}),
                         [](const testing::TestParamInfo<Build>& p) {
                           return std::string(p.param.scene) + (p.param.dev ? "WithDeveloperAids" : "");
                         });

}  // namespace
