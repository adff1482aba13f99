// MatchReview: after a lost match the end panel names the smallest upgrade that would have turned
// it ("POWER +1 would have won this"), worked out from the blows of the match just played. It
// hears the hits as they land and the match's end; it changes nothing in the fight.
#pragma once

#include <string>
#include <vector>

#include "content/pack.h"
#include "platform/events.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MatchReview : public pf::Component {
  PF_COMPONENT(MatchReview)
 public:
  // The blows of one match as they landed, and the fighters' numbers at its end.
  struct Record {
    std::vector<float> dealt;  // by the player, as thrown, in order
    std::vector<float> taken;  // by the player, as thrown, in order; the last one felled the player
    float opponentFull = 0, opponentLeft = 0;
    float playerFull = 0;
    int powerLevel = 0;
    int character = 0;  // the one the player wore: its growth by level
  };
  struct Upgrade {
    const char* item = nullptr;  // "POWER" or "HEALTH"; none when nothing up to kMostLevels would have done
    int levels = 0;
  };
  static constexpr int kMostLevels = 3;

  // --- content ---
  pf::Ref<pf::Text> advice;  // on the end panel; empty after a win

  void OnCreate() override;

  // The cheapest turn of the match: POWER +1, HEALTH +1, POWER +2 and so on. Power scales every
  // blow dealt (the pack's dial grows by so much a level); health lets the player take the
  // pack's health a level more, and each blow more survived buys a turn of the average blow.
  static Upgrade TurningUpgrade(const Record& match, const content::Pack& pack = *content::BuiltInPack());
  // What the end panel says of it, as a message of the catalogue; Words is its English.
  static pf::Message Advice(const Upgrade& u);
  static std::string Words(const Upgrade& u);

 private:
  void OnEnd(bool won);
  Record record_;
  pf::Subscription hits_, end_;
};
