// The balance bands of a pack, checked on a short sweep played under it.
#include "sim/bands.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>
#include <stdlib.h>

#include "sim/sim_main.h"

namespace sim {
namespace {

using nlohmann::json;

// A folder of its own for the sweep, gone again however the check ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp rewrites the six X's in place, so the pattern has to be a buffer it can write to. If
    // it fails, path_ stays empty, which is how CheckBands learns that there is no folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "dialbrawl-bands-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    // The error_code overload reports failure without throwing an error of its own, which must not
    // escape a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool ReadJson(const std::string& path, json& doc) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // With exceptions off, malformed text yields a discarded value, not a throw. doc is overwritten
  // even then, so it is usable only after a true return.
  doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
  return !doc.is_discarded();
}

std::string Figure(double v) {
  std::ostringstream s;
  // Four significant digits, not four decimals: 0.512345 prints as 0.5123 and 123456 as 1.235e+05.
  s << std::setprecision(4) << v;
  return s.str();
}

}  // namespace

int CheckBands(const std::string& packPath, std::ostream& out, std::ostream& err) {
  json pack;
  if (!ReadJson(packPath, pack)) {
    err << packPath << ": cannot be read again for its balance bands\n";
    return 2;
  }
  const json* balance = pack.contains("balance") ? &pack["balance"] : nullptr;
  if (!balance || !balance->contains("bands") || (*balance)["bands"].empty()) {
    err << packPath << ": declares no balance bands (\"balance\": {\"bands\": [...]}) for --balance to check\n";
    return 2;
  }
  const json sweep = balance->value("sweep", json::object());
  const int players = sweep.value("players", 40), matches = sweep.value("matches", 50);
  const unsigned long long seed = sweep.value("seed", 1ull);

  // Lives until the function returns, so the summary can still be read after the sweep and every
  // later return removes the folder.
  ScratchFolder scratch;
  if (scratch.path().empty()) {
    err << packPath << ": no scratch folder for the balance sweep in " << std::filesystem::temp_directory_path().string()
        << "\n";
    return 1;
  }
  std::vector<std::string> args = {"dialbrawl",     "--simulate", "--pack",  packPath,
                                   "--archetype",   "all",        "--players", std::to_string(players),
                                   "--matches",     std::to_string(matches), "--seed", std::to_string(seed),
                                   "--out",         scratch.path(), "--quiet", "--no-report"};
  // These pointers lead into the strings of args, which must stay alive and unchanged until Main
  // returns. The closing null follows the argv convention and is not counted in the size passed.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (int rc = Main(static_cast<int>(args.size()), argv.data()); rc != 0) {
    err << packPath << ": the balance sweep failed (status " << rc << ")\n";
    return 1;
  }
  json summary;
  if (!ReadJson(scratch.path() + "/summary.json", summary) || !summary.contains("archetypes")) {
    err << packPath << ": the balance sweep wrote no summary\n";
    return 1;
  }

  int left = 0;
  const json& bands = (*balance)["bands"];
  for (size_t i = 0; i < bands.size(); ++i) {
    const json& band = bands[i];
    const std::string where = "/balance/bands/" + std::to_string(i);
    const std::string says = band.value("says", where);
    const std::string archetype = band.value("archetype", "");
    const json* figure = nullptr;
    if (summary["archetypes"].contains(archetype)) {
      const json& of = summary["archetypes"][archetype];
      json::json_pointer pointer;
      try {
        // A pointer that is not empty must start with a slash: "/wins" parses, "wins" throws. A
        // figure that is not a string throws from value() and lands in the same catch.
        pointer = json::json_pointer(band.value("figure", ""));
      } catch (const json::exception&) {
        err << packPath << ": " << where << "/figure: not a JSON pointer into an archetype's summary\n";
        return 2;
      }
      // Testing contains first keeps a missing path from being looked up, and is_number keeps
      // get<double> below from throwing.
      if (of.contains(pointer) && of[pointer].is_number()) figure = &of[pointer];
    }
    if (!figure) {
      err << packPath << ": " << where << ": the summary of \"" << archetype << "\" has no figure "
          << band.value("figure", "") << "\n";
      return 2;
    }
    // Both limits are inclusive, and one left out counts as 0. The test uses the unrounded value:
    // with most at 0.9, 0.90001 is LEFT although it prints as 0.9.
    const double v = figure->get<double>(), least = band.value("least", 0.0), most = band.value("most", 0.0);
    const bool holds = v >= least && v <= most;
    // A band that is left does not stop the loop, so the remaining ones are still reported; a
    // figure that cannot be found ends the check at once with 2.
    if (!holds) ++left;
    (holds ? out : err) << packPath << ": " << (holds ? "holds" : "LEFT") << ": " << says << ": " << Figure(v)
                        << " (" << Figure(least) << " to " << Figure(most) << ")\n";
  }
  out << packPath << ": " << (bands.size() - static_cast<size_t>(left)) << " of " << bands.size()
      << " balance bands hold (" << players << " players an archetype, " << matches << " matches, seed " << seed
      << ")\n";
  return left ? 1 : 0;
}

}  // namespace sim
