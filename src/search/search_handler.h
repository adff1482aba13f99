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
  std::vector<std::string> tips;  // content: the pack's search/tips
  float searchWait = 0;  // this search's own wait, drawn at its opening
  static constexpr float kLeaguePoll = 0.1f;  // how often the search looks for the league's answer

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
  void PollLeague();
  void TakeLeagueAnswer(bool lastCall);
  void FieldGhost(const std::string& ghost);
  std::string drawnName_;  // the simulated opponent's name, drawn once per life of the screen
};
