#include "ui/experience.h"

#include "game_events.h"
#include "match/number_format.h"
#include "match/saturating.h"
#include "platform/world.h"

pf::Ref<Experience> Experience::Instance;

void Experience::OnFirstFrame() {
  Instance = this;
  pf::Store& store = world().store();
  if (store.GetFloat("IsFirstTimeExp", 0) == 0) {
    // All three or none: a game killed between them would start the bar at level 0.
    pf::Store::Transaction first(store);
    store.SetFloat("LeftExp", 10);
    store.SetInt("CurrentLvl", 1);
    store.SetFloat("IsFirstTimeExp", -99);
  }
}

void Experience::OnFrame() {
  pf::Store& store = world().store();
  if (ExperienceBar)
    if (auto* bar = ExperienceBar->GetComponent<pf::Image>())
      bar->SetFillAmount(store.GetFloat("CurrentExp", 0) / store.GetFloat("LeftExp", 0));
  if (levelText)
    if (auto* label = levelText->GetComponent<pf::Text>()) {
      pf::Message words = pf::Tr("Level %d", {Korvane::Decimal(store.GetInt("CurrentLvl", 0))});
      // The label is refreshed every frame; only a change is worth telling the player's screen about.
      if (!label->message() || *label->message() != words) label->SetText(std::move(words));
    }
}

void Experience::GainExp(pf::World& world, int e) {
  pf::Store& store = world.store();
  // The experience and the level-up it brings are kept together.
  pf::Store::Transaction gain(store);
  store.SetFloat("CurrentExp", store.GetFloat("CurrentExp", 0) + static_cast<float>(e));
  if (store.GetFloat("CurrentExp", 0) >= store.GetFloat("LeftExp", 0)) LvlUp(world);
}

void Experience::LvlUp(pf::World& world) {
  pf::Store& store = world.store();
  const int level = Korvane::SaturatingAdd(store.GetInt("CurrentLvl", 0), 1);
  store.SetInt("CurrentLvl", level);
  store.SetFloat("LeftExp", store.GetFloat("LeftExp", 0) * 2);
  world.events().Emit(game::LevelUp{level});
}
