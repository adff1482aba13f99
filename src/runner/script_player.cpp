// The one executor of script commands, with the trace events and warnings they leave.
#include "runner/script_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/services.h"
#include "platform/world.h"

namespace runner {

namespace {

using K = ScriptCommand::Kind;

// These kinds only change store values and local service answers, so RunSetup can carry them out
// ahead of the other commands.
bool IsSetup(const ScriptCommand& c) { return c.kind == K::StoreSet || c.kind == K::Ad || c.kind == K::Net; }

}  // namespace

// Returns true for Quit alone, which is how InputStep learns to stop; a call that finds no target
// or is turned down logs a warning and still returns false, so the script goes on.
bool ExecuteCommand(pf::World& world, const ScriptCommand& c) {
  pf::Trace& tr = world.trace();
  switch (c.kind) {
    case K::Call: {
      // Emitted before the lookup, so the trace shows the attempt even when no component answers
      // it.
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
      // The type name in `handler` picks the setter; any other name stores nothing.
      if (c.handler == "int") world.store().SetInt(c.target, c.args[0].AsInt());
      if (c.handler == "float") world.store().SetFloat(c.target, c.args[0].AsFloat());
      if (c.handler == "string") world.store().SetString(c.target, c.args[0].AsString());
      return false;
    // These steer the local services only: a window's or a page's own ads and
    // network answer for themselves.
    case K::Ad:
      // Any outcome other than "complete" or "skip" becomes None.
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
    // A replay's own verbs: the replay player carries them out.
    case K::Step:
    case K::Tap:
    case K::Settings:
    case K::AdEnded:
    case K::Rating:
    case K::Check:
    case K::End:
      return false;
  }
  return false;
}

// Reads the whole file into `text`, accepting exactly `limit` bytes but not one more. Use `text`
// only when this returns true: a read error can leave part of the file in it.
bool ReadBounded(const std::string& path, size_t limit, const char* what, std::string& text, std::string& error) {
  text.clear();
  const std::string cannot = std::string("cannot read the ") + what + " " + path;
  // The shift gives whole megabytes, rounded down: a limit of 4,194,304 bytes prints as 4.
  const std::string tooLarge = path + ": the " + what + " is larger than " + std::to_string(limit >> 20) +
                               " MB, the most a " + what + " may be; it is not read";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = cannot;
    return false;
  }
  struct stat st {};
  // Only a regular file's size is used up front; a pipe, for example, goes straight to the loop,
  // which counts the bytes itself.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (sized && static_cast<uintmax_t>(st.st_size) > limit) {
    ::close(fd);
    error = tooLarge;
    return false;
  }
  if (sized) text.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before the descriptor is closed, since close may change errno.
      error = cannot + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // Needed even after the size check, because a file can grow while it is being read.
    if (text.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      text.clear();
      text.shrink_to_fit();
      error = tooLarge;
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// A failed read leaves `script` as it was; a failed parse replaces it, and `error` then reads
// "path: line N: ...".
bool ReadScript(const std::string& path, ParsedScript& script, std::string& error) {
  std::string text;
  if (!ReadBounded(path, kMaxScriptBytes, "script", text, error)) return false;
  script = ParseScript(text);
  if (!script.ok()) {
    error = path + ": " + script.error;
    return false;
  }
  return true;
}

// With a fixed step the clock follows frames, not real time: frame 120 at a step of 0.25 is 30
// seconds. Otherwise it is unscaled time, so a TimeScale command does not stretch the script's own
// timing.
double RunnerClock(const pf::World& world, double step) {
  return step > 0 ? static_cast<double>(world.time().frameCount) * step : world.time().unscaledTime;
}

void ScriptPlayer::Play(ParsedScript script, double step) {
  script_ = std::move(script);
  // Built from the member after the move, because the cursor points into the script it is given
  // and that script must outlive it.
  cursor_ = ScriptCursor(script_);
  step_ = step;
  quit_ = false;
}

// Call after Play and before the first InputStep. What is taken here is not handed out again;
// setup commands stamped later than 0 wait for InputStep.
void ScriptPlayer::RunSetup(pf::World& world) {
  for (const ScriptCommand* c : cursor_.TakeAtStart(IsSetup)) {
    ExecuteCommand(world, *c);
    if (onRun_) onRun_(*c);
  }
}

bool ScriptPlayer::InputStep(pf::World& world) {
  // Read once, so every command in this pass is measured against the same moment.
  const double clock = RunnerClock(world, step_);
  while (!quit_) {
    const ScriptCommand* c = cursor_.NextDue(clock);
    if (!c) break;
    // Quit ends the loop even if more commands are due, and later calls run nothing and return
    // true until Play resets the flag. The callback below still hears of the Quit.
    quit_ = ExecuteCommand(world, *c);
    if (onRun_) onRun_(*c);
  }
  return quit_;
}

}  // namespace runner
