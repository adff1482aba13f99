#include "app/runner.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>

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
    case K::Click:
      if (tr.wanted()) tr.Emit("call", {{"target", c.target}, {"handler", "click"}});
      ClickObject(world, c);
      return false;
    case K::Type:
      TypeInto(world, c);
      return false;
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

bool ResolveScene(const pf::World& world, const std::string& scene, int& index, std::string& error) {
  index = 0;
  if (scene.empty()) return true;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(scene.c_str(), &end, 10);
  if (end != scene.c_str() + scene.size()) {
    if (auto i = world.SceneIndex(scene)) {
      index = *i;
      return true;
    }
    error = "no scene named \"" + scene + "\"";
    return false;
  }
  // Compared as the number written: one beyond int (or long long) must not wrap round to a scene.
  if (errno == ERANGE || n < 0 || n >= world.SceneCount()) {
    error = "no scene at build index " + scene + ": the build indices are 0 to " + std::to_string(world.SceneCount() - 1);
    return false;
  }
  index = static_cast<int>(n);
  return true;
}

int RunHeadless(const RunOptions& options, const ParsedScript& script, std::ostream* trace, std::string& error) {
  // The command line keeps to these; a caller in code that does not is told so, before a frame count overflows.
  if (!(options.dt >= kMinStep && options.dt <= kMaxStep) ||
      !(options.seconds >= 0 && options.seconds <= kMaxRunSeconds)) {
    error = "the step must be 0.001 to 1 s and the run 0 to 86400 s";
    return 2;
  }
  pf::World world(options.seed);
  world.trace().SetSink(trace);
  scenes::Register(world, {options.dev});

  int sceneIndex = 0;
  if (!ResolveScene(world, options.scene, sceneIndex, error)) return 2;
  if (int status = 1; !OpenProfile(world, options.profile, error, &status)) return status;

  // Settings at time 0 hold before the scene's creation hooks run.
  ScriptCursor cursor(script);
  for (const ScriptCommand* c : cursor.TakeAtStart(IsSetup)) Execute(world, *c);
  world.LoadSceneNow(sceneIndex);

  bool quit = false;
  int64_t frame = 0;
  world.SetInputPhase([&](pf::World& w) {
    double clock = static_cast<double>(frame) * options.dt;
    while (!quit) {
      const ScriptCommand* c = cursor.NextDue(clock);
      if (!c) break;
      quit = Execute(w, *c);
    }
  });
  const auto frames = static_cast<int64_t>(options.seconds / options.dt + 0.5);
  while (frame < frames && !quit) {
    ++frame;
    world.Frame(options.dt);
    // A trace that can no longer be written (a full disk) ends the run: what it was for is lost.
    if (trace && !trace->good()) {
      error = "the trace could not be written";
      return 1;
    }
  }
  return 0;
}

}  // namespace app
