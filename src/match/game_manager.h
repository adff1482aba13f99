// GameManager: directs one match in the arena: dresses it, passes the turns,
// shows the damage numbers, runs the versus countdown and ends the match once.
// It also holds the profile accessors over the persistent store.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

class CameraController;

namespace Korvane {

inline constexpr int kStageBound = 1000000;
// The highest health or power level a profile is read as: the price of the next
// level (lvl * 50 + 50) and the fighter's health and punch worked out from it still
// fit an int. No level bought in play comes near it.
inline constexpr int kLevelBound = 42949670;
static_assert((kLevelBound + 1) * 50LL + 50 <= std::numeric_limits<int>::max());

class Character;
class PlayerMeter;
class UIManager;

// One angle band of getAttackID: minAngle < angle <= maxAngle.
struct AttackTarget {
  std::string Name;
  float maxAngle = 90;
  float minAngle = -90;
  int attackID = 0;
};

class GameManager : public pf::Component {
  PF_COMPONENT(GameManager)
 public:
  // --- content ---
  std::vector<AttackTarget> Targets;
  std::vector<std::shared_ptr<pf::Sprite>> characterIcons;

  // The director of the current scene, set when it is created.
  static pf::Ref<GameManager> Instance;

  bool IsPlayer = false;
  bool Input = false;
  bool IsGameEnd = false;
  pf::Ref<Character> player;  // content
  pf::Ref<Character> enemy;   // content
  pf::Ref<Character> currentPlayer;
  pf::Ref<PlayerMeter> playerMeter;              // content
  pf::Ref<::CameraController> cameraController;  // content
  pf::Ref<UIManager> uiManager;                  // content; may be absent
  pf::Ref<pf::Text> LevelText;                   // content
  pf::Color LevelTextColor{1, 1, 1, 0};          // content

  pf::Ref<pf::Object> WinParticle;                                 // content
  pf::Ref<pf::Object> CountDonwText;                               // content, carries a Text
  std::vector<std::shared_ptr<pf::SkyMaterial>> skyBoxMaterials;   // content
  std::vector<std::shared_ptr<pf::Texture>> EnvironmentTextures;   // content
  std::shared_ptr<pf::Material> EnvironmentMat;                    // content
  std::vector<pf::Ref<pf::Object>> IntroParticles;                 // content
  pf::Ref<pf::Object> DamageText;                                  // content, carries a Text

  // Seconds left on the versus countdown; one value for the whole run of the game.
  static int counter;

  void OnCreate() override;
  void OnFirstFrame() override;
  const pf::HandlerTable* Handlers() const override;

  void TapToStart();
  void SwitchRound();
  void OnAttack(float damage, float angle);
  void OnPowerAttack();
  void OnShieldPressed();
  void OnGameEnd(bool HasPlayerWon);
  void StartCountDown();
  void DecrementCounter();
  int getAttackID(float Angle);
  std::shared_ptr<pf::Sprite> getIcon(const std::string& pvName) const;
  void GA_ProgressionEvent(int status, const std::string& s);
  void GA_DesignEvent(const std::string& s);

  // --- profile accessors ---
  // The stage, held to kStageBound either way: a damaged profile may hold any int, and
  // rewards and the opponent's strength are worked out from it.
  int LevelNo() const;
  void SetLevelNo(int value);
  int Cash() const;
  void SetCash(int value);
  // The health and power levels, held to 0 to kLevelBound: a damaged profile's negative
  // level would make every upgrade pay the player, a huge one overflow its price.
  int HealthLevel(const std::string& pName) const;
  void HealthLevel(const std::string& pName, int hLevel);
  int PowerLevel(const std::string& pName) const;
  void PowerLevel(const std::string& pName, int pLevel);
  int TotalAttacks() const;
  void TotalAttacks(int n);
  int TotalShields() const;
  void TotalShields(int n);
  int SelectedPlayer() const;
  void SetSelectedPlayer(int value);

  bool InMultiplayer() const;

 private:
  pf::Sequence OnStartRound();
  pf::Sequence StartBell();
  pf::Sequence GameEnd(bool HasPlayerWon);
  void ResetCountdown();
};

}  // namespace Korvane
