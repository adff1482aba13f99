// The game in the player's language: a choice in the profile speaks on the main buttons, and a
// tap on the pause card's language says every text on screen again at once, mid-match.
#include <map>
#include <set>
#include <string>

#include "platform/language.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

void Speaking(pf::World& w, const char* code) {
  gametest::Returning(w);
  w.language().SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
  if (code) w.store().SetString(pf::Language::kKey, code);
}

// Every text the game says from its catalogue, by object.
std::map<std::string, std::string> SaidTexts(pf::World& w) {
  std::map<std::string, std::string> out;
  for (pf::Component* c : w.components())
    if (auto* t = dynamic_cast<pf::Text*>(c); t && t->message()) out[t->object().name() + "#" + std::to_string(t->object().id())] = t->text();
  return out;
}

}  // namespace

TEST(Languages, ASpanishProfileShowsSpanishOnTheMainButtons) {
  Game g("Main", [](pf::World& w) { Speaking(w, "es"); });
  g.Frame();
  EXPECT_EQ(g.world.language().code(), "es");
  EXPECT_EQ(g.TextOf("TapToStartCaption"), "TOCA PARA EMPEZAR");
  EXPECT_EQ(g.TextOf("CharactersButtonCaption"), "HÉROES");
  EXPECT_EQ(g.TextOf("RateButtonCaption"), "VALORAR");
  EXPECT_EQ(g.TextOf("healthTitle"), "SALUD(1)");
  EXPECT_EQ(g.TextOf("StageNumber"), "Fase 1");
  EXPECT_EQ(g.TextOf("ResumeButtonCaption"), "SEGUIR");
  EXPECT_EQ(g.TextOf("LanguageName"), "Español");
  // Numbers keep the game's own forms.
  EXPECT_EQ(g.TextOf("cash"), "100");
}

TEST(Languages, ThePauseCardSwitchesEveryTextAtOnceAndBack) {
  Game g("Main", [](pf::World& w) { Speaking(w, nullptr); });
  g.Frame();
  ASSERT_TRUE(g.Click("main"));
  g.Run(2);
  const std::map<std::string, std::string> english = SaidTexts(g.world);
  ASSERT_EQ(g.TextOf("InGameAttackCaption"), "MAGIC\nPUNCH");
  ASSERT_TRUE(g.Click("SettingsButton"));

  // No frame runs between the tap and the look: the texts follow the tap itself.
  ASSERT_TRUE(g.Click("LanguageButton"));
  EXPECT_EQ(g.store().GetString(pf::Language::kKey), "es");
  EXPECT_EQ(g.TextOf("LanguageName"), "Español");
  EXPECT_EQ(g.TextOf("ResumeButtonCaption"), "SEGUIR");
  EXPECT_EQ(g.TextOf("InGameAttackCaption"), "PUÑO\nMÁGICO");
  EXPECT_EQ(g.TextOf("StageNumber"), "Fase 1");
  EXPECT_EQ(g.TextOf("ShieldPromptCaption"), "Escudo mientras brilla: ¡bloquea!");
  ASSERT_FALSE(g.Find("text", "object", "StageNumber").empty());
  EXPECT_EQ(g.Find("text", "object", "StageNumber").back()["value"], "Fase 1") << "the trace sees the switch";

  // Through every language, each named in its own words, and round to English as it was.
  std::set<std::string> names{g.TextOf("LanguageName")};
  const size_t count = g.world.language().Choices().size();
  for (size_t i = 1; i < count; ++i) {
    ASSERT_TRUE(g.Click("LanguageButton"));
    names.insert(g.TextOf("LanguageName"));
  }
  EXPECT_EQ(names.size(), count);
  EXPECT_EQ(g.world.language().code(), "en");
  EXPECT_EQ(g.store().GetString(pf::Language::kKey), "en");
  EXPECT_EQ(SaidTexts(g.world), english);
  ASSERT_TRUE(g.Click("ResumeButton"));
  g.Run(1);
}

TEST(Languages, AScriptsStoreSetIsSpokenFromTheNextFrame) {
  Game g("Main", [](pf::World& w) { Speaking(w, nullptr); });
  g.Frame();
  EXPECT_EQ(g.TextOf("TapToStartCaption"), "TAP TO START");
  g.store().SetString(pf::Language::kKey, "de");
  g.Frame();
  EXPECT_EQ(g.TextOf("TapToStartCaption"), "TIPPEN ZUM STARTEN");
  // A code this build has no catalogue for is no choice: the system's, then English.
  g.store().SetString(pf::Language::kKey, "xx");
  g.Frame();
  EXPECT_EQ(g.TextOf("TapToStartCaption"), "TAP TO START");
}
