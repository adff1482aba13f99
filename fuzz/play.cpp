// Plays the main scene's first run for the profile and name fuzz targets.
#include "play.h"

#include "app/script.h"
#include "match/game_manager.h"
#include "platform/world.h"
#include "ui/ui_manager.h"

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

void PlayFirstRun(pf::World& world, int frames, const std::string* name, bool won) {
  world.LoadSceneNow(0);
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
    // Every item of the upgrade panel: prices and levels worked out from the profile.
    if (f == 50)
      for (const char* item : {"healthButton", "powerButton", "specialAttackButton", "shieldButton"}) Click(world, item);
    if (f == 60) Click(world, "main");
    if (f > 60 && f % 20 == 0) Click(world, "TapArea");
    if (f == 90) {
      Click(world, "InGameAttack");
      Click(world, "InGameShield");
    }
    // The match ends here, well before a played one would: the experience and the coach's
    // count of losses are added to, then the end panel's reward and the next stage.
    Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
    if (f == 100 && gm) gm->OnGameEnd(won);
    if (f == 170 && gm && gm->uiManager) {
      gm->uiManager->OnGameEnd(won);
      Click(world, "eButton");
    }
    world.Frame(1.0 / 60.0);
  }
}

}  // namespace fuzz
