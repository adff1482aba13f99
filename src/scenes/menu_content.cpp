// The main scene's menu panels: start, upgrades, settings, name entry, the first character choice.
#include "scenes/menu_content.h"

#include "content/pack.h"
#include "league/client.h"
#include "scenes/art.h"
#include "scenes/ui_builder.h"
#include "ui/player_name.h"
#include "ui/purchase_confirm.h"
#include "ui/ui_manager.h"

namespace scenes {

namespace {
const pf::Color kInk{0.06f, 0.07f, 0.1f, 0.88f};
const pf::Color kCard{0.15f, 0.17f, 0.25f, 0.95f};
const pf::Color kBadge{0.9f, 0.25f, 0.3f, 1};

// One item of the upgrade panel: a button card with title, price and video badge. The
// title and price labels are named after their fields: `item` + "Title", `item` + "Price".
pf::Button& UpgradeItem(pf::World& w, pf::Object& panel, const char* name, const char* item, float x, const char* icon,
                        pf::Ref<pf::Text>& title, pf::Ref<pf::Text>& price, pf::Ref<pf::Object>& badge,
                        const char* badgeName) {
  pf::Button& b = MakeButton(w, panel, name, {{0.5f, 0.5f}, {x, 0}, {160, 190}}, kCard);
  Panel(w, b.object(), std::string(name) + "Icon", {{0.5f, 1}, {0, -50}, {76, 76}}, pf::Color::White())
      .GetComponent<pf::Image>()->sprite = art::UiIcon(icon);
  // Two lines for a language whose word is long: between the icon and the price.
  title = &Label(w, b.object(), std::string(item) + "Title", {{0.5f, 0.5f}, {0, -22}, {156, 52}}, "", 24);
  pf::Object& priceRow = Panel(w, b.object(), std::string(name) + "PriceRow", {{0.5f, 0}, {0, 28}, {140, 40}}, {0, 0, 0, 0.4f});
  Panel(w, priceRow, std::string(name) + "Coin", {{0, 0.5f}, {18, 0}, {24, 24}}, kGold);
  price = &Label(w, priceRow, std::string(item) + "Price", {{0.5f, 0.5f}, {12, 0}, {100, 36}}, "", 28, kGold);
  // A tab across the card's corner, wide enough for the longest language's word for it.
  badge = &Panel(w, b.object(), badgeName, {{1, 1}, {-48, -22}, {96, 36}}, kBadge);
  Label(w, *badge, std::string(badgeName) + "Caption", {{0.5f, 0.5f}, {}, {96, 36}}, pf::Tr("AD"), 22).bold = true;
  return b;
}
}  // namespace

void BuildMenu(pf::World& w, pf::Object& menu, Korvane::UIManager& ui, bool versus) {
  pf::Ref<pf::Component> target(static_cast<pf::Component*>(&ui));

  // The start panel takes a tap anywhere it is not covered by another control.
  pf::Object& main = Panel(w, menu, "main", {{0.5f, 0.5f}, {}, {720, 1280}}, kClear);
  main.AddComponent<pf::Button>().Bind(target, "TapToStart");
  pf::Text& tapText = Label(w, main, "TapToStartCaption", {{0.5f, 0}, {0, 600}, {600, 80}}, pf::Tr("TAP TO START"), 56, kGold);
  tapText.bold = true;
  ui.main = &main;

  // In the menu the name sits on the start panel and goes with it; in a versus
  // match both names stand on the fighters' plates for the whole fight.
  if (versus) {
    ui.UserName = &Label(w, menu, "UserName", {{0, 1}, {255, -60}, {230, 40}}, "", 28);
    ui.OpponentName = &Label(w, menu, "OpponentName", {{1, 1}, {-255, -60}, {230, 40}}, "", 28, {1, 0.6f, 0.5f, 1});
  } else {
    // Between the menu buttons on the left and VERSUS on the right.
    ui.UserName = &Label(w, main, "UserName", {{0.5f, 1}, {-50, -300}, {380, 50}}, "", 34);
    ui.OpponentName = &Label(w, menu, "OpponentName", {{0.5f, 1}, {0, -350}, {500, 40}}, "", 30, {1, 0.5f, 0.4f, 1});
  }
  // A name is shown as typed on one line: a long one shrinks, then ends in dots.
  ui.UserName->wrap = false;
  ui.OpponentName->wrap = false;

  // Menu buttons down the left side.
  MakeButton(w, menu, "SettingsButton", {{0, 1}, {60, -320}, {90, 90}}, kCard, "II", 40).Bind(target, "ShowSettings");
  // Wide enough for their words at a size a phone shows legibly.
  MakeButton(w, main, "CharactersButton", {{0, 1}, {95, -420}, {160, 90}}, kCard, pf::Tr("FIGHTERS"), 24).Bind(target, "OnShowCharacters");
  MakeButton(w, main, "RateButton", {{0, 1}, {95, -520}, {160, 90}}, kCard, pf::Tr("RATE"), 24).Bind(target, "rateUs");
  pf::Button& versusButton = MakeButton(w, main, "MultiplayerButton", {{1, 1}, {-110, -350}, {200, 130}},
                                        {0.85f, 0.35f, 0.15f, 1}, pf::Tr("VERSUS"), 30);
  versusButton.Bind(target, "VersusModePressed");
  ui.MultiplayerButton = &versusButton.object();
  // Opaque: through a see-through lock the VERSUS word showed as a ghost behind its caption.
  ui.MultiplayerLock = &Panel(w, versusButton.object(), "MultiplayerLock", {{0.5f, 0.5f}, {}, {200, 130}}, {0.08f, 0.08f, 0.1f, 1});
  Label(w, *ui.MultiplayerLock, "MultiplayerLockCaption", {{0.5f, 0.5f}, {0, -12}, {196, 100}}, pf::Tr("VERSUS\nAT STAGE 4"), 22, kGold);
  Panel(w, *ui.MultiplayerLock, "MultiplayerLockIcon", {{0.5f, 0.5f}, {0, 50}, {26, 26}}, pf::Color::White())
      .GetComponent<pf::Image>()->sprite = art::UiIcon("Lock");

  // --- upgrades ---
  pf::Object& up = Panel(w, menu, "upgradePanel", {{0.5f, 0}, {0, 170}, {700, 230}}, kInk);
  ui.upgradePanel = &up;
  MirrorForRightToLeft(up);
  ui.healthButton = &UpgradeItem(w, up, "healthButton", "health", -258, "UpgradeHealth", ui.healthTitle, ui.healthPrice,
                                 ui.videoadHealth, "videoadHealth");
  ui.healthButton->Bind(target, "UpgradeHealth");
  ui.powerButton = &UpgradeItem(w, up, "powerButton", "power", -86, "UpgradePower", ui.powerTitle, ui.powerPrice,
                                ui.videoad, "videoad");
  ui.powerButton->Bind(target, "UpgradeSlapPower");
  ui.specialAttackButton = &UpgradeItem(w, up, "specialAttackButton", "specialAttack", 86, "UpgradeMagicPunch", ui.specialAttackTitle,
                                        ui.specialAttackPrice, ui.specialAttackvideoad, "specialAttackvideoad");
  ui.specialAttackButton->Bind(target, "BuySpecialAttack");
  ui.shieldButton = &UpgradeItem(w, up, "shieldButton", "shield", 258, "UpgradeShield", ui.shieldTitle, ui.shieldPrice,
                                 ui.shieldvideoad, "shieldvideoad");
  ui.shieldButton->Bind(target, "BuyShield");

  // A big purchase is asked about once: the question stands above the upgrades and the roster.
  pf::Object& confirmObject = w.CreateObject("PurchaseConfirm", &menu);
  auto& confirm = confirmObject.AddComponent<PurchaseConfirm>();
  confirm.Guard(*ui.healthButton, ui.healthPrice);
  confirm.Guard(*ui.powerButton, ui.powerPrice);
  confirm.Guard(*ui.specialAttackButton, ui.specialAttackPrice);
  confirm.Guard(*ui.shieldButton, ui.shieldPrice);

  BuildRosterPanel(w, menu, ui, confirm);
  BuildSearchPanel(w, menu, ui);

  pf::Object& ask = Panel(w, menu, "ConfirmPurchase", {{0.5f, 0.5f}, {}, {720, 1280}}, {0, 0, 0, 0.7f});
  pf::Object& askCard = Panel(w, ask, "ConfirmCard", {{0.5f, 0.5f}, {0, 60}, {520, 380}}, kCard);
  confirm.panel = &ask;
  confirm.question = &Label(w, askCard, "ConfirmQuestion", {{0.5f, 1}, {0, -110}, {480, 150}}, "", 44, kGold);
  confirm.question->bold = true;
  pf::Ref<PurchaseConfirm> confirmRef(&confirm);
  MakeButton(w, askCard, "ConfirmYes", {{0.5f, 0}, {-120, 80}, {200, 90}}, kGreen, pf::Tr("YES"), 38).AddListener([confirmRef] {
    if (confirmRef) confirmRef->OnYes();
  });
  MakeButton(w, askCard, "ConfirmNo", {{0.5f, 0}, {120, 80}, {200, 90}}, {0.5f, 0.22f, 0.25f, 1}, pf::Tr("NO"), 38).AddListener([confirmRef] {
    if (confirmRef) confirmRef->OnNo();
  });
  ask.SetActive(false);

  // --- first run: the name, then the first character ---
  pf::Object& namePanel = Panel(w, menu, "NamePanel", {{0.5f, 0.5f}, {}, {720, 1280}}, {0, 0, 0, 0.75f});
  ui.NamePanel = &namePanel;
  pf::Object& nameCard = Panel(w, namePanel, "NameCard", {{0.5f, 0.5f}, {0, 100}, {600, 420}}, kCard);
  Label(w, nameCard, "NameTitle", {{0.5f, 1}, {0, -60}, {560, 60}}, pf::Tr("YOUR FIGHTER NAME"), 40, kGold).bold = true;
  pf::Object& input = Panel(w, nameCard, "InputF", {{0.5f, 0.5f}, {0, 10}, {500, 80}}, {1, 1, 1, 0.95f});
  auto& field = input.AddComponent<pf::InputField>();
  field.SetPlaceholder(pf::Tr("Type a name"));
  // A longer name already kept in the profile is shown held to the same limit.
  field.characterLimit = Korvane::kNameCharacterLimit;
  pf::Ref<Korvane::UIManager> uiRef(&ui);
  field.onValueChanged = [uiRef](const std::string& text) {
    if (uiRef) uiRef->StoreName(text);
  };
  Label(w, input, "InputFText", {{0.5f, 0.5f}, {}, {480, 70}}, "", 36, {0.1f, 0.1f, 0.1f, 1});
  ui.InputF = &input;
  MakeButton(w, nameCard, "NameConfirm", {{0.5f, 0}, {0, 70}, {260, 90}}, kGreen, pf::Tr("OK"), 40).Bind(target, "CloseNamePanel");
  namePanel.SetActive(false);

  pf::Object& firstPick = Panel(w, menu, "CharacterSelectionPanel", {{0.5f, 0.5f}, {}, {720, 1280}}, {0, 0, 0, 0.8f});
  ui.CharacterSelectionPanel = &firstPick;
  Label(w, firstPick, "CharacterSelectionTitle", {{0.5f, 1}, {0, -260}, {640, 70}}, pf::Tr("CHOOSE YOUR FIGHTER"), 46, kGold).bold = true;
  for (int i = 0; i < art::RosterSize(w); ++i) {
    float x = -240.0f + static_cast<float>(i % 4) * 160.0f;
    float y = 120.0f - static_cast<float>(i / 4) * 220.0f;
    pf::Button& pick = MakeButton(w, firstPick, "Character" + std::to_string(i), {{0.5f, 0.5f}, {x, y}, {150, 200}}, kCard);
    pf::Object& icon = Panel(w, pick.object(), "Character" + std::to_string(i) + "Icon", {{0.5f, 1}, {0, -70}, {120, 120}},
                             pf::Color::White());
    icon.GetComponent<pf::Image>()->sprite = art::Icon(w, art::Fighter{i});
    Label(w, pick.object(), "Character" + std::to_string(i) + "Name", {{0.5f, 0}, {0, 30}, {150, 40}},
          art::Row(w, art::Fighter{i}).name, 24);
    pick.AddListener([uiRef, i] {
      if (uiRef) uiRef->OnCharacterSelectionPanelPressed(i);
    });
  }
  firstPick.SetActive(false);

  if (versus) {
    main.SetActive(false);
    up.SetActive(false);
    versusButton.object().SetActive(false);
    // The start panel and the menu buttons on it stay hidden: the match starts by itself.
  } else {
    ui.OpponentName->object().SetActive(false);
  }
}

void BuildSettings(pf::World& w, pf::Object& canvas, Korvane::UIManager& ui) {
  pf::Ref<pf::Component> target(static_cast<pf::Component*>(&ui));
  pf::Object& settings = Panel(w, canvas, "settings", {{0.5f, 0.5f}, {}, {720, 1280}}, {0, 0, 0, 0.7f});
  ui.settings = &settings;
  pf::Object& card = Panel(w, settings, "SettingsCard", {{0.5f, 0.5f}, {}, {620, 600}}, kCard);
  MirrorForRightToLeft(card);
  Label(w, card, "SettingsTitle", {{0.5f, 1}, {0, -60}, {580, 70}}, pf::Tr("PAUSED"), 54, kGold).bold = true;
  // Three switches in a row: sound, vibration (the pad's rumble, the phone's buzz) and reduced motion.
  // Each shows its first child when on and its second when off.
  auto toggle = [&](const char* name, const char* childNames, float x, const char* handler, pf::Message on, pf::Message off,
                    pf::Color onColor, pf::Color offColor) -> pf::Button& {
    pf::Button& b = MakeButton(w, card, name, {{0.5f, 0.5f}, {x, 30}, {190, 140}}, {0.2f, 0.24f, 0.35f, 1});
    b.Bind(target, handler);
    Label(w, b.object(), std::string(childNames) + "On", {{0.5f, 0.5f}, {}, {184, 136}}, std::move(on), 24, onColor);
    Label(w, b.object(), std::string(childNames) + "Off", {{0.5f, 0.5f}, {}, {184, 136}}, std::move(off), 24, offColor);
    return b;
  };
  const pf::Color kOffRed{0.95f, 0.4f, 0.4f, 1};
  pf::Button& sound = toggle("soundOnOff", "Sound", -200, "OnSoundButtonClick", pf::Tr("SOUND\nON"), pf::Tr("SOUND\nOFF"), kGreen, kOffRed);
  ui.soundOnOff = &sound;
  ui.vibrationOnOff = &toggle("vibrationOnOff", "Vibration", 0, "OnVibrationButtonClick", pf::Tr("VIBRATION\nON"), pf::Tr("VIBRATION\nOFF"), kGreen, kOffRed);
  ui.reducedMotionOnOff = &toggle("reducedMotionOnOff", "ReducedMotion", 200, "OnReducedMotionButtonClick", pf::Tr("MOTION\nREDUCED"), pf::Tr("MOTION\nFULL"),
                                  kGreen, pf::Color::White());
  // The language, named in its own words; a tap moves to the next one and every text follows at once.
  pf::Button& language = MakeButton(w, card, "LanguageButton", {{0.5f, 1}, {0, -152}, {320, 76}}, {0.2f, 0.24f, 0.35f, 1});
  language.Bind(target, "OnLanguageButtonClick");
  Label(w, language.object(), "LanguageLabel", {{0.5f, 0.5f}, {0, 19}, {300, 28}}, pf::Tr("LANGUAGE"), 22, kGold);
  Label(w, language.object(), "LanguageName", {{0.5f, 0.5f}, {0, -12}, {300, 40}}, pf::TrC("language name", "English"), 30)
      .bold = true;
  // With a league: the player's rank on its board and its address, on a small card of their own
  // over the main one (filled as the panel opens; the card has no room left, and QUIT is under it
  // in a window), so they do not read as part of the dimmed HUD behind.
  pf::Object& leagueCard = Panel(w, settings, "LeagueCard", {{0.5f, 0.5f}, {0, 372}, {620, 100}}, kCard);
  Label(w, leagueCard, league::kRankTextObject, {{0.5f, 0.5f}, {0, 20}, {580, 36}}, "", 30, kGold);
  Label(w, leagueCard, league::kLeagueTextObject, {{0.5f, 0.5f}, {0, -22}, {580, 30}}, "", 22);
  leagueCard.SetActive(false);
  MakeButton(w, card, "ResumeButton", {{0.5f, 0}, {0, 200}, {320, 90}}, kGreen, pf::Tr("RESUME"), 38).Bind(target, "OnResumeClick");
  MakeButton(w, card, "RestartButton", {{0.5f, 0}, {0, 90}, {320, 90}}, {0.85f, 0.35f, 0.2f, 1}, pf::Tr("RESTART"), 38)
      .Bind(target, "OnRestartClick");
  settings.SetActive(false);
}

}  // namespace scenes
