// The script player every front-end uses: the headless runner, the window and the
// browser page play a script through this one executor, so one script and seed
// give one trace whichever of them plays it.
//
//   runner::ScriptPlayer player;
//   player.Play(script, 1.0 / 60.0);
//   player.RunSetup(world);                 // before the scene is built
//   world.SetInputPhase([&](pf::World& w) { player.InputStep(w); });
//   world.LoadSceneNow(index);
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "runner/script.h"

namespace pf {
class World;
}

namespace runner {

// The most a script or a replay file may hold. A script of a million lines is about 24 MB; a
// replay of a day in a window at 60 frames a second, a step written every frame, about 125 MB.
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;
inline constexpr size_t kMaxReplayBytes = size_t{256} << 20;

// Reads the file at `path` (`what` names it in messages: "script") into `text`, refusing one
// of more than `limit` bytes before reading it, or, when it has no size to tell (a pipe, a
// device), once it has given more: a file is never read without end.
bool ReadBounded(const std::string& path, size_t limit, const char* what, std::string& text, std::string& error);

// Reads and checks the script at `path`. When it cannot, `error` says why: the
// file, and for a malformed line its number and what is wrong.
bool ReadScript(const std::string& path, ParsedScript& script, std::string& error);

// The runner's clock of the frame being run: frames run x `step` for a fixed
// step (a sum of steps would drift from it over a long run), else the seconds
// of frames run. It keeps going while the game is paused.
double RunnerClock(const pf::World& world, double step);

// Carries out one command as the script player does; true when it asks to quit.
bool ExecuteCommand(pf::World& world, const ScriptCommand& c);

class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  // The cursor points into the script held here.
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  // Plays `script` from the start; `step` is the fixed frame step, 0 when the
  // frames follow the wall clock.
  void Play(ParsedScript script, double step);
  // The settings at time 0 (profile writes, how rewarded videos end, the network)
  // hold before the scene's creation hooks run: call before the scene is built.
  void RunSetup(pf::World& world);
  // Runs the commands due by the runner's clock of this frame. Call first thing
  // in the world's input step. True once the script has asked to quit.
  bool InputStep(pf::World& world);

  // Told of each command once it has run (the window's recording keeps them).
  void OnRun(std::function<void(const ScriptCommand&)> f) { onRun_ = std::move(f); }

  bool empty() const { return script_.commands.empty(); }
  bool quit() const { return quit_; }

 private:
  ParsedScript script_;
  ScriptCursor cursor_;  // walks script_
  double step_ = 0;
  bool quit_ = false;
  std::function<void(const ScriptCommand&)> onRun_;
};

}  // namespace runner
