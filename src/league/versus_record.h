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

}  // namespace league
