// Record and replay: the window and the browser keep a replay of the game as it is
// played (every input in the frame it arrived in, every frame's step), and the headless
// runner plays it back to the same trace.
//
//   recorder.Start(seed, scene, dev, profileFile);     // the window, at start
//   recorder.Step(frame, dt);  world.Frame(dt);        // each frame
//   recorder.Record(world, cmd);                       // each input, as it reaches the game
//   write recorder.Finished();                         // at exit, or on a crash
//
// A stretch of the game (a versus match the league plays again) is a replay of its own, fed by
// the front-end's recorder: `RecorderOf(world)` finds it, `Forward(match)` copies every step,
// check and input to `match`, whose frames count from the one `CountFrom` gave.
//
//   player.Play(std::move(parsed));  player.InstallServices(world);  player.RunSetup(world);
//   world.SetInputPhase([&](pf::World& w) { player.InputStep(w); });
//   while (player.HasFrame(next)) world.Frame(player.StepOf(next++));
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/script.h"

namespace pf {
class World;
}

namespace runner {

// A short fingerprint of the game's state at a frame's input step (its random source, its
// live components, its scene and clock): a replay that plays differently shows it soon.
uint32_t Fingerprint(pf::World& world);

// Every this many frames the recording notes the fingerprint.
inline constexpr int64_t kCheckEvery = 60;

class ReplayRecorder {
 public:
  void Start(uint64_t seed, int scene, bool dev, bool profileFile, const std::string& pack);
  // The step of `frame`, before it runs; written only when it changes.
  void Step(int64_t frame, double step);
  // First thing in each frame's input step: the fingerprint when one is due.
  void InputStep(pf::World& world);
  // A command as it reaches the game, stamped with the frame being run (0 before the first).
  void Record(const pf::World& world, const ScriptCommand& c);
  void Record(const pf::World& world, ScriptCommand::Kind kind, std::string target = {}, std::string handler = {});

  // The frames written count from `base`: the game's frame base + 1 is this replay's frame 1.
  void CountFrom(int64_t base) { base_ = base; }
  // A line of what comes before the first frame (the profile's values, the time scale).
  void Setup(const ScriptCommand& c);
  // Every later step, check and input is also given to `segment`, until it is closed: the
  // recorder feeding it lets it go at its next call (either may be freed first).
  void Forward(std::shared_ptr<ReplayRecorder> segment);
  void Close() { closed_ = true; }

  // The replay so far, closed with its end line.
  std::string Finished() const;
  // Without its end line (kept growing; a crash handler appends the end line itself).
  const std::string& text() const { return text_; }
  int64_t frames() const { return frames_; }
  bool dev() const { return dev_; }  // the developer aids are placed in the game recorded

 private:
  void Line(int64_t frame, const std::string& command);
  std::string text_;
  double step_ = -1;
  int64_t frames_ = 0;
  ReplayRecorder* Segment();
  int64_t base_ = 0;
  std::shared_ptr<ReplayRecorder> segment_;
  bool closed_ = false;
  bool dev_ = false;
  bool offered_ = false;  // told to the world (RecorderOf)
};

// The recorder of the front-end playing `world` (it tells the world at its first input step),
// or null when nothing records the game.
ReplayRecorder* RecorderOf(pf::World& world);
void OfferRecorder(pf::World& world, ReplayRecorder& recorder);

// What the window's rating dialog does to the game, shared by the window and the replay:
// shown (the prompt has traced it), it writes FirstShow 1; "NEVER" writes 2; "RATE" opens the store page.
void RatingShown(pf::World& world);
void RatingChosen(pf::World& world, const std::string& choice, const std::string& address);
// Opens the settings panel as a front-end does: only when it is not shown already.
void ShowSettingsOnce(pf::World& world);
// The button named `name` pressed as a tap reaching it: no "call" event (a player's tap is none).
void TapObject(pf::World& world, const ScriptCommand& c);

// Reads and checks the replay at `path` against this build.
bool ReadReplay(const std::string& path, ParsedReplay& replay, std::string& error);

class ReplayPlayer {
 public:
  ReplayPlayer() = default;
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  void Play(ParsedReplay replay);
  const ParsedReplay& replay() const { return replay_; }
  // The services as the recording front-end's reached the game: rewarded videos end and
  // the rating dialog is answered when the replay says; the network answers as recorded.
  void InstallServices(pf::World& world);
  // The frame-0 lines, before the scene is built.
  void RunSetup(pf::World& world);
  bool HasFrame(int64_t frame) const { return frame <= replay_.frames && parted_ == 0; }
  double StepOf(int64_t frame);
  // Runs the commands of this frame. False once the game parted from the recorded one.
  bool InputStep(pf::World& world);
  // The frame whose fingerprint differs from the recording (0: none).
  int64_t parted() const { return parted_; }

 private:
  ParsedReplay replay_;
  size_t next_ = 0;      // into the commands
  size_t nextStep_ = 0;  // into steps_
  std::vector<std::pair<int64_t, double>> steps_;
  double step_ = 0;
  int64_t parted_ = 0;
};

}  // namespace runner
