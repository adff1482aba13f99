// SearchHandler: picking and storing the opponent's name, the tip rotation and
// the timing from the screen opening to the versus match.
#include "search/search_handler.h"

#include <nlohmann/json.hpp>

#include "content/pack.h"
#include "league/client.h"
#include "match/number_format.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "presentation/comfort.h"
#include "ui/player_name.h"

const pf::HandlerTable* SearchHandler::Handlers() const {
  return pf::RegisteredTable<SearchHandler>([] {
    pf::HandlerTable t;
    t.Add("TypeInvoker", &SearchHandler::TypeInvoker)
        .Add("ShowSearchComplete", &SearchHandler::ShowSearchComplete)
        .Add("LoadNextScene", &SearchHandler::LoadNextScene)
        .Add("PollLeague", &SearchHandler::PollLeague)
        .Add("Close", &SearchHandler::Close);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(SearchHandler);

std::vector<std::string> SearchHandler::SplitNames(const std::string& text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (true) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) {
      pieces.push_back(text.substr(from));
      return pieces;
    }
    pieces.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
}

// Every opening, the first one included, starts a fresh search.
void SearchHandler::OnEnable() {
  const content::Pack& pack = content::PackOf(world());
  InvokeRepeating("TypeInvoker", 0, pack.tipEvery);
  searchWait = static_cast<float>(world().random().Range(pack.searchWaitLeast, pack.searchWaitMost));
  Invoke("ShowSearchComplete", searchWait);
  // With a league the search asks it for a ghost while the tips run; whatever has not come when
  // the search's own wait is over is the simulated opponent.
  // The last search's ghost is not this one's: the simulated opponent stands until one comes.
  pf::Store& store = world().store();
  if (!store.GetString(league::kGhostKey).empty()) {
    pf::Store::Transaction unfielded(store);
    store.SetString(league::kGhostKey, "");
    if (!drawnName_.empty()) {
      store.SetString("OpponentName", drawnName_);
      if (OpponentName) OpponentName->SetText(drawnName_);
    }
  }
  if (pf::League* league = world().services().league.get()) {
    league->AskOpponent();
    InvokeRepeating("PollLeague", kLeaguePoll, kLeaguePoll);
  }
}

void SearchHandler::PollLeague() { TakeLeagueAnswer(false); }

void SearchHandler::TakeLeagueAnswer(bool lastCall) {
  pf::League* league = world().services().league.get();
  if (!league || !IsInvoking("PollLeague")) return;
  std::string ghost;
  pf::League::Answer answer = league->TakeOpponent(ghost, lastCall, searchWait);
  if (answer == pf::League::Answer::Waiting) return;
  CancelInvoke("PollLeague");
  if (answer == pf::League::Answer::Found) FieldGhost(ghost);
}

void SearchHandler::FieldGhost(const std::string& ghost) {
  const std::string name = nlohmann::json::parse(ghost).value("name", "");
  if (OpponentName) OpponentName->SetText(name);
  pf::Store& store = world().store();
  pf::Store::Transaction fielded(store);
  store.SetString("OpponentName", name);
  store.SetString(league::kGhostKey, ghost);
}

// The names are drawn once per life of the screen; a later opening keeps them.
void SearchHandler::OnFirstFrame() {
  pf::Store& store = world().store();
  if (PlayerName) PlayerName->SetText(Korvane::ShownName(store.GetString("UserName")));
  std::vector<std::string> names = SplitNames(textFile);
  std::string name = names[static_cast<size_t>(world().random().Range(0, static_cast<int>(names.size())))];
  if (name.empty()) name = "Rock" + Korvane::Decimal(world().random().Range(0, 1111));
  if (OpponentName) OpponentName->SetText(name);
  store.SetString("OpponentName", name);
  drawnName_ = name;
}

void SearchHandler::TypeInvoker() {
  if (tips.empty()) return;
  if (PlaceHolder) PlaceHolder->SetText("");
  size_t i = static_cast<size_t>(world().random().Range(0, static_cast<int>(tips.size())));
  StartSequence("Print", Print(tips[i]));
}

// The pack's tips are the game's words: the built-in ones are in the catalogue.
pf::Sequence SearchHandler::Print(std::string textToPrint) {
  if (PlaceHolder) PlaceHolder->SetText(pf::Tr(std::move(textToPrint)));
  co_return;
}

// With reduced motion the badge stays still: the pop's swell and its
// ping-pong would be the only thing moving on the screen.
void SearchHandler::ShowSearchComplete() {
  TakeLeagueAnswer(true);
  if (VS && !comfort::ReducedMotion(world().store()))
    world().tweens().PunchScale(*VS.Get(), {{"x", 2},
                                            {"easeType", "easeInOutExpo"},
                                            {"loopType", "pingPong"},
                                            {"delay", 0.1}});
  if (SearchComplete) SearchComplete->SetActive(true);
  Invoke("LoadNextScene", 2);
}

void SearchHandler::LoadNextScene() {
  CancelInvoke();
  if (pf::League* league = world().services().league.get()) league->VersusStarting();
  world().LoadScene("Multiplayer");
}

void SearchHandler::Close() { CancelInvoke(); }
