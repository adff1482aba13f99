// UIManager's menus: the sound setting, the pause panel, the first-run name
// entry and character choice, the roster and rating links, and versus mode.
#include "fighters/character.h"
#include "game_config.h"
#include "game_events.h"
#include "league/client.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "platform/world.h"
#include "presentation/comfort.h"
#include "roster/player_selection.h"
#include "ui/player_name.h"
#include "ui/ui_manager.h"

namespace Korvane {

namespace {
// Trims the front only; inner and trailing spaces stay. A string of nothing but whitespace gives
// an empty one, since substr accepts a start equal to the size.
std::string WithoutLeadingSpace(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
    ++i;
  return s.substr(i);
}
}  // namespace

// Applies the stored setting to the icons and the audio together. A store without the key counts
// as sound on.
void UIManager::SetSound() {
  bool on = world().store().GetInt("GameSound", 1) == 1;
  pf::Object& toggle = soundOnOff->object();
  if (pf::Object* onIcon = toggle.Child(0)) onIcon->SetActive(on);
  if (pf::Object* offIcon = toggle.Child(1)) offIcon->SetActive(!on);
  world().audio().paused = !on;
}

void UIManager::OnSoundButtonClick() {
  // Must use the same default as SetSound: with no key stored, the first tap then turns the sound
  // off, as the icon suggests.
  bool on = world().store().GetInt("GameSound", 1) == 1;
  world().store().SetInt("GameSound", on ? 0 : 1);
  SetSound();
}

namespace {
// Accepts null because the comfort switches may be absent from the scene.
void ShowSwitch(pf::Button* toggle, bool on) {
  if (!toggle) return;
  if (pf::Object* onIcon = toggle->object().Child(0)) onIcon->SetActive(on);
  if (pf::Object* offIcon = toggle->object().Child(1)) offIcon->SetActive(!on);
}
}  // namespace

void UIManager::SetComfortSwitches() {
  pf::Store& store = world().store();
  ShowSwitch(vibrationOnOff.Get(), comfort::Vibration(store));
  ShowSwitch(reducedMotionOnOff.Get(), comfort::ReducedMotion(store));
}

void UIManager::OnVibrationButtonClick() {
  pf::Store& store = world().store();
  // Stores the opposite of what the comfort helper reports now; the icons are then redrawn from
  // the store, so they can't drift from the saved value.
  store.SetInt(comfort::kVibrationKey, comfort::Vibration(store) ? 0 : 1);
  SetComfortSwitches();
}

void UIManager::OnReducedMotionButtonClick() {
  pf::Store& store = world().store();
  store.SetInt(comfort::kReducedMotionKey, comfort::ReducedMotion(store) ? 0 : 1);
  SetComfortSwitches();
}

void UIManager::OnLanguageButtonClick() {
  pf::Language& language = world().language();
  const std::vector<std::string>& choices = language.Choices();
  size_t next = 0;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == language.code()) next = (i + 1) % choices.size();
  // Stored even for English: the player's word stands over the system's from now on.
  world().store().SetString(pf::Language::kKey, choices[next]);
  language.Follow(world());
}

void UIManager::ShowSettings() {
  GameManager::Instance->GA_DesignEvent("Settings pressed");
  settings->SetActive(true);
  ShowLeague();
  world().time().timeScale = 0;
  world().events().Emit(game::Paused{true});
}

// The league set in the game, without its scheme, and the rank its board last gave the player.
void UIManager::ShowLeague() {
  pf::Store& store = world().store();
  std::string address = store.GetString(league::kLeagueAddressKey);
  pf::Object* where = world().FindByName(league::kLeagueTextObject, true);
  pf::Object* rank = world().FindByName(league::kRankTextObject, true);
  if (pf::Object* card = world().FindByName("LeagueCard", true)) card->SetActive(!address.empty());
  if (address.empty()) return;
  if (const size_t scheme = address.find("://"); scheme != std::string::npos) address = address.substr(scheme + 3);
  // TRANSLATORS: the settings panel; %s is the league's address, such as league.example.com.
  if (pf::Text* t = where ? where->GetComponent<pf::Text>() : nullptr) t->SetText(pf::Tr("LEAGUE %s", {address}));
  const int n = store.GetInt(league::kRankKey, 0);
  if (pf::Text* t = rank ? rank->GetComponent<pf::Text>() : nullptr)
    // TRANSLATORS: the settings panel; %s is the player's place on the league's board, or - for none yet.
    t->SetText(pf::Tr("RANK %s", {n > 0 ? Decimal(n) : std::string("-")}));
}

void UIManager::OnResumeClick() {
  settings->SetActive(false);
  world().time().timeScale = 1;
  world().events().Emit(game::Paused{false});
}

void UIManager::OnRestartClick() {
  world().time().timeScale = 1;
  world().events().Emit(game::Paused{false});
  world().LoadScene(0);
}

void UIManager::SetUserName() {
  pf::Store& store = world().store();
  if (NamePanel) {
    if (store.GetInt("IsNameEntered", 0) != 0) {
      NamePanel->SetActive(false);
    } else {
      NamePanel->SetActive(true);
      store.SetInt("IsNameEntered", 99);
    }
  }
  if (UserName) UserName->SetText(ShownName(WithoutLeadingSpace(store.GetString("UserName"))));
  if (world().ActiveSceneName() == "Multiplayer" && OpponentName)
    OpponentName->SetText(WithoutLeadingSpace(store.GetString("OpponentName")));
}

void UIManager::StoreName(std::string name) { world().store().SetString("UserName", name); }

void UIManager::CloseNamePanel() {
  GameManager::Instance->GA_DesignEvent("Name change panel closed");
  NamePanel->SetActive(false);
  pf::Store& store = world().store();
  // The first-run flag and the name are kept together.
  pf::Store::Transaction closing(store);
  if (store.GetInt("IsFirstCharacterSelected", 0) == 0) {
    CharacterSelectionPanel->SetActive(true);
    store.SetInt("IsFirstCharacterSelected", 99);
  }
  std::string name;
  if (InputF)
    if (auto* field = InputF->GetComponent<pf::InputField>()) name = field->text();
  if (name.empty()) name = "Player" + Decimal(world().random().Range(500, 10000));
  store.SetString("UserName", name);
  UserName->SetText(ShownName(store.GetString("UserName")));
}

void UIManager::OnCharacterSelectionPanelPressed(int Index) {
  GameManager& gm = *GameManager::Instance;
  // The choice and its ownership are kept together.
  pf::Store::Transaction pick(world().store());
  // The order matters: the selection is set first, SetLevelBody then updates the body, and only
  // after that is the active body's index read for the ownership key.
  gm.SetSelectedPlayer(Index);
  gm.player->SetLevelBody();
  // The first pick is the new player's own character: it is owned from now
  // on, or the roster would lock it as soon as they browse away from it.
  int body = gm.player->ActiveBodyIndex();
  // A negative index means there is no active body; it must not reach the cast to size_t, which
  // would turn it into a huge index.
  if (body >= 0)
    world().store().SetInt(
        PlayerSelection::Skin::OwnershipKey(gm.player->levelBodies[static_cast<size_t>(body)]->name()), 1);
  CharacterSelectionPanel->SetActive(false);
  gm.GA_DesignEvent("First character selected: " + Decimal(Index));
}

void UIManager::OnShowCharacters() {
  characterSelection->SetActive(true);
  HideUpgrade();
}

void UIManager::rateUs() {
  GameManager::Instance->GA_DesignEvent("Rate us pressed");
  world().services().web->Open(game::StorePageUrl());
}

// Decides by the last known connection state, which OnAfterFrame keeps asking to refresh, so the
// tap itself doesn't wait for the network.
void UIManager::VersusModePressed() {
  GameManager::Instance->GA_DesignEvent("Multiplayer pressed");
  if (isInternetConnected) {
    LoadingPanel->SetActive(true);
  } else {
    msgVersusMode->SetActive(true);
    Invoke("HideMessage", 1.5f);
  }
}

bool UIManager::CheckInternetConnection() {
  pf::Reachability& r = *world().services().reachability;
  // Called every frame, so the listener is added just once; OnDestroy removes it by this id.
  if (listenerId_ == 0) {
    // The listener holds a reference that it tests before use, in case an answer comes after the
    // controller is gone.
    pf::Ref<UIManager> self(this);
    listenerId_ = r.AddListener([self](bool online) {
      if (self) self->MyListener(online);
    });
  }
  // Requested after the listener is in place, so that even the first answer is received. An answer
  // that comes later shows up in the result of a later call.
  r.Check();
  return isInternetConnected;
}

void UIManager::MyListener(bool isInternetAvailable) { isInternetConnected = isInternetAvailable; }

}  // namespace Korvane
