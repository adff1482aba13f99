/*
 * Assembles the fight in one pass, in the order the parts need each other: sound, the ring, the
 * two fighters, what takes both of them, the cameras, the HUD and last the director. What each
 * step makes is kept in a local and wired into the GameManager at the end, so it is handed
 * finished fighters, camera controller, meter and texts. The floor material is shared the same
 * way: the ring is built with it and the director holds it.
 */
#include "scenes/arena_content.h"

#include "fighters/ai.h"
#include "fighters/player.h"
#include "match/game_manager.h"
#include "match/match_analytics.h"
#include "match/player_meter.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "presentation/camera_controller.h"
#include "presentation/sound_controller.h"
#include "scenes/art.h"
#include "scenes/effects.h"
#include "scenes/fighter_content.h"
#include "scenes/hud_content.h"
#include "scenes/life_content.h"
#include "ui/ui_manager.h"

namespace scenes {

namespace {

// The position is set before LookAt, because the direction to `lookAt` depends on where the
// station stands.
pf::Object& Station(pf::World& w, pf::Object& parent, const char* name, pf::Vec3 at, pf::Vec3 lookAt) {
  pf::Object& s = w.CreateObject(name, &parent);
  s.transform().SetPosition(at);
  s.transform().LookAt(lookAt);
  return s;
}


void BuildSoundController(pf::World& w) {
  // A second controller from a later load stays idle; its sources are never played.
  pf::Object& o = w.CreateObject("SoundController");
  auto& sc = o.AddComponent<SoundController>();
  // Each source sits on its own child object, so the volume set on BGSounds leaves the other three
  // alone.
  auto source = [&](const char* name) {
    pf::Object& s = w.CreateObject(name, &o);
    return pf::Ref<pf::AudioSource>(s.AddComponent<pf::AudioSource>());
  };
  sc.BGSounds = source("BGSounds");
  sc.BGSounds->volume = 0.5f;
  sc.SFX = source("SFX");
  sc.Crowd = source("Crowd");
  sc.falling = source("falling");
  auto clips = art::Sounds({"Punch1", "Punch2", "Punch3", "Punch4", "Hit1", "Hit2", "Hit3", "Hit4", "Ambience", "Bell",
                            "CrowdLose", "Fall", "CrowdWin"});
  // The clips are picked by place in the list of names above: 0 to 3 are the punches, 4 to 7 the
  // hits, 8 to 12 the single sounds. A name added or moved there shifts every index after it.
  sc.Punches.assign(clips.begin(), clips.begin() + 4);
  sc.Hit.assign(clips.begin() + 4, clips.begin() + 8);
  sc.Ambiance = clips[8];
  sc.MatchStartBell = clips[9];
  sc.GameOver = clips[10];
  sc.fallingSound = clips[11];
  sc.GameWin = clips[12];
}

}  // namespace

void BuildArenaScene(pf::World& w, bool versus, Flags flags) {
  BuildSoundController(w);

  pf::Object& arena = w.CreateObject("Arena");
  // One material object goes both to the ring here and to `gm.EnvironmentMat` below, so a texture
  // put on it by the director shows on the canvas.
  auto floor = art::FlatMaterial("ArenaFloor", pf::Color::White());
  art::BuildArena(w, arena, floor);

  // The fighters stand 4.4 apart on the z axis, turned 180 degrees from each other. Both must
  // exist before the ragdolls and the developer aids, which take the pair.
  Korvane::Character& player = BuildFighter(w, true, {0, 0, -2.2f}, 0);
  Korvane::Character& enemy = BuildFighter(w, false, {0, 0, 2.2f}, 180);
  BuildAudience(w, arena);
  BuildRagdolls(w, player, enemy);
  if (flags.dev) PlaceDeveloperAids(w, player, enemy);

  // Cameras: the two turn stations, the match camera and the intro shot.
  pf::Object& rig = w.CreateObject("CameraRig");
  // The two stations are one view turned half round the ring: x and z change sign while the height
  // stays, so (3.2, 3.4, -8.5) becomes (-3.2, 3.4, 8.5). Change one and the other needs the same
  // change to keep the turns alike.
  pf::Object& playerStation = Station(w, rig, "PlayerTarget", {3.2f, 3.4f, -8.5f}, {0, 1.3f, 1.0f});
  pf::Object& aiStation = Station(w, rig, "AITarget", {-3.2f, 3.4f, 8.5f}, {0, 1.3f, -1.0f});
  pf::Object& cam = w.CreateObject("MainCamera");
  // The camera starts exactly in the player's station, so the first frame needs no move to get
  // there.
  cam.transform().SetPosition(playerStation.transform().position());
  cam.transform().SetRotation(playerStation.transform().rotation());
  auto& camera = cam.AddComponent<pf::Camera>();
  camera.depth = 1;
  auto& controller = cam.AddComponent<CameraController>();
  controller.PlayerTarget = &playerStation;
  controller.AITarget = &aiStation;
  pf::Object& intro = w.CreateObject("IntroCamera");
  intro.transform().SetPosition({0, 2.2f, -12});
  intro.transform().LookAt({0, 1.2f, 0});
  intro.AddComponent<pf::Camera>().depth = 0;
  auto& cut = intro.AddComponent<CutSceneCamera>();

  Hud hud = BuildHud(w, versus);

  pf::Object& director = w.CreateObject("GameManager");
  auto& gm = director.AddComponent<Korvane::GameManager>();
  director.AddComponent<Korvane::MatchAnalytics>();
  // The bands join end to end, 90 to 80, 80 to 60 and 60 to -1, so moving one bound means moving
  // its neighbour's too. The last bound lies below zero.
  gm.Targets = {{"Perfect", 90, 80, 0}, {"Good", 80, 60, 5}, {"Early or late", 60, -1, 21}};
  // Icons are added in roster order, so the icon at index i belongs to character number i.
  for (int i = 0; i < art::RosterSize(w); ++i) gm.characterIcons.push_back(art::Icon(w, art::Fighter{i}));
  gm.player = &player;
  gm.enemy = &enemy;
  gm.playerMeter = hud.meter;
  gm.cameraController = &controller;
  gm.uiManager = hud.ui;
  gm.LevelText = hud.levelText->GetComponent<pf::Text>();
  gm.LevelTextColor = {1, 0.85f, 0.3f, 1};
  gm.CountDonwText = hud.countdown;
  gm.skyBoxMaterials = art::Skies();
  gm.EnvironmentTextures = art::ArenaTextures();
  gm.EnvironmentMat = floor;
  // The confetti loops until something stops it, while the intro effects and the flash below are
  // made with `loop` off.
  gm.WinParticle = &InactiveEffect(w, nullptr, "WinParticle",
                                   {.kind = pf::ParticleEffect::Kind::Confetti, .color = {1, 0.85f, 0.2f, 1},
                                    .color2 = {0.3f, 0.7f, 1, 1}, .count = 160, .lifetime = 2.5f, .radius = 4, .loop = true});
  gm.WinParticle->transform().SetPosition({0, 6, 0});
  gm.IntroParticles = {
      &InactiveEffect(w, nullptr, "IntroSmoke",
                  {.kind = pf::ParticleEffect::Kind::Smoke, .color = {0.8f, 0.8f, 0.85f, 1}, .color2 = {0.5f, 0.5f, 0.55f, 1}, .count = 60, .lifetime = 2.5f, .radius = 5, .loop = false}),
      &InactiveEffect(w, nullptr, "IntroFireworks",
                  {.kind = pf::ParticleEffect::Kind::Sparks, .color = {1, 0.4f, 0.2f, 1}, .color2 = {1, 0.9f, 0.3f, 1}, .count = 120, .lifetime = 2.5f, .radius = 6, .loop = false}),
      &InactiveEffect(w, nullptr, "IntroSpotlights",
                  {.kind = pf::ParticleEffect::Kind::Glow, .color = {1, 1, 0.8f, 1}, .color2 = {0.6f, 0.8f, 1, 1}, .count = 8, .lifetime = 2.5f, .radius = 6, .loop = false}),
  };
  // The flash is a child of the intro camera, so it moves with that camera and not with the scene.
  cut.effect = &InactiveEffect(w, &intro, "IntroFlash",
                  {.kind = pf::ParticleEffect::Kind::Glow, .color = {1, 0.95f, 0.8f, 1}, .color2 = {1, 0.7f, 0.3f, 1}, .count = 12, .lifetime = 2.5f, .radius = 2, .loop = false});

  pf::Object& damage = w.CreateObject("DamageText");
  damage.transform().SetPosition({0, 4.2f, 0});
  auto& damageText = damage.AddComponent<pf::Text>();
  damageText.fontSize = 90;
  damageText.bold = true;
  // The director gets the object here, whereas for LevelText it gets the Text component itself.
  gm.DamageText = &damage;
}

}  // namespace scenes
