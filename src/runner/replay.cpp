// The replay recorder and player, and the services a replay answers for.
#include "runner/replay.h"

#include <deque>
#include <utility>

#include "platform/ui.h"
#include "platform/world.h"
#include "runner/build.h"
#include "runner/script_player.h"

namespace runner {

namespace {

using K = ScriptCommand::Kind;

// The window's ads as they reach the game: asked for, traced; a rewarded video's end is the
// replay's "ad ended" line, handed over a frame later as the window's overlay does.
class ReplayAds : public pf::AdService {
 public:
  explicit ReplayAds(pf::World& w) : AdService(w), world_(w) {}
  // Ends the video asked for earliest. False means none is waiting, which InputStep turns into a
  // warning. A request whose callback is empty is still removed and counts as ended.
  bool End(bool completed) {
    if (showing_.empty()) return false;
    RewardedDone done = std::move(showing_.front());
    showing_.pop_front();
    // The callback moves into the posted closure because its queue slot is already gone by the
    // time the closure runs.
    if (done) world_.Post([done, completed] { done(completed, "desktop"); });
    return true;
  }

 protected:
  void DoShowInterstitial() override {}
  // Nothing is shown here. The callback waits in the queue until an "ad ended" line reaches End,
  // so two requests in a row finish in the order they were made.
  void DoShowRewarded(RewardedDone done) override { showing_.push_back(std::move(done)); }

 private:
  pf::World& world_;
  std::deque<RewardedDone> showing_;
};

class ReplayRating : public pf::RatingPrompt {
 public:
  explicit ReplayRating(pf::World& w) : RatingPrompt(w), world_(w) {}

 protected:
  void DoForceShow() override { RatingShown(world_); }

 private:
  pf::World& world_;
};

// The front-end's recorder, as a value of the world.
struct FrontEndRecorder {
  ReplayRecorder* recorder;
};

// Fills from the last digit back, so the text keeps its leading zeros: 0x2a gives "0000002a". The
// check verb refuses a hash that is not eight characters long.
std::string Hex(uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

}  // namespace

// Recording and playback both call this at the input step and compare the results. Changing what
// goes in, or its order, makes checks in existing replays fail.
uint32_t Fingerprint(pf::World& world) {
  // The next number the random source would give, without drawing it.
  pf::Random next = world.random();
  uint64_t live = 0;
  // Empty slots in the component list are skipped, so the count does not depend on how many there
  // are.
  for (const pf::Component* c : world.components()) live += c != nullptr;
  // The scene index is raised by one, so an index of -1 enters as 0. The clock enters as whole
  // microseconds, the fraction cut off: 1.5 s becomes 1500000.
  uint64_t bits[4] = {next.NextU32(), live, static_cast<uint64_t>(world.ActiveSceneIndex() + 1),
                      static_cast<uint64_t>(world.time().time * 1e6)};
  uint32_t h = 2166136261u;  // FNV-1a
  // Each value is fed in as eight bytes, lowest first, by shifting. The hash therefore does not
  // depend on the machine's byte order.
  for (uint64_t b : bits)
    for (int i = 0; i < 8; ++i, b >>= 8) h = (h ^ static_cast<uint32_t>(b & 0xff)) * 16777619u;
  return h;
}

ReplayRecorder* RecorderOf(pf::World& world) {
  const FrontEndRecorder* f = world.WorldValue<FrontEndRecorder>();
  return f ? f->recorder : nullptr;
}

// The world receives a bare pointer and does not own the recorder. The recorder has to live for as
// long as RecorderOf may be asked for it.
void OfferRecorder(pf::World& world, ReplayRecorder& recorder) {
  world.SetWorldValue(std::make_shared<const FrontEndRecorder>(FrontEndRecorder{&recorder}));
}

void ReplayRecorder::Start(uint64_t seed, int scene, bool dev, bool profileFile, const std::string& pack) {
  // The header goes out before any frame line, because ParseReplay refuses a frame that comes
  // before the seed and a header line that comes after a command.
  text_ = "# dialbrawl replay " + std::to_string(kReplayFormat) + " build " + kGameVersion + "\n";
  text_ += "seed " + std::to_string(seed) + "\nscene " + std::to_string(scene) + "\ndev " + (dev ? "on" : "off") +
           "\nprofile " + (profileFile ? "file" : "memory") + "\npack " + pack + "\n";
  // No real step is negative, so the first call to Step differs from this and writes its line.
  // ParseReplay insists on that step for frame 1.
  step_ = -1;
  frames_ = 0;
  base_ = 0;
  dev_ = dev;
  segment_.reset();
  closed_ = false;
}

void ReplayRecorder::Forward(std::shared_ptr<ReplayRecorder> segment) {
  segment_ = std::move(segment);
  if (segment_) segment_->offered_ = true;  // the front-end's recorder is the one the world knows
}

// A closed segment is let go here, when the recorder feeding it next looks for it, so Close needs
// no link back to that recorder.
ReplayRecorder* ReplayRecorder::Segment() {
  if (segment_ && segment_->closed_) segment_.reset();
  return segment_.get();
}

// Written as f0 directly, not through Line, which would subtract base_ from the frame.
void ReplayRecorder::Setup(const ScriptCommand& c) {
  text_ += "f0 ";
  text_ += FormatCommand(c);
  text_ += '\n';
}

// Turns the game's frame into this replay's own: with a base of 500, game frame 501 is written as
// f1.
void ReplayRecorder::Line(int64_t frame, const std::string& command) {
  text_ += 'f';
  text_ += std::to_string(frame - base_);
  text_ += ' ';
  text_ += command;
  text_ += '\n';
}

void ReplayRecorder::Step(int64_t frame, double step) {
  // The segment is fed before the early return below. It compares with its own last step, so a
  // segment that has just begun writes its first step even when this recorder's step has not
  // changed.
  if (ReplayRecorder* segment = Segment()) segment->Step(frame, step);
  // Counted even when no line is written, so the end line also covers the frames that kept the
  // same step.
  frames_ = frame - base_;
  if (step == step_) return;
  step_ = step;
  ScriptCommand c;
  c.kind = K::Step;
  c.t = step;
  Line(frame, FormatCommand(c));
}

void ReplayRecorder::InputStep(pf::World& world) {
  if (!offered_) {
    offered_ = true;
    OfferRecorder(world, *this);
  }
  if (ReplayRecorder* segment = Segment()) segment->InputStep(world);
  const int64_t frame = world.time().frameCount;
  // With a base of 0, checks fall on frames 1, 61, 121 and so on. A segment counts from its own
  // base, so its checks can fall on other frames than its feeder's.
  if ((frame - base_ - 1) % kCheckEvery != 0) return;
  ScriptCommand c;
  c.kind = K::Check;
  c.target = Hex(Fingerprint(world));
  Line(frame, FormatCommand(c));
}

void ReplayRecorder::Record(const pf::World& world, const ScriptCommand& c) {
  if (ReplayRecorder* segment = Segment()) segment->Record(world, c);
  Line(world.time().frameCount, FormatCommand(c));
}

void ReplayRecorder::Record(const pf::World& world, ScriptCommand::Kind kind, std::string target, std::string handler) {
  ScriptCommand c;
  c.kind = kind;
  c.target = std::move(target);
  c.handler = std::move(handler);
  Record(world, c);
}

// The end line goes on a copy and text_ stays open, so recording can continue after this call.
std::string ReplayRecorder::Finished() const { return text_ + "f" + std::to_string(frames_) + " end\n"; }

void RatingShown(pf::World& world) {
  world.store().SetInt("FirstShow", 1);
}

// Any other choice, such as "later", changes nothing. "rate" also does nothing where the world has
// no web service.
void RatingChosen(pf::World& world, const std::string& choice, const std::string& address) {
  if (choice == "never") world.store().SetInt("FirstShow", 2);
  else if (choice == "rate" && world.services().web) world.services().web->Open(address);
}

void ShowSettingsOnce(pf::World& world) {
  // Only once: a second call would count a second "Settings pressed".
  if (pf::Object* panel = world.FindByName("settings", true); panel && panel->activeInHierarchy()) return;
  if (pf::Component* ui = world.FindComponentByType("UIManager")) ui->CallHandler("ShowSettings");
}

void TapObject(pf::World& world, const ScriptCommand& c) {
  pf::Object* o = world.FindByName(c.target, true);
  pf::Button* b = o ? o->GetComponent<pf::Button>() : nullptr;
  if (!b) world.log().Warning("replay line " + std::to_string(c.line) + ": no button named " + c.target + " to tap");
  else b->Click();
}

bool ReadReplay(const std::string& path, ParsedReplay& replay, std::string& error) {
  std::string text;
  if (!ReadBounded(path, kMaxReplayBytes, "replay", text, error)) return false;
  replay = ParseReplay(text, kGameVersion);
  if (!replay.ok()) {
    error = path + ": " + replay.script.error;
    return false;
  }
  return true;
}

// Collects the step lines in advance. A frame's step must be known before the frame runs, while
// the other commands run inside it.
void ReplayPlayer::Play(ParsedReplay replay) {
  replay_ = std::move(replay);
  next_ = nextStep_ = 0;
  steps_.clear();
  for (const ScriptCommand& c : replay_.script.commands)
    if (c.kind == K::Step) steps_.emplace_back(c.frame, c.t);
  step_ = 0;
  parted_ = 0;
}

void ReplayPlayer::InstallServices(pf::World& world) {
  pf::Services& s = world.services();
  s.ads = std::make_unique<ReplayAds>(world);
  s.rating = std::make_unique<ReplayRating>(world);
  // Reachability stays the local one: the replay's "net" lines set its answer, in the frame
  // the window asked the machine.
}

// Leaves next_ at the first command of a later frame, which is where InputStep carries on.
void ReplayPlayer::RunSetup(pf::World& world) {
  const auto& commands = replay_.script.commands;
  for (; next_ < commands.size() && commands[next_].frame == 0; ++next_) ExecuteCommand(world, commands[next_]);
}

// Frames must be asked for in rising order, since nextStep_ does not go back. A step holds until
// the next one: with steps at frames 1 and 5, frames 1 to 4 get the first.
double ReplayPlayer::StepOf(int64_t frame) {
  while (nextStep_ < steps_.size() && steps_[nextStep_].first <= frame) step_ = steps_[nextStep_++].second;
  return step_;
}

bool ReplayPlayer::InputStep(pf::World& world) {
  const auto& commands = replay_.script.commands;
  const int64_t frame = world.time().frameCount;
  for (; next_ < commands.size() && commands[next_].frame <= frame; ++next_) {
    const ScriptCommand& c = commands[next_];
    switch (c.kind) {
      case K::Check:
        // The parser kept the hash in a signed int. The cast back restores its bits, so
        // "ffffffff", held as -1, compares as 0xffffffff.
        if (Fingerprint(world) != static_cast<uint32_t>(c.args[0].AsInt())) {
          // A nonzero parted_ makes HasFrame false, which ends the loop that plays the frames.
          parted_ = frame;
          ++next_;
          return false;
        }
        break;
      case K::Tap:
        TapObject(world, c);
        break;
      case K::Settings:
        ShowSettingsOnce(world);
        break;
      case K::AdEnded: {
        // The cast succeeds only while the service InstallServices put in place is still there.
        // Another service gets the same warning as an empty queue.
        auto* ads = dynamic_cast<ReplayAds*>(world.services().ads.get());
        if (!ads || !ads->End(c.handler == "complete"))
          world.log().Warning("replay line " + std::to_string(c.line) + ": no rewarded video is showing");
        break;
      }
      case K::Rating:
        // Only "rate" carries an address; "later" and "never" are parsed without arguments.
        RatingChosen(world, c.handler, c.args.empty() ? std::string() : c.args[0].AsString());
        break;
      default:
        ExecuteCommand(world, c);
        break;
    }
  }
  return true;
}

}  // namespace runner
