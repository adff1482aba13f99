// The script of timed commands that every front-end plays: one command a line, each
// starting with the runner's clock in seconds at which it runs; '#' starts a comment.
// A replay is the same format stamped by frame instead ("f12 tap NameConfirm"), with a
// version line, a header and the verbs only a recorded game needs (see ParseReplay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace pf {
class World;
}

namespace runner {

struct ScriptCommand {
  enum class Kind {
    Call, Click, Type, KeyDown, KeyUp, StoreSet, Ad, Net, TimeScale, Quit,
    // Only in replays: a frame's step, a tap resolved to the button it hit, the settings panel
    // opened (Escape, focus loss, the gamepad's Start), how a rewarded video ended, the rating
    // dialog's choice, a fingerprint of the game, and the last frame.
    Step, Tap, Settings, AdEnded, Rating, Check, End
  };
  double t = 0;        // a script's clock; a replay's step for Step
  int64_t frame = 0;   // a replay's frame
  int line = 0;
  Kind kind = Kind::Quit;
  std::string target;   // TYPE, OBJECT, KEY or store key
  std::string handler;  // for call; the store type for store set; the outcome for ad
  std::vector<pf::Value> args;  // call arguments; the value for type, store set and timescale
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;  // in file order
  std::string error;                    // "line N: what is wrong", empty when fine
  bool ok() const { return error.empty(); }
};

ParsedScript ParseScript(std::string_view text);

// The replay format's version; the first line of a replay is "# dialbrawl replay 1 build B".
inline constexpr int kReplayFormat = 1;

// A replay holds a day of play at most: a day in frames of a millisecond, the finest step a
// headless run takes (a window at 60 frames a second records 5,184,000 in a day).
inline constexpr int64_t kMaxReplayFrames = 86'400'000;

struct ParsedReplay {
  ParsedScript script;  // commands in frame order; script.error says what is wrong
  std::string build;    // the build that recorded it
  bool sameBuild = false;
  uint64_t seed = 0;
  int scene = 0;
  bool dev = false;
  bool profileFile = false;  // recorded against a profile file, whose start the replay does not carry
  std::string pack;          // the content pack's hash; empty in replays from before packs: the built-in one
  int64_t frames = 0;        // the frame of the end line
  bool ok() const { return script.ok(); }
};

// Reads and checks a whole replay before anything runs: the version line (another format is
// refused; another build is only noted in `sameBuild`), the header, frames in order and no
// later than kMaxReplayFrames, a step for frame 1, and the end line (a file without it, or
// whose last line is broken off without its newline, was cut short).
ParsedReplay ParseReplay(std::string_view text, std::string_view build);

// A command as a line of the format, without its stamp; it reads back as the same command.
std::string FormatCommand(const ScriptCommand& c);

// Hands out a script's commands in the order they run: by time, and those of one
// time in the order they are written. Each command once; the whole walk is linear
// in the script's length. The script must outlive the cursor.
class ScriptCursor {
 public:
  ScriptCursor() = default;
  explicit ScriptCursor(const ParsedScript& script);
  // Takes out, in written order, the commands at time 0 that `pick` chooses (the
  // settings that hold before the scene is built); they are not handed out again.
  std::vector<const ScriptCommand*> TakeAtStart(bool (*pick)(const ScriptCommand&));
  // The next command due by `clock` seconds, or null when none is due yet.
  const ScriptCommand* NextDue(double clock);

 private:
  const std::vector<ScriptCommand>* commands_ = nullptr;
  std::vector<size_t> order_;  // indices into commands_, in running order
  std::vector<bool> taken_;    // by index into commands_
  size_t next_ = 0;            // into order_
};

// `click` and `type` as the script player carries them out. An object that
// is missing, or has no button or text input, is a warning in the log and the
// trace, not a refusal: the object may appear later in the scene.
void ClickObject(pf::World& world, const ScriptCommand& c);
void TypeInto(pf::World& world, const ScriptCommand& c);

}  // namespace runner
