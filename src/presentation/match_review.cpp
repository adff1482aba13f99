#include "presentation/match_review.h"

#include <cmath>
#include <numeric>

#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "platform/world.h"

PF_REGISTER_BEHAVIOUR(MatchReview);

void MatchReview::OnCreate() {
  hits_ = world().events().Subscribe<game::HitLanded>([this](const game::HitLanded& h) {
    if (h.blocked) return;
    (h.attacker == game::Side::Player ? record_.dealt : record_.taken).push_back(h.damage);
  });
  end_ = world().events().Subscribe<game::MatchEnded>([this](const game::MatchEnded& e) { OnEnd(e.won); });
}

void MatchReview::OnEnd(bool won) {
  if (!advice) return;
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  // A loss is the player's fall; a match ended otherwise (by a script) has nothing to learn from.
  if (won || !gm || !gm->player || !gm->enemy || gm->player->currentHealth > 0) {
    advice->SetText("");
    return;
  }
  record_.opponentFull = gm->enemy->FullHealth();
  record_.opponentLeft = gm->enemy->currentHealth;
  record_.playerFull = gm->player->FullHealth();
  record_.powerLevel = gm->PowerLevel(gm->player->myName);
  record_.character = gm->SelectedPlayer();
  advice->SetText(Advice(TurningUpgrade(record_, content::PackOf(world()))));
}

MatchReview::Upgrade MatchReview::TurningUpgrade(const Record& m, const content::Pack& pack) {
  if (m.dealt.empty() || m.taken.empty() || m.opponentLeft <= 0) return {};
  // Blows as thrown: what they took from the opponent is its full health less what it kept.
  const float dealt = std::accumulate(m.dealt.begin(), m.dealt.end(), 0.0f);
  const content::Line& power = pack.PowerOf(m.character);
  const float perPower = static_cast<float>(power.per);
  const float dial = perPower * static_cast<float>(m.powerLevel) + static_cast<float>(power.base);
  const float meanDealt = dealt / static_cast<float>(m.dealt.size());
  const float meanTaken = std::accumulate(m.taken.begin(), m.taken.end(), 0.0f) / static_cast<float>(m.taken.size());
  // What the player had left when the last blow came, and what it took.
  const float last = m.taken.back();
  const float before = m.playerFull - (std::accumulate(m.taken.begin(), m.taken.end(), 0.0f) - last);
  for (int k = 1; k <= kMostLevels; ++k) {
    // The same taps on a dial that reaches higher.
    if (dealt * (dial + perPower * static_cast<float>(k)) / dial >= m.opponentFull) return {"POWER", k};
    // Standing after the last blow, the player strikes back; every blow more survived is another turn.
    const float standing = before + static_cast<float>(pack.HealthOf(m.character).per) * static_cast<float>(k) - last;
    if (standing > 0 && meanTaken > 0) {
      const float turns = std::ceil(standing / meanTaken);
      if (turns * meanDealt >= m.opponentLeft) return {"HEALTH", k};
    }
  }
  return {};
}

pf::Message MatchReview::Advice(const Upgrade& u) {
  if (!u.item) return {};
  const std::string levels = std::to_string(u.levels);
  // One sentence per item: a language may need the item's name in another case or place.
  if (std::string_view(u.item) == "POWER") return pf::Tr("POWER +%d would have won this", {levels});
  return pf::Tr("HEALTH +%d would have won this", {levels});
}

std::string MatchReview::Words(const Upgrade& u) { return pf::Say(nullptr, Advice(u)); }
