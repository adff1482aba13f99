// --check-pack: a pack is checked before the game plays by it; every problem is named by its
// place in the document, and a good pack is known by its hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/pack_check.h"

namespace {

using nlohmann::json;

// Holds app::CheckPack to its two outcomes, a pack carrying a hash or a list of problems carrying
// places. The tests work from the built-in pack's own text: one checks it as it stands, and the
// table test parses it, spoils one copy per case, dumps that back to text and searches the report
// for the expected places. Broken JSON is tried apart, since it fails before there is a document
// to point into. The last test takes the same outcomes through the built executable, with pack
// files in a temporary folder, and reads its output and exit status.
json BuiltIn() { return json::parse(content::BuiltInPackText()); }

// The label "pack" stands where the command line puts a file's path, which is why the expected
// lines below begin with "pack: ".
std::string All(const app::PackCheck& c) { return app::DescribeProblems("pack", c.problems); }

TEST(PackCheck, TheBuiltInPackIsGoodAndKnownByItsHash) {
  app::PackCheck c = app::CheckPack(content::BuiltInPackText());
  // An ASSERT, because the next line dereferences the pack; the report is printed if it was
  // refused.
  ASSERT_TRUE(c.pack) << All(c);
  EXPECT_EQ(c.pack->hash, content::BuiltInPack()->hash);
  // The hash is of the document, not of its spacing: the same pack dumped flat is the same pack.
  app::PackCheck flat = app::CheckPack(BuiltIn().dump());
  ASSERT_TRUE(flat.pack) << All(flat);
  EXPECT_EQ(flat.pack->hash, c.pack->hash);
}

// Each case is matched by substring, so an expectation that ends at the colon after the place pins
// where the problem is and leaves its wording open. Further problems in the report do not fail a
// case.
TEST(PackCheck, EveryProblemIsNamedByItsPlace) {
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    std::vector<std::string> lines;  // each expected in the report
  };
  // The cases lean on what the built-in pack holds, so changing its roster can break them: pushing
  // a ninth character must land at /characters/8, a feature added to characters[5] must be its
  // fifth to be reported at /features/4, and "Golem" and "IronJaw" must already be in use
  // elsewhere. Note that operator[] on a JSON object adds a missing key, which is how "fastets"
  // becomes a stray property beside the real ones.
  const Case cases[] = {
      {"a price in words", [](json& p) { p["prices"]["consumable"] = "250"; }, {"pack: /prices/consumable: Value type"}},
      {"a missing ladder step", [](json& p) { p["rewards"]["win"].erase("perStage"); },
       {"pack: /rewards/win: Missing required property 'perStage'"}},
      {"a misspelt key", [](json& p) { p["meter"]["fastets"] = 3.5; }, {"'fastets'"}},
      {"two at once, both told",
       [](json& p) {
         // A value out of range and a missing property, in different sections: both must be
         // reported, so the check may not stop at the first problem.
         p["countdown"]["seconds"] = 0;
         p["characters"][3].erase("name");
       },
       {"pack: /countdown/seconds:", "pack: /characters/3: Missing required property 'name'"}},
      {"a name with a comma", [](json& p) { p["search"]["names"][0] = "Iron,Jaw"; }, {"pack: /search/names/0:"}},
      {"a free consumable", [](json& p) { p["prices"]["consumable"] = 0; }, {"pack: /prices/consumable: must be above 0"}},
      {"upgrades that do not climb", [](json& p) { p["prices"]["upgrade"]["perLevel"] = 0; },
       {"pack: /prices/upgrade/perLevel: must be above 0"}},
      {"a ladder past the game's numbers", [](json& p) { p["rewards"]["win"]["perStage"] = 5000; },
       {"pack: /rewards/win: too large at step 1000000"}},
      {"a roster that grows cheaper", [](json& p) { p["characters"][4]["price"] = 900; },
       {"pack: /characters/4/price: must be above the one before"}},
      {"no free character", [](json& p) { p["characters"][0]["price"] = 100; }, {"pack: /characters: none is free"}},
      {"a character named twice",
       [](json& p) { p["characters"][2]["name"] = "Golem"; },
       {"pack: /characters/2/name: \"Golem\" is named twice"}},
      {"a ninth character without a body", [](json& p) { p["characters"].push_back({{"name", "Wisp"}, {"price", 4000}}); },
       {"pack: /characters/8: Missing required property 'look'", "pack: /characters/8: Missing required property 'colours'",
        "pack: /characters/8: Missing required property 'clips'"}},
      {"a clip the fighters do not have", [](json& p) { p["characters"][1]["clips"]["heavy"][2] = "Headbutt"; },
       {"pack: /characters/1/clips/heavy/2: no clip \"Headbutt\" (the fighters have Jab, Hook, Body, Cross, Uppercut, "
        "Haymaker)"}},
      {"two light clips only", [](json& p) { p["characters"][0]["clips"]["light"].erase(2); },
       {"pack: /characters/0/clips/light:"}},
      {"a hat the bodies cannot wear", [](json& p) { p["characters"][5]["look"]["gear"] = "crown"; },
       {"pack: /characters/5/look/gear:"}},
      {"a feature the bodies do not have", [](json& p) { p["characters"][5]["look"]["features"].push_back("wings"); },
       {"pack: /characters/5/look/features/4:"}},
      {"a colour past full light", [](json& p) { p["characters"][3]["colours"]["skin"][1] = 1.5; },
       {"pack: /characters/3/colours/skin/1:"}},
      {"a colour of two numbers", [](json& p) { p["characters"][3]["colours"]["tint"].erase(2); },
       {"pack: /characters/3/colours/tint:"}},
      {"a character whose health does not grow",
       [](json& p) { p["characters"][2]["stats"] = {{"power", {{"perLevel", 12}, {"base", 50}}}, {"health", {{"perLevel", 0}, {"base", 100}}}}; },
       {"pack: /characters/2/stats/health/perLevel: must be above 0"}},
      {"a character's stats without its health",
       [](json& p) { p["characters"][2]["stats"] = {{"power", {{"perLevel", 12}, {"base", 50}}}}; },
       {"pack: /characters/2/stats: Missing required property 'health'"}},
      {"a giant", [](json& p) { p["characters"][7]["look"]["build"]["height"] = 5; },
       {"pack: /characters/7/look/build/height:"}},
      {"a character named after a bone", [](json& p) { p["characters"][6]["name"] = "Head"; },
       {"pack: /characters/6/name: \"Head\" is a name the fighters' objects have"}},
      {"a name with a space", [](json& p) { p["characters"][6]["name"] = "Robo Cop"; }, {"pack: /characters/6/name:"}},
      {"an opponent named twice", [](json& p) { p["search"]["names"][5] = "IronJaw"; },
       {"pack: /search/names/5: \"IronJaw\" is named twice"}},
      {"an interstitial on no stage", [](json& p) { p["ads"]["interstitialEvery"] = 0; }, {"pack: /ads/interstitialEvery:"}},
      {"no rating rule", [](json& p) { p.erase("rating"); }, {"pack: Missing required property 'rating'"}},
      {"health taken at the start", [](json& p) { p["match"]["extraHealth"] = -200; }, {"pack: /match/extraHealth:"}},
      {"a wait the wrong way round", [](json& p) { p["search"]["waitLeast"] = 25; }, {"pack: /search/waitLeast: above waitMost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Parsed afresh for each case, so one case's damage never reaches the next.
    json pack = BuiltIn();
    c.spoil(pack);
    app::PackCheck checked = app::CheckPack(pack.dump(2));
    // An EXPECT rather than an ASSERT, so the report is still compared when a spoiled pack is
    // wrongly accepted.
    EXPECT_FALSE(checked.pack);
    for (const std::string& line : c.lines) EXPECT_NE(All(checked).find(line), std::string::npos) << All(checked);
  }
}

TEST(PackCheck, BadJsonIsToldByLineAndColumn) {
  // The stray bracket is the fault: on the third line two spaces, "prices" in its quotes (columns
  // 3 to 10), a colon, a space and the opening brace at 13 put it at column 14.
  app::PackCheck c = app::CheckPack("{\n  \"version\": 1,\n  \"prices\": {]\n}\n");
  // Text that does not parse gives one problem and no more; the ASSERT also guards the indexing
  // below.
  ASSERT_EQ(c.problems.size(), 1u);
  EXPECT_EQ(c.problems[0].pointer, "");
  EXPECT_NE(c.problems[0].message.find("line 3, column 14"), std::string::npos) << c.problems[0].message;
}

// The command: problems on standard error with status 2, a good pack's hash on standard output.
TEST(PackCheck, TheCommandLineSaysWhatIsWrongOrTheHash) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("dialbrawl_pack_cli_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  json bad = BuiltIn();
  bad["experience"]["win"] = -1;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the command reads it.
  std::ofstream(dir / "bad.json") << bad.dump(2);
  std::ofstream(dir / "good.json") << content::BuiltInPackText();
  const auto run = [&](const std::string& file, int& status) {
    // popen pipes standard output only, so 2>&1 is what brings the problems into the returned
    // text. The single quotes keep a path with spaces in one piece.
    const std::string cmd = std::string("'") + DIALBRAWL_EXE + "' --check-pack '" + (dir / file).string() + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    // Reads until the pipe ends, so the command can write all it has before pclose waits for it.
    // When popen fails, p is null and the loop is not entered.
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose gives a wait status with the exit code in its second byte: an exit with 2 comes back
    // as 512, and 512 >> 8 is 2. The -1 for a failed popen matches no expected status.
    status = p ? pclose(p) >> 8 : -1;
    return out;
  };
  int status = 0;
  std::string out = run("bad.json", status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("bad.json: /experience/win:"), std::string::npos) << out;
  out = run("good.json", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("good, pack " + content::BuiltInPack()->hash), std::string::npos) << out;
  // This file was never written: one that cannot be read ends with the same status as a bad pack.
  out = run("missing.json", status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("missing.json: cannot be read"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
