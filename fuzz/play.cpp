// Plays the main scene's first run for the profile and name fuzz targets.
#include "play.h"

#include "app/script.h"
#include "platform/world.h"

namespace fuzz {

namespace {
// Wraps the name in the same command struct a script's click would use, so the tap goes through
// app::ClickObject and not straight to a button.
void Click(pf::World& world, const char* object) {
  app::ScriptCommand c;
  c.kind = app::ScriptCommand::Kind::Click;
  c.target = object;
  app::ClickObject(world, c);
}
}  // namespace

void PlayFirstRun(pf::World& world, int frames, const std::string* name) {
  world.LoadSceneNow(0);
  // Input goes in before its frame runs. A run of 120 frames taps TapArea at 80, 100 and 120, one
  // of 90 only at 80.
  for (int f = 1; f <= frames; ++f) {
    if (f == 10 && name) {
      app::ScriptCommand type;
      type.kind = app::ScriptCommand::Kind::Type;
      type.target = "InputF";
      type.args.push_back(pf::Value(*name));
      app::TypeInto(world, type);
    }
    if (f == 20) Click(world, "NameConfirm");
    if (f == 40) Click(world, "Character2");
    if (f == 60) Click(world, "main");
    if (f > 60 && f % 20 == 0) Click(world, "TapArea");
    world.Frame(1.0 / 60.0);
  }
}

}  // namespace fuzz
