// The language the game speaks: the player's choice in the profile, else the system's, else
// English; its catalogue from the folder of shipped catalogues, and the switch that says every
// text on screen again at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/catalog.h"

namespace pf {

class World;

class Language {
 public:
  // The profile key of the player's choice: a language's code ("es", "pt_BR"), or absent or
  // empty to follow the system. English, the game's own words, is "en".
  static constexpr const char* kKey = "Language";
  static constexpr const char* kEnglish = "en";

  // Where the shipped catalogues are: CODE.mo for each code listed in the folder's LINGUAS.
  // Without a folder the game speaks English only.
  void SetFolder(std::string folder);
  const std::string& folder() const { return folder_; }
  // The system's languages, most wanted first, as the system writes them ("pt_BR.UTF-8",
  // "de-DE", "C"): a window asks its system; the headless runner gives none.
  void SetSystemPreference(std::vector<std::string> wanted) { system_ = std::move(wanted); }

  // English first, then each shipped language whose catalogue loads, in LINGUAS order. The
  // developer's languages (the folder's PSEUDO list: long texts, right to left) are never
  // offered; asked for by their exact code, they are spoken like any other.
  const std::vector<std::string>& Choices();
  // A language's own name for itself ("Español"), from its catalogue.
  std::string NameOf(const std::string& code);
  // The shipped code a system's or a player's name for a language means ("pt-BR" -> "pt_BR",
  // "de_AT.UTF-8" -> "de"), or empty when none is shipped.
  std::string Match(std::string_view wanted);

  const std::string& code() const { return code_; }
  // Whether the language spoken is written right to left: the menus a player reads along a
  // line (the upgrades, the settings) are then laid out mirrored.
  bool rightToLeft() const { return RightToLeft(code_); }
  static bool RightToLeft(std::string_view code);
  const Catalog* catalog() const { return catalog_.get(); }
  std::string Say(const Message& m) const { return pf::Say(catalog_.get(), m); }

  // Looks at the profile's choice when the profile has changed and switches when the choice
  // does (the world calls this first in every frame; the settings call it to switch at once).
  void Follow(World& world);
  // Speaks `code` (a shipped one, or English) and says every text again in it.
  void Use(World& world, const std::string& code);

 private:
  void ReadList();
  std::shared_ptr<const Catalog> Load(const std::string& code, std::string* error);

  std::string folder_;
  std::vector<std::string> system_;
  std::vector<std::string> listed_;  // LINGUAS, read once per folder
  std::vector<std::string> pseudo_;  // PSEUDO, likewise
  std::vector<std::string> choices_;
  bool listRead_ = false;
  bool choicesMade_ = false;
  std::map<std::string, std::shared_ptr<const Catalog>> loaded_;
  std::map<std::string, bool> refused_;  // told once in the log, then English
  std::string code_ = kEnglish;
  std::shared_ptr<const Catalog> catalog_;
  uint64_t seenRevision_ = ~uint64_t{0};
};

}  // namespace pf
