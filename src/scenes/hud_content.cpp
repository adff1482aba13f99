#include "scenes/hud_content.h"

#include "match/player_meter.h"
#include "presentation/dial_after_tap.h"
#include "presentation/dial_coach.h"
#include "presentation/feedback.h"
#include "presentation/match_review.h"
#include "presentation/shield_coach.h"
#include "scenes/art.h"
#include "scenes/menu_content.h"
#include "scenes/ui_builder.h"
#include "ui/experience.h"
#include "ui/ui_manager.h"

namespace scenes {

namespace {
// Backing for the cards and messages; at 0.82 alpha the scene behind still shows faintly.
const pf::Color kInk{0.06f, 0.07f, 0.1f, 0.82f};
const pf::Color kRed{0.85f, 0.2f, 0.2f, 1};
const pf::Color kBlue{0.2f, 0.5f, 0.95f, 1};

// The sounds around the fight, on sources of their own so that none cuts another off.
void BuildFeedback(pf::World& w, pf::Object& canvas, pf::Object* startPanel) {
  pf::Object& o = w.CreateObject("Feedback", &canvas);
  auto& fb = o.AddComponent<Feedback>();
  auto source = [&](const char* name, float volume) {
    pf::Object& s = w.CreateObject(name, &o);
    auto& a = s.AddComponent<pf::AudioSource>();
    a.volume = volume;
    return pf::Ref<pf::AudioSource>(&a);
  };
  fb.press = source("PressSounds", 0.6f);
  fb.outcome = source("OutcomeSounds", 0.8f);
  fb.cue = source("CueSounds", 0.8f);
  // Quiet under everything else: the music is a bed, not a cue.
  fb.music = source("Music", 0.22f);
  auto clips = art::Sounds({"Click", "Coins", "Reward", "LevelUp", "Tick", "TickLast", "MagicLaunch", "RosterBuy",
                            "RosterSelect", "MenuMusic", "MatchMusic"});
  fb.Click = clips[0];
  fb.Coins = clips[1];
  fb.Reward = clips[2];
  fb.LevelUp = clips[3];
  fb.Tick = clips[4];
  fb.TickLast = clips[5];
  fb.MagicLaunch = clips[6];
  fb.RosterBuy = clips[7];
  fb.RosterSelect = clips[8];
  fb.MenuMusic = clips[9];
  fb.MatchMusic = clips[10];
  fb.startPanel = startPanel;
}
}  // namespace

Hud BuildHud(pf::World& w, bool versus) {
  Hud hud;
  pf::Object& canvas = w.CreateObject("Canvas");
  canvas.AddComponent<pf::UIRect>().size = {pf::kCanvasWidth, pf::kCanvasHeight};
  hud.canvas = &canvas;
  auto& ui = canvas.AddComponent<Korvane::UIManager>();
  hud.ui = &ui;
  pf::Ref<pf::Component> target(static_cast<pf::Component*>(&ui));

  // The tap area lies under everything else: a tap that no other control takes is a punch.
  pf::Button& tap = MakeButton(w, canvas, "TapArea", {{0.5f, 0.5f}, {}, {720, 1280}}, kClear);
  tap.Bind(target, "OnAttack");

  // --- the two fighters' plates ---
  pf::Object& top = Panel(w, canvas, "HUD", {{0.5f, 1}, {0, -110}, {720, 220}}, {0, 0, 0, 0.35f});
  pf::Object& pIcon = Panel(w, top, "pIcon", {{0, 0.5f}, {75, 10}, {120, 120}}, pf::Color::White());
  ui.pIcon = pIcon.GetComponent<pf::Image>();
  ui.PlayerName = &Label(w, top, "PlayerName", {{0, 0.5f}, {255, 50}, {230, 40}}, "", 28);
  ui.PlayerName->wrap = false;
  ui.pHealthFiller = &FillBar(w, top, "pHealthFiller", {{0, 0.5f}, {255, 5}, {230, 36}}, {0.2f, 0.05f, 0.05f, 1}, kGreen);
  ui.pHealth = &Label(w, top, "pHealth", {{0, 0.5f}, {255, -35}, {230, 36}}, "", 30);
  pf::Object& aIcon = Panel(w, top, "aIcon", {{1, 0.5f}, {-75, 10}, {120, 120}}, pf::Color::White());
  ui.aIcon = aIcon.GetComponent<pf::Image>();
  ui.AIName = &Label(w, top, "AIName", {{1, 0.5f}, {-255, 50}, {230, 40}}, "", 28);
  ui.AIName->wrap = false;
  ui.aHealthFiller = &FillBar(w, top, "aHealthFiller", {{1, 0.5f}, {-255, 5}, {230, 36}}, {0.2f, 0.05f, 0.05f, 1}, kRed);
  ui.aHealth = &Label(w, top, "aHealth", {{1, 0.5f}, {-255, -35}, {230, 36}}, "", 30);
  ui.StageNumber = &Label(w, top, "StageNumber", {{0.5f, 0}, {0, 22}, {240, 40}}, "", 30, kGold);
  ui.StageNumber->bold = true;
  hud.levelText = &ui.StageNumber->object();

  // Cash and the player level sit under the plates.
  pf::Object& strip = Panel(w, canvas, "InfoStrip", {{0.5f, 1}, {0, -250}, {720, 40}}, {0, 0, 0, 0.25f});
  Panel(w, strip, "CashIcon", {{0, 0.5f}, {30, 0}, {30, 30}}, pf::Color::White()).GetComponent<pf::Image>()->sprite =
      art::UiIcon("Coin");
  ui.cash = &Label(w, strip, "cash", {{0, 0.5f}, {110, 0}, {120, 36}}, "", 28, kGold);
  ui.cash->align = pf::Text::Align::Left;
  pf::Object& exp = w.CreateObject("Experience", &strip);
  exp.AddComponent<pf::UIRect>().size = {300, 36};
  auto& experience = exp.AddComponent<Experience>();
  pf::Image& bar = FillBar(w, exp, "ExperienceBar", {{1, 0.5f}, {-120, 0}, {200, 22}}, {0.1f, 0.1f, 0.2f, 1}, kBlue);
  experience.ExperienceBar = &bar.object();
  experience.levelText = &Label(w, strip, "levelText", {{1, 0.5f}, {-112, 0}, {208, 36}}, "", 24).object();

  // --- the meter: a half dial, its needle and the number it shows ---
  pf::Object& meter = Panel(w, canvas, "PlayerMeter", {{0.5f, 0}, {0, 330}, {440, 230}}, {0, 0, 0, 0});
  auto& pm = meter.AddComponent<Korvane::PlayerMeter>();
  hud.meter = &pm;
  // The needle is a picture the size of the dial, sharing its centre, so turning
  // the needle's own rectangle swings it about the dial's hub.
  pf::Object& dial = Panel(w, meter, "Dial", {{0.5f, 0.5f}, {0, 40}, {400, 400}}, pf::Color::White());
  dial.GetComponent<pf::Image>()->sprite = art::UiIcon("Dial");
  pf::Object& needle = Panel(w, meter, "Needle", {{0.5f, 0.5f}, {0, 40}, {400, 400}}, pf::Color::White());
  needle.GetComponent<pf::Image>()->sprite = art::UiIcon("Needle");
  pm.rotate = &needle;
  pm.damage = &Label(w, meter, "MeterDamage", {{0.5f, 0}, {0, -10}, {200, 70}}, "00", 64, pf::Color::White());
  pm.damage->bold = true;
  auto& tuck = meter.AddComponent<DialAfterTap>();
  tuck.meter = &pm;
  tuck.faded = {dial.GetComponent<pf::Image>(), needle.GetComponent<pf::Image>()};
  // The plates, the strip and the dial only show the fight: a tap on any of them is a punch, so
  // they let taps through to the tap area beneath (the dial is where a new player taps first).
  PassTaps(top);
  PassTaps(strip);
  PassTaps(meter);

  // The special attack and the shield: the meter shows one on the player's turn, the other outside it.
  // In the corner under the thumb, clear of the dial's end.
  ui.InGameAttack = &MakeButton(w, canvas, "InGameAttack", {{1, 0}, {-105, 140}, {170, 120}}, {0.55f, 0.2f, 0.85f, 1},
                                pf::Tr("MAGIC\nPUNCH"), 28);
  ui.InGameAttack->Bind(target, "OnPowerAttack");
  ui.InGameShield = &MakeButton(w, canvas, "InGameShield", {{1, 0}, {-105, 140}, {170, 120}}, kBlue, pf::Tr("SHIELD"), 30);
  ui.InGameShield->Bind(target, "OnShield");
  pm.PowerButton = &ui.InGameAttack->object();
  pm.ShieldButton = &ui.InGameShield->object();
  ui.InGameShield->object().SetActive(false);

  ui.AISearchComplete = &Panel(w, canvas, "AISearchComplete", {{0.5f, 0.5f}, {0, 200}, {560, 110}}, kInk);
  Label(w, *ui.AISearchComplete, "AISearchCompleteCaption", {{0.5f, 0.5f}, {}, {540, 100}}, pf::Tr("FIGHT!"), 64, kGold).bold = true;
  PassTaps(*ui.AISearchComplete);
  ui.AISearchComplete->SetActive(false);

  pf::Text& count = Label(w, canvas, "CountDonwText", {{0.5f, 0.5f}, {0, 120}, {200, 160}}, "5", 140, kGold);
  count.bold = true;
  count.object().SetActive(false);
  hud.countdown = &count.object();

  // --- teaching the dial: a prompt over it on the player's turn, a hint on the start panel ---
  // Made before the menu and the panels, so that every panel draws above the prompt.
  pf::Object& coachObject = w.CreateObject("DialCoach", &canvas);
  auto& coach = coachObject.AddComponent<DialCoach>();
  coach.meter = &pm;
  coach.prompt = &Panel(w, canvas, "DialPrompt", {{0.5f, 0}, {0, 615}, {600, 60}}, kInk);
  Label(w, *coach.prompt, "DialPromptCaption", {{0.5f, 0.5f}, {}, {580, 56}}, pf::Tr("Tap when the needle is in the green"), 32,
        kGreen).bold = true;
  // Neither the prompt nor the hint may take a tap: the punch and the start go through them.
  coach.prompt->GetComponent<pf::Image>()->raycastTarget = false;
  coach.prompt->SetActive(false);

  // --- teaching the shield: the button glows while a press would block; a blocked blow bursts ---
  pf::Object& shieldCoachObject = w.CreateObject("ShieldCoach", &canvas);
  auto& shieldCoach = shieldCoachObject.AddComponent<ShieldCoach>();
  shieldCoach.button = &ui.InGameShield->object();
  pf::Object& glow = Panel(w, ui.InGameShield->object(), "InGameShieldGlow", {{0.5f, 0.5f}, {}, {170, 120}}, kGold);
  glow.GetComponent<pf::Image>()->raycastTarget = false;
  shieldCoach.glow = glow.GetComponent<pf::Image>();
  shieldCoach.prompt = &Panel(w, canvas, "ShieldPrompt", {{0.5f, 0}, {0, 615}, {600, 60}}, kInk);
  Label(w, *shieldCoach.prompt, "ShieldPromptCaption", {{0.5f, 0.5f}, {}, {580, 56}}, pf::Tr("Shield while it glows: it blocks!"),
        30, {0.55f, 0.8f, 1, 1}).bold = true;
  shieldCoach.prompt->GetComponent<pf::Image>()->raycastTarget = false;
  shieldCoach.prompt->SetActive(false);
  pf::Text& blockedText = Label(w, canvas, "Blocked", {{0.5f, 0.5f}, {0, 140}, {520, 120}}, pf::Tr("BLOCKED"), 96, {0.55f, 0.8f, 1, 1});
  blockedText.bold = true;
  shieldCoach.blocked = &blockedText.object();
  blockedText.object().SetActive(false);
  pf::Object& shieldSound = w.CreateObject("ShieldSounds", &shieldCoachObject);
  shieldCoach.source = &shieldSound.AddComponent<pf::AudioSource>();
  shieldCoach.source->volume = 0.8f;
  shieldCoach.Blocked = art::Sound("Blocked");

  // --- the menu of the main scene (the versus scene keeps the panels hidden) ---
  pf::Object& menu = w.CreateObject("Menu", &canvas);
  menu.AddComponent<pf::UIRect>().size = {pf::kCanvasWidth, pf::kCanvasHeight};
  hud.menu = &menu;
  BuildMenu(w, menu, ui, versus);

  // --- end of the match ---
  ui.gameEnd = &Panel(w, canvas, "gameEnd", {{0.5f, 0.5f}, {}, {720, 1280}}, {0, 0, 0, 0.6f});
  pf::Object& card = Panel(w, *ui.gameEnd, "EndCard", {{0.5f, 0.5f}, {0, 60}, {560, 520}}, kInk);
  ui.eTitle = &Label(w, card, "eTitle", {{0.5f, 1}, {0, -80}, {520, 90}}, "", 64, kGold);
  ui.eTitle->bold = true;
  Label(w, card, "RewardCaption", {{0.5f, 0.5f}, {0, 60}, {520, 40}}, pf::Tr("REWARD"), 30);
  Panel(w, card, "RewardIcon", {{0.5f, 0.5f}, {-90, -10}, {50, 50}}, pf::Color::White()).GetComponent<pf::Image>()->sprite =
      art::UiIcon("Coin");
  ui.eReward = &Label(w, card, "eReward", {{0.5f, 0.5f}, {20, -10}, {200, 70}}, "", 60, kGold);
  // After a loss: the upgrade that would have turned it.
  pf::Object& reviewObject = w.CreateObject("MatchReview", &canvas);  // listening from the start
  auto& review = reviewObject.AddComponent<MatchReview>();
  review.advice = &Label(w, card, "eAdvice", {{0.5f, 0.5f}, {0, 125}, {520, 44}}, "", 30, {0.55f, 0.9f, 0.6f, 1});
  ui.eButton = &MakeButton(w, card, "eButton", {{0.5f, 0}, {0, 90}, {300, 100}}, kGreen);
  ui.eType = &Label(w, ui.eButton->object(), "eType", {{0.5f, 0.5f}, {}, {300, 100}}, "", 44);
  ui.eType->bold = true;
  ui.gameEnd->SetActive(false);

  // --- messages ---
  ui.msg = &Panel(w, canvas, "msg", {{0.5f, 0.5f}, {}, {600, 260}}, kInk);
  ui.msgTitle = &Label(w, *ui.msg, "msgTitle", {{0.5f, 1}, {0, -60}, {560, 60}}, "", 40, kGold);
  ui.msgDetail = &Label(w, *ui.msg, "msgDetail", {{0.5f, 0.5f}, {0, -30}, {560, 100}}, "", 28);
  ui.msg->SetActive(false);
  ui.msgVersusMode = &Panel(w, canvas, "msgVersusMode", {{0.5f, 0.5f}, {}, {600, 200}}, kInk);
  Label(w, *ui.msgVersusMode, "msgVersusModeCaption", {{0.5f, 0.5f}, {}, {560, 180}},
        pf::Tr("VERSUS MODE NEEDS\nAN INTERNET CONNECTION"), 34);
  ui.msgVersusMode->SetActive(false);
  ui.AdNotAvailable = &Panel(w, canvas, "AdNotAvailable", {{0.5f, 0.5f}, {}, {600, 200}}, kInk);
  Label(w, *ui.AdNotAvailable, "AdNotAvailableCaption", {{0.5f, 0.5f}, {}, {560, 180}},
        pf::Tr("NO VIDEO WATCHED TO THE END\nNOTHING GRANTED"), 32);
  ui.AdNotAvailable->SetActive(false);

  BuildSettings(w, canvas, ui);

  // The start panel's hint, and the panels that cover the match and hide the prompt under them.
  if (!versus) {
    // Room for two lines: a longer language wraps rather than shrinks.
    pf::Object& hint = Panel(w, *ui.main, "DialHint", {{0.5f, 0}, {0, 505}, {640, 80}}, {0, 0, 0, 0.45f});
    Label(w, hint, "DialHintCaption", {{0.5f, 0.5f}, {}, {630, 76}}, pf::Tr("Tip: tap when the needle is in the green"), 28);
    hint.GetComponent<pf::Image>()->raycastTarget = false;
    coach.hint = &hint;
  }
  coach.covers = {ui.settings, ui.gameEnd, ui.msg, ui.msgVersusMode, ui.AdNotAvailable};
  shieldCoach.covers = coach.covers;

  BuildFeedback(w, canvas, versus ? nullptr : ui.main.Get());
  return hud;
}

}  // namespace scenes
