// The headless runner: the scene at a fixed step, played by the shared script player.
#include "app/runner.h"

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/version.h"
#include "platform/world.h"
#include "runner/profile.h"
#include "runner/scene_resolver.h"
#include "runner/script_player.h"
#include "runner/system_language.h"
#include "scenes/scenes.h"

namespace app {

namespace {

// Opens the trace once the profile is open: what was traced until then is kept and written first.
bool OpenTrace(pf::World& world, std::ostringstream& early, const TraceOpener& openTrace, std::ostream*& trace,
               std::string& error) {
  trace = nullptr;
  if (openTrace && !openTrace(trace, error)) return false;
  if (trace) *trace << early.str();
  world.trace().SetSink(trace);
  return true;
}

TraceOpener Given(std::ostream* trace) {
  return [trace](std::ostream*& out, std::string&) {
    out = trace;
    return true;
  };
}

}  // namespace

int RunHeadless(const RunOptions& options, const runner::ParsedScript& script, std::ostream* trace, std::string& error) {
  return RunHeadless(options, script, Given(trace), error);
}

int RunReplay(const runner::ParsedReplay& replay, const std::string& profile, std::ostream* trace, std::string& error,
              const std::shared_ptr<const content::Pack>& pack) {
  return RunReplay(replay, profile, Given(trace), error, pack);
}

int RunHeadless(const RunOptions& options, const runner::ParsedScript& script, const TraceOpener& openTrace,
                std::string& error) {
  // The command line keeps to these; a caller in code that does not is told so, before a frame count overflows.
  if (!(options.dt >= kMinStep && options.dt <= kMaxStep) ||
      !(options.seconds >= 0 && options.seconds <= kMaxRunSeconds)) {
    error = "the step must be 0.001 to 1 s and the run 0 to 86400 s";
    return 2;
  }
  pf::World world(options.seed);
  std::ostringstream early;
  world.trace().SetSink(&early);
  scenes::Register(world, {options.dev});
  if (options.pack) content::UsePack(world, options.pack);

  int sceneIndex = 0;
  if (!runner::ResolveScene(world, options.scene, sceneIndex, error)) return 2;
  if (int status = 1; !runner::OpenProfile(world, options.profile, error, &status)) return status;
  std::ostream* trace = nullptr;
  if (!OpenTrace(world, early, openTrace, trace, error)) return 2;

  // A headless run is the same on every machine: its language comes from its options and its
  // profile (a script's store set of the choice), never from the machine's environment.
  world.language().SetFolder(runner::LocaleFolder());
  if (!options.language.empty()) world.language().SetSystemPreference({options.language});

  runner::ScriptPlayer player;
  player.Play(script, options.dt);
  player.RunSetup(world);
  // After the script's opening store lines: the league finds the profile as the run starts it.
  if (options.services && !options.services(world, error)) return 2;
  world.language().Follow(world);
  if (options.atEnd) world.render().posesDrawn = true;
  // With a league the run keeps a replay as a window does, of which each versus match is sent
  // to be played again; without one nothing is recorded.
  std::unique_ptr<runner::ReplayRecorder> recorder;
  if (world.services().league) {
    recorder = std::make_unique<runner::ReplayRecorder>();
    recorder->Start(options.seed, sceneIndex, options.dev, options.profile != ":memory:", content::PackOf(world).hash);
    runner::OfferRecorder(world, *recorder);
    player.OnRun([&](const runner::ScriptCommand& c) {
      if (c.kind != runner::ScriptCommand::Kind::Quit) recorder->Record(world, c);
    });
  }
  world.LoadSceneNow(sceneIndex);
  world.SetInputPhase([&](pf::World& w) {
    if (recorder) recorder->InputStep(w);
    player.InputStep(w);
  });

  const auto frames = static_cast<int64_t>(options.seconds / options.dt + 0.5);
  for (int64_t frame = 0; frame < frames && !player.quit(); ++frame) {
    if (recorder) recorder->Step(world.time().frameCount + 1, options.dt);
    world.Frame(options.dt);
    // A trace that can no longer be written (a full disk) ends the run: what it was for is lost.
    if (trace && !trace->good()) {
      error = "the trace could not be written";
      return 1;
    }
  }
  if (world.services().league) world.services().league->Settle();
  if (options.atEnd && !options.atEnd(world, error)) return 1;
  return 0;
}

int RunReplay(const runner::ParsedReplay& replay, const std::string& profile, const TraceOpener& openTrace,
              std::string& error, const std::shared_ptr<const content::Pack>& pack) {
  // Another pack's prices and fighters play another game from the same taps.
  const std::string& recorded = replay.pack.empty() ? content::BuiltInPack()->hash : replay.pack;
  const std::string& given = pack ? pack->hash : content::BuiltInPack()->hash;
  if (recorded != given) {
    error = "the replay was recorded under pack " + recorded + ", this run plays pack " + given +
            ": give --pack the pack it was recorded under";
    return 2;
  }
  pf::World world(replay.seed);
  std::ostringstream early;
  world.trace().SetSink(&early);
  scenes::Register(world, {replay.dev});
  if (pack) content::UsePack(world, pack);
  if (replay.scene >= world.SceneCount()) {
    error = "the replay starts in scene " + std::to_string(replay.scene) + ", which this build does not have";
    return 2;
  }
  if (int status = 1; !runner::OpenProfile(world, profile, error, &status)) return status;
  std::ostream* trace = nullptr;
  if (!OpenTrace(world, early, openTrace, trace, error)) return 2;
  if (!replay.sameBuild)
    world.log().Warning("the replay was recorded by build " + replay.build + ", this is build " + kVersion +
                        ": it may play differently");
  if (replay.profileFile && profile == ":memory:")
    world.log().Warning("the replay was recorded with a profile file; it plays from a fresh profile and may part from the game");

  world.language().SetFolder(runner::LocaleFolder());
  runner::ReplayPlayer player;
  player.Play(replay);
  player.InstallServices(world);
  player.RunSetup(world);
  world.language().Follow(world);
  // The recording front-end drew its fighters, and a drawn pose is what a ragdoll starts from.
  world.render().posesDrawn = true;
  world.LoadSceneNow(replay.scene);
  world.SetInputPhase([&](pf::World& w) { player.InputStep(w); });
  for (int64_t frame = 1; player.HasFrame(frame); ++frame) {
    world.Frame(player.StepOf(frame));
    if (trace && !trace->good()) {
      error = "the trace could not be written";
      return 1;
    }
  }
  if (player.parted() > 0) {
    error = "the replay parts from the recorded game at frame " + std::to_string(player.parted()) + " (recorded by build " +
            replay.build + ", this is build " + kVersion + "): this build plays it differently";
    return 1;
  }
  return 0;
}

}  // namespace app
