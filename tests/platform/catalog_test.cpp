// The catalogue reader: plural rules by language, damaged files refused with a reason, the
// places of a message filled, and the choice of language from what a system or player asks.
#include "platform/catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/language.h"
#include "platform/world.h"

namespace {

// A .mo file written as msgfmt writes one: header, the two tables, then the strings.
struct Entry {
  // Plain bytes, either of which may hold inner NULs: a plural entry keeps its forms in one string
  // with a NUL between them, and an original with a context has the context and a \4 in front.
  std::string original, translation;
};
// Builds the file in memory in one pass, fixing every offset before any string is written. Entries
// keep the order given and are not sorted, so a reader tested with an unsorted list cannot count
// on a sorted table to find a message.
std::string MakeMo(const std::vector<Entry>& entries, bool bigEndian = false) {
  // Appends v as four bytes in the chosen order, whatever the machine's own: 0x950412de begins
  // with 0x95 in a big-endian file and with 0xde in a little-endian one.
  auto word = [&](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      int shift = bigEndian ? 24 - 8 * i : 8 * i;
      out += static_cast<char>((v >> shift) & 0xff);
    }
  };
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // The header is seven words, 28 bytes, and each table takes 8 bytes per entry, a length and an
  // offset. With two entries the originals' table is at 28, the translations' at 44 and the first
  // string at 60.
  const uint32_t originals = 28, translations = 28 + 8 * n;
  uint32_t at = translations + 8 * n;
  std::string head, tables, strings;
  // The magic number goes through word() like the rest, so the order of its bytes tells a reader
  // which order the whole file uses.
  word(head, 0x950412de);
  word(head, 0);
  word(head, n);
  word(head, originals);
  word(head, translations);
  // The last two words are the size and offset of the optional hash table; zero size means there
  // is none.
  word(head, 0);
  word(head, 0);
  std::string tr;
  for (const Entry& e : entries) {
    word(tables, static_cast<uint32_t>(e.original.size()));
    word(tables, at);
    // The closing NUL is written and counted in `at`, but not in the length stored above. Leaving
    // it out of `at` would shift every later offset by one.
    strings += e.original + '\0';
    at += static_cast<uint32_t>(e.original.size() + 1);
  }
  // `at` runs on from the last original, so the translations' strings follow in the same block.
  // Their table is built apart, in `tr`, because it must come after the whole of the originals'
  // table.
  for (const Entry& e : entries) {
    word(tr, static_cast<uint32_t>(e.translation.size()));
    word(tr, at);
    strings += e.translation + '\0';
    at += static_cast<uint32_t>(e.translation.size() + 1);
  }
  return head + tables + tr + strings;
}

// A catalogue's settings are the translation of the empty message, one "Name: value" line each, so
// tests pass this as the entry whose original is "".
std::string Header(const std::string& pluralForms) {
  return "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + pluralForms + "\n";
}

// Worked through: 21 gives form 0; 22 ends in 2 and 22%100 is at least 20, so form 1; 12 also ends
// in 2, but 12%100 lies from 10 to 19, so form 2.
const std::string kRussian = "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";

}  // namespace

TEST(Catalog, EachLanguagesPluralRuleChoosesItsForm) {
  struct Case {
    const char* language;
    std::string forms;
    // Pairs of a count and the index of the form it must choose, counted from 0.
    std::vector<std::pair<uint64_t, uint64_t>> countToForm;
  };
  const Case cases[] = {
      {"Spanish", "nplurals=2; plural=(n != 1);", {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
      {"French", "nplurals=2; plural=(n > 1);", {{0, 0}, {1, 0}, {2, 1}, {100, 1}}},
      {"Russian", kRussian, {{1, 0}, {21, 0}, {11, 2}, {2, 1}, {4, 1}, {12, 2}, {14, 2}, {22, 1}, {5, 2}, {111, 2}, {101, 0}}},
      {"Arabic", "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 3}, {11, 4}, {99, 4}, {100, 5}, {102, 5}, {103, 3}}},
      {"Japanese", "nplurals=1; plural=0;", {{0, 0}, {1, 0}, {7, 0}}},
      // A rule that names a form past nplurals falls back to the first, as gettext does.
      {"a broken rule", "nplurals=2; plural=n;", {{0, 0}, {1, 1}, {5, 0}}},
  };
  for (const Case& c : cases) {
    std::string error;
    // The header entry alone makes a loadable catalogue; no message is needed to ask for a plural
    // index.
    std::optional<pf::Catalog> cat = pf::Catalog::FromMo(MakeMo({{"", Header(c.forms)}}), error);
    ASSERT_TRUE(cat) << c.language << ": " << error;
    for (auto [n, form] : c.countToForm) EXPECT_EQ(cat->PluralIndex(n), form) << c.language << " n=" << n;
  }
}

TEST(Catalog, FindsMessagesPluralsAndContextsInEitherByteOrder) {
  // The NULs are added as single characters to a std::string, since a literal with one inside
  // would be cut there when converted. A plural entry's original holds the singular, then the
  // plural; its translation holds one string per form, here three for Russian.
  const std::vector<Entry> entries = {
      {"", Header(kRussian)},
      {"YES", "ДА"},
      {std::string("language name\4English"), "Русский"},
      {std::string("%d attack") + '\0' + "%d attacks", std::string("%d атака") + '\0' + "%d атаки" + '\0' + "%d атак"},
      {"untranslated", ""},
  };
  for (bool big : {false, true}) {
    std::string error;
    std::optional<pf::Catalog> cat = pf::Catalog::FromMo(MakeMo(entries, big), error);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(cat->Translate("YES"), "ДА");
    EXPECT_EQ(cat->Translate("English", "language name"), "Русский");
    EXPECT_EQ(cat->Translate("English"), "English") << "a context is part of the message";
    EXPECT_EQ(cat->Translate("NO"), "NO");
    // An empty translation counts as none, so the original is shown and not a blank.
    EXPECT_EQ(cat->Translate("untranslated"), "untranslated");
    EXPECT_EQ(cat->Header("Plural-Forms"), kRussian);
    // The count picks the form and the text in braces fills %d; they are separate arguments and
    // must agree. 1, 3 and 11 reach the forms 0, 1 and 2.
    EXPECT_EQ(pf::Say(&*cat, pf::TrN("%d attack", "%d attacks", 1, {"1"})), "1 атака");
    EXPECT_EQ(pf::Say(&*cat, pf::TrN("%d attack", "%d attacks", 3, {"3"})), "3 атаки");
    EXPECT_EQ(pf::Say(&*cat, pf::TrN("%d attack", "%d attacks", 11, {"11"})), "11 атак");
    // Without a translation, English's own rule.
    EXPECT_EQ(pf::Say(&*cat, pf::TrN("%d shield", "%d shields", 1, {"1"})), "1 shield");
    EXPECT_EQ(pf::Say(&*cat, pf::TrN("%d shield", "%d shields", 0, {"0"})), "0 shields");
  }
}

TEST(Catalog, ADamagedFileIsRefusedWithItsReason) {
  const std::string good = MakeMo({{"", Header("nplurals=2; plural=(n != 1);")}, {"YES", "SÍ"}});
  // Overwrites one 32-bit word in a fresh copy of `good`, so no case builds on another's damage.
  // The word is copied in the machine's byte order, which is the file's on a little-endian
  // machine.
  auto patched = [&](size_t at, uint32_t v) {
    std::string s = good;
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // The file's last byte is the NUL that closes the last translation. Replacing it keeps the size
  // and all offsets right, so only the check for the terminator can refuse it.
  std::string noNul = good;
  noNul.back() = 'x';
  // The patched offsets follow MakeMo's layout: 4 is the format revision, with its major number in
  // the upper 16 bits, 8 the count of messages and 12 the offset of the originals' table. 28 + 8
  // is the length of the second original, "YES", and 4 further on is its offset. The values near
  // 0xffffffff would wrap round if added to in 32 bits.
  const Case cases[] = {
      {"empty", "", "not a message catalogue"},
      {"another file", "PK\3\4 not a catalogue at all........", "not a message catalogue"},
      {"cut in its header", good.substr(0, 12), "ends inside its header"},
      {"a newer format", patched(4, 2u << 16), "newer than this game reads"},
      {"millions of messages", patched(8, 0x7fffffff), "more than any of the game's"},
      {"a table past the end", patched(12, 0xfffffff0), "points outside the file"},
      {"a string past the end", patched(28 + 8 + 4, 0xffffff00), "points outside the file"},
      {"a string longer than the file", patched(28 + 8, 0xfffffff0), "points outside the file"},
      {"a string without its end", noNul, "points outside the file"},
      {"cut short", good.substr(0, good.size() - 3), "points outside the file"},
      {"no plural rule", MakeMo({{"", Header("nplurals=2;")}}), "lacks nplurals= or plural="},
      {"a count of forms that is none", MakeMo({{"", Header("nplurals=0; plural=0;")}}), "not a count from 1 to 99"},
      {"a rule cut short", MakeMo({{"", Header("nplurals=2; plural=(n != ;")}}), "not understood"},
      {"a rule with a stray operator", MakeMo({{"", Header("nplurals=2; plural=n | 1;")}}), "not understood"},
      {"a rule nested past reason", MakeMo({{"", Header("nplurals=2; plural=" + std::string(200, '(') + "n" + std::string(200, ')') + ";")}}),
       "nested too deep"},
      {"a rule longer than any language's", MakeMo({{"", Header("nplurals=2; plural=n" + [] {
                                                 // 1500 times "+1" after the n makes a rule of 3001
                                                 // characters: valid arithmetic without any nesting,
                                                 // so its length is what must stop it.
                                                 std::string more;
                                                 for (int i = 0; i < 1500; ++i) more += "+1";
                                                 return more;
                                               }() + ";")}}),
       "longer than 1024"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pf::Catalog::FromMo(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // The undamaged file must load, or the refusals above could come from something wrong in `good`
  // itself.
  std::string error;
  EXPECT_TRUE(pf::Catalog::FromMo(good, error)) << error;
}

TEST(Catalog, PluralRulesEvaluateWithoutEndingTheGame) {
  struct Case {
    const char* rule;
    uint64_t n, value;
  };
  // Bare expressions, without the "plural=" of a header. They also pin C's precedence: 1 + 2 * 3 -
  // n with n = 1 is 6, || binds tighter than ?:, and a conditional may stand inside the middle of
  // another.
  const Case cases[] = {
      {"n%0", 5, 0},  // division by zero gives 0
      {"n/0", 5, 0},
      {"!n", 0, 1},
      {"!(n==1)", 1, 0},
      {"n<=2 && n>=2", 2, 1},
      {"1 + 2 * 3 - n", 1, 6},
      {"n ? n ? 2 : 1 : 0", 3, 2},
      {"n==1 || n==2 ? 0 : 1", 2, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<pf::PluralRule> r = pf::PluralRule::Parse(c.rule, error);
    ASSERT_TRUE(r) << c.rule << ": " << error;
    EXPECT_EQ(r->Evaluate(c.n), c.value) << c.rule;
  }
}

TEST(Catalog, PlacesTakeTheirArgumentsInTurnOrByNumber) {
  const std::vector<std::string> args = {"500", "800"};
  EXPECT_EQ(pf::FillPlaces("SPEND %d\nOF YOUR %d?", args), "SPEND 500\nOF YOUR 800?");
  // Numbered places count from 1 and let a translation reverse the order of the arguments.
  EXPECT_EQ(pf::FillPlaces("%2$d PARANDAN\n%1$d HARCANSIN MI?", args), "800 PARANDAN\n500 HARCANSIN MI?");
  EXPECT_EQ(pf::FillPlaces("100%% %s", {"sure"}), "100% sure");
  EXPECT_EQ(pf::FillPlaces("%s and %s", {"one"}), "one and ") << "a missing argument is left empty";
  EXPECT_EQ(pf::FillPlaces("%x %", args), "%x %") << "what is no place stays as written";
  EXPECT_EQ(pf::Say(nullptr, pf::Tr("100%")), "100%") << "words without arguments are shown as they are";
}

TEST(Language, TheSystemsNamesForALanguageMeanTheShippedOne) {
  pf::Language l;
  l.SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
  // An empty code means no match. Encoding and @modifier are ignored, and a region without a
  // catalogue of its own gets the language's shipped one, as pt_PT gets pt_BR. Chinese is the
  // exception: Taiwan, Hong Kong and Hant, which use the traditional script, do not fall back to
  // zh_CN.
  const std::pair<const char*, const char*> cases[] = {
      {"es", "es"},          {"es_MX.UTF-8", "es"},  {"es-419", "es"},      {"pt-BR", "pt_BR"}, {"pt_PT", "pt_BR"},
      {"de_AT.UTF-8@euro", "de"}, {"fr_CA", "fr"}, {"zh_CN.UTF-8", "zh_CN"}, {"zh-Hans-CN", "zh_CN"}, {"zh", "zh_CN"},
      {"zh_TW", ""},         {"zh-Hant", ""},        {"zh-HK", ""},         {"en_GB.UTF-8", "en"}, {"en", "en"},
      {"C", ""},             {"POSIX", ""},          {"C.UTF-8", ""},       {"xx_YY", ""},      {"", ""},
      {"ar_EG", "ar"},       {"hi_IN", "hi"},        {"id_ID", "id"},       {"ja_JP", "ja"},   {"ko-KR", "ko"},
      {"ru_RU.KOI8-R", "ru"}, {"tr_TR", "tr"},
  };
  for (auto [wanted, code] : cases) EXPECT_EQ(l.Match(wanted), code) << wanted;
}

TEST(Language, TheDevelopersLanguagesAnswerOnlyToTheirOwnCodeAndAreNeverOffered) {
  pf::Language l;
  l.SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
  // Case and the choice of - or _ make no difference, but language and region must both fit: en_XB
  // is matched as plain English.
  const std::pair<const char*, const char*> cases[] = {
      {"en_XA", "en_XA"}, {"en-xa", "en_XA"}, {"EN_XA.UTF-8", "en_XA"}, {"ar_XB", "ar_XB"},
      // A region of the language itself is no developer's language.
      {"en_XB", "en"},    {"ar_XA", "ar"},    {"ar", "ar"},
  };
  for (auto [wanted, code] : cases) EXPECT_EQ(l.Match(wanted), code) << wanted;
  for (const std::string& code : l.Choices()) EXPECT_TRUE(code != "en_XA" && code != "ar_XB") << code;
  EXPECT_NE(l.NameOf("en_XA"), "en_XA") << "it names itself, for the pause card";
}

TEST(Language, RightToLeftIsTheScriptsWrittenThatWay) {
  // No folder is set here: the answer depends on the code alone, so it also holds for he and fa,
  // which are not among the shipped languages.
  const std::pair<const char*, bool> cases[] = {{"ar", true},  {"ar_XB", true}, {"he", true},    {"fa_IR", true},
                                                {"en", false}, {"en_XA", false}, {"es", false}, {"zh_CN", false}};
  for (auto [code, rtl] : cases) EXPECT_EQ(pf::Language::RightToLeft(code), rtl) << code;
}

TEST(Language, EveryShippedCatalogueLoadsAndNamesItself) {
  pf::Language l;
  l.SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
  const std::vector<std::string>& choices = l.Choices();
  // Compared in order as well as content, so adding, removing or moving a shipped language means
  // changing this list.
  const std::vector<std::string> expected = {"en", "es", "pt_BR", "de", "fr", "ru", "tr", "ja", "zh_CN", "ko", "ar", "hi", "id"};
  EXPECT_EQ(choices, expected);
  // A set drops duplicates, so two languages with the same name would leave it smaller than the
  // list of choices.
  std::set<std::string> names;
  for (const std::string& code : choices) names.insert(l.NameOf(code));
  EXPECT_EQ(names.size(), choices.size()) << "each language names itself in its own words";
  EXPECT_EQ(l.NameOf("es"), "Español");
  EXPECT_EQ(l.NameOf("ja"), "日本語");
}

TEST(Language, AnUnusableCatalogueLeavesTheGameInEnglish) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testing::TempDir()) / "broken-locale";
  fs::create_directories(dir);
  // Three ways to be no choice: xx has a file that cannot be read, yy has none, and ../zz is a
  // path out of the folder. Each stream is a temporary, closed at the end of its statement, so the
  // files are complete before SetFolder looks at them.
  std::ofstream(dir / "LINGUAS") << "# shipped\nxx yy ../zz\n";
  std::ofstream(dir / "xx.mo", std::ios::binary) << "not a catalogue";
  pf::World world;
  std::vector<std::string> warnings;
  // Listens from before SetFolder, so the count of one below covers warnings from listing the
  // languages as well as from choosing one.
  world.log().SetEcho([&](pf::Log::Level level, std::string_view m) {
    if (level == pf::Log::Level::Warning) warnings.emplace_back(m);
  });
  world.language().SetFolder(dir.string());
  EXPECT_EQ(world.language().Choices(), std::vector<std::string>{"en"}) << "a file that is no catalogue is no choice";
  world.language().Use(world, "xx");
  EXPECT_EQ(world.language().code(), "en");
  // Stops the test here if nothing was warned, since the next line reads warnings[0].
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("xx.mo: not a message catalogue"), std::string::npos) << warnings[0];
  world.language().Use(world, "xx");
  EXPECT_EQ(warnings.size(), 1u) << "told once";
}
