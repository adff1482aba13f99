// SearchHandler: the versus search screen: the two names, rotating tips while
// the pretended search runs, the found banner, then the versus match.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

class SearchHandler : public pf::Component {
  PF_COMPONENT(SearchHandler)
 public:
  // --- content ---
  pf::Ref<pf::Text> PlaceHolder;  // the tip line
  pf::Ref<pf::Text> PlayerName;
  pf::Ref<pf::Text> OpponentName;
  pf::Ref<pf::Object> SearchComplete;
  pf::Ref<pf::Object> VS;
  std::string textFile;  // the opponent names, separated by commas
  std::vector<std::string> tips = {
      "Timing is the key!!!",
      "Watch Rewarded Videos if you're out of coins...",
      "Don't be afraid, skeletons are just spectators!",
      "Meter speed increases but can never outpace you!",
      "Unlock the stronger characters, they're amazing!",
      "The SKULL is there as an umpire",
      "Don't mess with the SKULL, it owns the dungeon!",
      "Don't get stuck, upgrade!",
      "Every tap matters!",
      "Strenthen yourself before trying multiplayer...",
      "Magic Punch deals damage two times of your highest meter damage",
      "Every hero has a different Magic Punch, try them all!!",
      "Use settings to edit your User Name!",
      "If you're losing too much, consider taking a break!",
      "Beware! you will have to face all the races known to universe!",
      "Golems usually are pacifists, they can be pretty dangerous when enraged!",
      "Orcs love to paint their bodies, it has psychological impact too!",
      "Bikers usually come to fight drunk, beware of smell!",
      "Rats come with special weapons, they are the next ninjas in town!",
      "Magic punches can solve your problem of stronger opponents!",
  };

  const pf::HandlerTable* Handlers() const override;
  void OnEnable() override;
  void OnFirstFrame() override;

  pf::Sequence Print(std::string textToPrint);
  void Close();

  // The pieces of a names text, cut at every comma and kept exactly as they are.
  static std::vector<std::string> SplitNames(const std::string& text);

 private:
  void TypeInvoker();
  void ShowSearchComplete();
  void LoadNextScene();
};
