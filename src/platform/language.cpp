// Choosing the language, loading its catalogue, and saying the texts on screen again.
#include "platform/language.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/ui.h"
#include "platform/world.h"

namespace pf {

namespace {

// A shipped catalogue is a few tens of kilobytes; anything far larger is not one.
constexpr std::streamoff kLargestCatalog = 4 << 20;

// Seeks to the end to learn the size, then reads the file in one go. A negative size is refused
// before the cast to size_t, which would turn it into a huge length. On false, `error` names the
// path, and `out` may already have been resized, so its contents mean nothing.
bool ReadFile(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kLargestCatalog) {
    error = path + " is larger than a catalogue may be";
    return false;
  }
  in.seekg(0);
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), size);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// A code becomes part of a file name in Load, so a slash, a dot or a hyphen is refused: "pt_BR"
// passes, "pt-BR" does not. The cast matters because isalnum is undefined for a negative char.
bool ValidCode(std::string_view c) {
  if (c.empty() || c.size() > 16) return false;
  for (char ch : c)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "pt_BR" gives "pt"; with no underscore, find returns npos and the whole code is kept.
std::string LanguagePart(std::string_view code) { return Lower(std::string(code.substr(0, code.find('_')))); }

// The codes of a list file (LINGUAS, PSEUDO): words split by white space, '#' to the line's end a comment.
std::vector<std::string> ReadCodes(const std::string& path) {
  std::vector<std::string> codes;
  std::string text, error;
  // A list that can't be read counts as an empty one, and the reason is dropped.
  if (!ReadFile(path, text, error)) return codes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string code;
    while (words >> code)
      if (ValidCode(code) && code != Language::kEnglish) codes.push_back(code);
  }
  return codes;
}

}  // namespace

// Forgets what was learnt from the old folder. `choices_` keeps its old contents until Choices
// rebuilds it, and the reset revision makes the next Follow look again even if the profile has not
// changed.
void Language::SetFolder(std::string folder) {
  folder_ = std::move(folder);
  listRead_ = choicesMade_ = false;
  listed_.clear();
  pseudo_.clear();
  loaded_.clear();
  refused_.clear();
  seenRevision_ = ~uint64_t{0};
}

bool Language::RightToLeft(std::string_view code) {
  // The scripts written right to left among the world's written languages.
  static constexpr std::string_view kRightToLeft[] = {"ar", "he", "fa", "ur", "ps", "sd", "ug", "yi", "dv", "ckb"};
  const std::string lang = LanguagePart(code);
  for (std::string_view l : kRightToLeft)
    if (lang == l) return true;
  return false;
}

void Language::ReadList() {
  if (listRead_) return;
  // Set before reading, so a missing list is not looked for again on each call.
  listRead_ = true;
  if (folder_.empty()) return;
  listed_ = ReadCodes(folder_ + "/LINGUAS");
  pseudo_ = ReadCodes(folder_ + "/PSEUDO");
}

// Only successes are remembered: a code that failed is read from disk again at the next call.
// `error` may be null, and is written only on failure.
std::shared_ptr<const Catalog> Language::Load(const std::string& code, std::string* error) {
  if (auto it = loaded_.find(code); it != loaded_.end()) return it->second;
  std::string bytes, why;
  std::shared_ptr<const Catalog> cat;
  if (ReadFile(folder_ + "/" + code + ".mo", bytes, why)) {
    if (std::optional<Catalog> c = Catalog::FromMo(bytes, why)) cat = std::make_shared<const Catalog>(std::move(*c));
    else why = folder_ + "/" + code + ".mo: " + why;
  }
  if (!cat && error) *error = why;
  if (cat) loaded_[code] = cat;
  return cat;
}

// The first call after SetFolder loads every listed catalogue, so it costs far more than later
// ones.
const std::vector<std::string>& Language::Choices() {
  if (choicesMade_) return choices_;
  ReadList();
  choices_ = {kEnglish};
  for (const std::string& code : listed_)
    if (Load(code, nullptr)) choices_.push_back(code);
  choicesMade_ = true;
  return choices_;
}

std::string Language::NameOf(const std::string& code) {
  if (code == kEnglish) return "English";
  std::shared_ptr<const Catalog> cat = Load(code, nullptr);
  const std::string* name = cat ? cat->Find("English", "language name") : nullptr;
  return name ? *name : code;
}

std::string Language::Match(std::string_view wanted) {
  // "pt_BR.UTF-8@euro" and "zh-Hans-CN" alike: language, then script and region.
  std::string w(wanted.substr(0, wanted.find_first_of(".@")));
  for (char& c : w)
    if (c == '-') c = '_';
  std::vector<std::string> parts;
  std::istringstream in(w);
  for (std::string p; std::getline(in, p, '_');) parts.push_back(p);
  // Empty text, or text that starts with a separator such as "_BR", names no language.
  if (parts.empty() || parts[0].empty()) return {};
  // A developer's language only by its own code ("en_XA", "en-xa"), and only while it loads.
  ReadList();
  for (const std::string& code : pseudo_)
    if (Lower(code) == Lower(w) && Load(code, nullptr)) return code;
  const std::string lang = Lower(parts[0]);
  // The plain C locale states no preference; the empty answer lets Follow try the next wanted
  // language.
  if (lang == "c" || lang == "posix") return {};
  if (lang == "en") return kEnglish;
  std::string script, region;
  // Length tells the parts apart: "zh_Hans_CN" gives script "hans" and region "CN". Parts of other
  // lengths are ignored.
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() == 4) script = Lower(parts[i]);
    if (parts[i].size() == 2 || parts[i].size() == 3) region = Upper(parts[i]);
  }
  const std::vector<std::string>& shipped = Choices();
  if (lang == "zh") {
    // Traditional characters are another written language; simplified ones would be a guess.
    const bool traditional = script == "hant" || (script.empty() && (region == "TW" || region == "HK" || region == "MO"));
    if (traditional) return {};
  }
  // The exact language and region win over the language alone. With only "pt_BR" shipped, "pt_PT"
  // fails here and gets "pt_BR" from the next loop.
  for (const std::string& code : shipped)
    if (Lower(code) == Lower(lang + (region.empty() ? "" : "_" + region))) return code;
  for (const std::string& code : shipped)
    if (LanguagePart(code) == lang) return code;
  return {};
}

void Language::Follow(World& world) {
  // With no catalogues there is nothing to choose from: a world that never set a folder (the
  // balance lab's, a test's) reads no key at all.
  if (folder_.empty()) return;
  Store& store = world.store();
  // Makes the call cheap in every frame: the key is read and matched only after the store's
  // revision moves. A system preference set later therefore waits for the next profile change or
  // SetFolder.
  if (store.Revision() == seenRevision_) return;
  seenRevision_ = store.Revision();
  std::string code;
  const std::string chosen = store.GetString(kKey);
  if (!chosen.empty()) code = Match(chosen);
  // Also reached when the player's choice matches nothing shipped, not only when there is none.
  if (code.empty())
    for (const std::string& wanted : system_) {
      code = Match(wanted);
      if (!code.empty()) break;
    }
  if (code.empty()) code = kEnglish;
  if (code != code_) Use(world, code);
}

// A catalogue that fails to load means English, with one warning per code until SetFolder clears
// `refused_`.
void Language::Use(World& world, const std::string& code) {
  std::shared_ptr<const Catalog> cat;
  std::string spoken = kEnglish;
  if (code != kEnglish) {
    std::string error;
    cat = Load(code, &error);
    if (cat) {
      spoken = code;
    } else if (!refused_[code]) {
      refused_[code] = true;
      world.log().Warning("the game speaks English: the " + code + " catalogue is not usable (" + error + ")");
    }
  }
  // The catalogue is compared too, since after SetFolder the same code may come with a newly
  // loaded one.
  if (spoken == code_ && cat == catalog_) return;
  code_ = spoken;
  catalog_ = std::move(cat);
  // Runs after `code_` and `catalog_` are set, so a text that asks for the language while
  // retranslating gets the new one.
  for (Component* c : world.components()) {
    if (auto* t = dynamic_cast<Text*>(c)) t->Retranslate();
    else if (auto* f = dynamic_cast<InputField*>(c)) f->Retranslate();
  }
}

}  // namespace pf
