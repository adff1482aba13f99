// The window's script player.
#include "desktop/script_player.h"

#include <fstream>
#include <sstream>

#include "platform/world.h"

namespace desktop {

bool ScriptPlayer::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the script " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  script_ = app::ParseScript(text.str());
  if (!script_.ok()) {
    error = path + ": " + script_.error;
    return false;
  }
  // Built from script_ only once that has parsed cleanly, because the cursor walks it; a script
  // with an error leaves before reaching here.
  cursor_ = app::ScriptCursor(script_);
  return true;
}

void ScriptPlayer::RunSetup(pf::World& world) {
  // Only store commands pass this filter, so clicks, calls and keys, which need a scene to act on,
  // are not carried out here.
  auto isStoreSet = [](const app::ScriptCommand& c) { return c.kind == app::ScriptCommand::Kind::StoreSet; };
  for (const app::ScriptCommand* c : cursor_.TakeAtStart(isStoreSet)) {
    // The handler holds the value's type, the target its key and the first argument its value:
    // handler "int", target "coins" and argument 5 become SetInt("coins", 5). Another type word
    // sets nothing.
    if (c->handler == "int") world.store().SetInt(c->target, c->args[0].AsInt());
    if (c->handler == "float") world.store().SetFloat(c->target, c->args[0].AsFloat());
    if (c->handler == "string") world.store().SetString(c->target, c->args[0].AsString());
  }
}

bool ScriptPlayer::Run(pf::World& world, double clock) {
  using K = app::ScriptCommand::Kind;
  // Keeps going until the cursor has nothing more due, so a slow frame catches up on several
  // commands in one call.
  while (const app::ScriptCommand* next = cursor_.NextDue(clock)) {
    const app::ScriptCommand& c = *next;
    switch (c.kind) {
      case K::Call:
        // When the world has no component of that type the call is dropped without an error, and
        // the script goes on.
        if (pf::Component* comp = world.FindComponentByType(c.target)) comp->CallHandler(c.handler, c.args);
        break;
      case K::Click:
        app::ClickObject(world, c);
        break;
      case K::Type:
        app::TypeInto(world, c);
        break;
      case K::KeyDown:
        if (auto k = pf::ParseKey(c.target)) world.input().Press(*k);
        break;
      case K::KeyUp:
        if (auto k = pf::ParseKey(c.target)) world.input().Release(*k);
        break;
      case K::StoreSet:
        if (c.handler == "int") world.store().SetInt(c.target, c.args[0].AsInt());
        if (c.handler == "float") world.store().SetFloat(c.target, c.args[0].AsFloat());
        if (c.handler == "string") world.store().SetString(c.target, c.args[0].AsString());
        break;
      case K::TimeScale:
        world.time().timeScale = c.args[0].AsFloat();
        break;
      case K::Ad:
      case K::Net:
        break;  // the window's own services answer for themselves
      case K::Quit:
        // Returns at once, so commands after the quit do not run in this call.
        return true;
    }
  }
  return false;
}

}  // namespace desktop
