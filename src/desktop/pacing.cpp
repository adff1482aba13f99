// The window's drawing pace (see pacing.h).
#include "desktop/pacing.h"

#include "match/game_manager.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "ui/ui_manager.h"

namespace desktop {

int DisplayFramesPerDraw(pf::World& world, bool overlayShown) {
  if (overlayShown) return 1;
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  Korvane::UIManager* ui = gm ? gm->uiManager.Get() : nullptr;
  // The pause stops the game's clock: what tweens there is frozen with the rest.
  if (ui && ui->settings && ui->settings->activeInHierarchy()) return 2;
  if (gm && gm->currentPlayer && !gm->IsGameEnd) return 1;
  return world.tweens().running() > 0 ? 1 : 2;
}

}  // namespace desktop
