// Each versus match kept as a replay of its own, for the league to play again: the match starts
// from a state a fresh game reaches too (its own seed, clock and profile lines), and its steps,
// checks and inputs are copied from the front-end's recorder until it ends.
//
//   VersusRecorder rec(world, [&](nlohmann::json upload) { queue it });
//   rec.Arm();  // the search is done: the next scene is the versus match
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/events.h"

namespace pf {
class World;
}  // namespace pf

namespace runner {
class ReplayRecorder;
}  // namespace runner

namespace league {

class VersusRecorder {
 public:
  // `ended` is given the upload of each match recorded whole (the body of POST /matches, its
  // "player" still empty: the profile may register only later).
  VersusRecorder(pf::World& world, std::function<void(nlohmann::json)> ended);
  ~VersusRecorder();
  VersusRecorder(const VersusRecorder&) = delete;
  VersusRecorder& operator=(const VersusRecorder&) = delete;

  // The next scene load is a versus match. Without a front-end recorder nothing is recorded
  // and the match is the game's as ever.
  void Arm();
  bool recording() const { return match_ != nullptr; }

 private:
  void Leaving();
  void Start();
  void Stop();

  pf::World& world_;
  std::function<void(nlohmann::json)> ended_;
  bool armed_ = false;
  std::shared_ptr<runner::ReplayRecorder> match_;  // fed by the front-end's recorder
  int64_t base_ = 0;
  std::string opponent_;
  bool inVersus_ = false;
  double damageDealt_ = 0;
  std::vector<pf::Subscription> heard_;
};

// The end panel of a league match says how the rating moved, once its upload is verified: the
// change is kept in the profile, and shown while that match's end panel stands (a later scene's
// panel is another match's).
class RatingShown {
 public:
  explicit RatingShown(pf::World& world);
  // The upload of the match just ended went into the queue as `number`.
  void Queued(int number) { shownFor_ = lastMatch_ = number; }
  // The league accepted upload `number` with `answer`.
  void Accepted(int number, const std::string& answer);

 private:
  pf::World& world_;
  int lastMatch_ = -1;  // the queue's number of the upload of the match just played
  int shownFor_ = -1;   // the same while its end panel stands
  pf::Subscription leaving_;
};

}  // namespace league
