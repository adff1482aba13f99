#include "app/runner.h"

#include <cstdlib>
#include <ostream>

#include "platform/sqlite_store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace app {

namespace {

using K = ScriptCommand::Kind;

bool IsSetup(const ScriptCommand& c) { return c.kind == K::StoreSet || c.kind == K::Ad || c.kind == K::Net; }

// Returns true when the script asked to quit.
bool Execute(pf::World& world, const ScriptCommand& c) {
  pf::Trace& tr = world.trace();
  switch (c.kind) {
    case K::Call: {
      if (tr.wanted()) tr.Emit("call", {{"target", c.target}, {"handler", c.handler}});
      pf::Component* comp = world.FindComponentByType(c.target);
      if (!comp) {
        world.log().Warning("script line " + std::to_string(c.line) + ": no live " + c.target + " in the scene");
      } else if (!comp->CallHandler(c.handler, c.args)) {
        world.log().Warning("script line " + std::to_string(c.line) + ": " + c.target + "." + c.handler +
                            " did not take these arguments");
      }
      return false;
    }
    case K::Click: {
      if (tr.wanted()) tr.Emit("call", {{"target", c.target}, {"handler", "click"}});
      pf::Object* o = world.FindByName(c.target, true);
      pf::Button* b = o ? o->GetComponent<pf::Button>() : nullptr;
      if (b) b->Click();  // does nothing unless active in the hierarchy and interactable
      return false;
    }
    case K::Type: {
      pf::Object* o = world.FindByName(c.target, true);
      if (auto* f = o ? o->GetComponent<pf::InputField>() : nullptr) f->SetText(c.args[0].AsString());
      return false;
    }
    case K::KeyDown:
      world.input().Press(*pf::ParseKey(c.target));
      return false;
    case K::KeyUp:
      world.input().Release(*pf::ParseKey(c.target));
      return false;
    case K::StoreSet:
      if (c.handler == "int") world.store().SetInt(c.target, c.args[0].AsInt());
      if (c.handler == "float") world.store().SetFloat(c.target, c.args[0].AsFloat());
      if (c.handler == "string") world.store().SetString(c.target, c.args[0].AsString());
      return false;
    case K::Ad:
      pf::SetLocalRewardedOutcome(*world.services().ads, c.handler == "complete" ? pf::RewardedOutcome::Complete
                                                         : c.handler == "skip"   ? pf::RewardedOutcome::Skip
                                                                                 : pf::RewardedOutcome::None);
      return false;
    case K::Net:
      pf::SetLocalOnline(*world.services().reachability, c.args[0].AsBool());
      return false;
    case K::TimeScale:
      world.time().timeScale = c.args[0].AsFloat();
      return false;
    case K::Quit:
      return true;
  }
  return false;
}

}  // namespace

bool OpenProfile(pf::World& world, const std::string& profile, std::string& error, int* status) {
  if (profile == ":memory:") {
    world.store().SetBackend(pf::MakeMemoryStore());
    return true;
  }
  pf::SqliteOpenResult r = pf::OpenSqliteStore(profile);
  if (!r.store) {
    error = r.error;
    if (status) *status = r.pathIsWrong ? 2 : 1;
    return false;
  }
  if (!r.movedAside.empty())
    world.log().Warning("the profile could not be read; it was kept as " + r.movedAside +
                        " and a fresh profile was started");
  world.store().SetBackend(std::move(r.store));
  return true;
}

int RunHeadless(const RunOptions& options, const ParsedScript& script, std::ostream* trace, std::string& error) {
  pf::World world(options.seed);
  world.trace().SetSink(trace);
  scenes::Register(world, {options.dev});

  int sceneIndex = 0;
  if (!options.scene.empty()) {
    char* end = nullptr;
    long n = std::strtol(options.scene.c_str(), &end, 10);
    if (end == options.scene.c_str() + options.scene.size()) {
      sceneIndex = static_cast<int>(n);
    } else if (auto i = world.SceneIndex(options.scene)) {
      sceneIndex = *i;
    } else {
      error = "no scene named \"" + options.scene + "\"";
      return 2;
    }
    if (sceneIndex < 0 || sceneIndex >= world.SceneCount()) {
      error = "no scene at build index " + options.scene;
      return 2;
    }
  }
  if (int status = 1; !OpenProfile(world, options.profile, error, &status)) return status;

  // Settings at time 0 hold before the scene's creation hooks run.
  std::vector<bool> done(script.commands.size(), false);
  for (size_t i = 0; i < script.commands.size(); ++i)
    if (script.commands[i].t <= 0 && IsSetup(script.commands[i])) {
      Execute(world, script.commands[i]);
      done[i] = true;
    }
  world.LoadSceneNow(sceneIndex);

  bool quit = false;
  int64_t frame = 0;
  world.SetInputPhase([&](pf::World& w) {
    double clock = static_cast<double>(frame) * options.dt;
    for (size_t i = 0; i < script.commands.size() && !quit; ++i) {
      if (done[i] || script.commands[i].t > clock + 1e-9) continue;
      done[i] = true;
      quit = Execute(w, script.commands[i]);
    }
  });
  const auto frames = static_cast<int64_t>(options.seconds / options.dt + 0.5);
  while (frame < frames && !quit) {
    ++frame;
    world.Frame(options.dt);
  }
  return 0;
}

}  // namespace app
