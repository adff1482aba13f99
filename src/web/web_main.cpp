// The browser's entry: the desktop front-end, started with what the page's address asks for.
//   ?seed=N   seed of the random source (default 1, as on the desktop)
//   ?dev      place the developer aids on the fighters
//   ?trace    write the trace to the console as JSON lines
//   ?seconds=S  for tests: S seconds of frames at the fixed 1/60 s step, then stop
//   ?script=TEXT  for tests: timed commands in the headless runner's format (the file's text)
// For tests, a content pack's text in the page's global dialbrawlTestPack (set before the page
// loads; too long for an address) is played instead of the one shipped.
// It plays by the content pack shipped beside it (/pack.json: data/default-pack.json, or the one
// scripts/build-web --pack was given), as the command line's --pack would.
#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "content/pack.h"
#include "desktop/desktop.h"
#include "web/web_platform.h"

// clang-format off
EM_JS(char*, dialbrawl_query, (const char* name), {
  var v = new URLSearchParams(location.search).get(UTF8ToString(name));
  return v === null ? 0 : allocateUTF8(v);
});
EM_JS(char*, dialbrawl_test_pack, (), {
  var v = globalThis.dialbrawlTestPack;
  return typeof v === 'string' ? allocateUTF8(v) : 0;
});
EM_JS(void, dialbrawl_show_error, (const char* text), { Module['showError'](UTF8ToString(text)); });
// clang-format on

namespace {

bool Query(const char* name, std::string& value) {
  char* v = dialbrawl_query(name);
  if (!v) return false;
  value = v;
  std::free(v);
  return true;
}

int Refuse(const std::string& error) {
  std::cerr << "dialbrawl: " << error << "\n";
  dialbrawl_show_error(error.c_str());
  return 2;
}

// The pack shipped with the page (or a test's); null (with `error` said) when it cannot be read.
// The build checked the shipped one against the schema; the built-in one plays as it is.
std::shared_ptr<const content::Pack> ShippedPack(std::string& error) {
  std::string text;
  if (char* given = dialbrawl_test_pack()) {
    text = given;
    std::free(given);
  } else {
    std::ifstream in("/pack.json", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    if (!in) {
      error = "the page's content pack (pack.json) is missing";
      return nullptr;
    }
    text = file.str();
  }
  std::vector<content::Problem> problems;
  auto pack = content::ReadPack(text, problems);
  if (pack && pack->characters.empty()) problems.push_back({"/characters", "no character"});
  if (!pack || !problems.empty()) {
    error = "the page's content pack is not one:";
    for (const content::Problem& p : problems) error += " " + (p.pointer.empty() ? "" : p.pointer + ": ") + p.message + ";";
    return nullptr;
  }
  return pack->hash == content::BuiltInPack()->hash ? content::BuiltInPack() : pack;
}

}  // namespace

int main() {
  desktop::Options options;
  std::string value;
  {
    std::string error;
    auto pack = ShippedPack(error);
    if (!pack) return Refuse(error);
    if (pack != content::BuiltInPack()) options.pack = pack;
  }
  if (Query("seed", value)) {
    char* end = nullptr;
    unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || value[0] == '-')
      return Refuse("?seed wants a whole number, 0 or more, not \"" + value + "\"");
    options.seed = seed;
  }
  options.dev = Query("dev", value);
  if (Query("seconds", value)) {
    char* end = nullptr;
    double seconds = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
      return Refuse("?seconds wants a number of seconds above 0, up to 86400, not \"" + value + "\"");
    options.seconds = seconds;
  }
  // The script reaches the game as a file, as on the command line: its errors name its lines.
  if (Query("script", value)) {
    const std::string path = "/tmp/script.txt";
    std::ofstream(path, std::ios::binary) << value;
    options.script = path;
  }
  web::StartFaces();
  std::string error;
  // Returns only when the game could not start: the browser runs its frames from here on.
  int rc = desktop::Run(options, error);
  if (rc != 0) {
    std::cerr << "dialbrawl: " << error << "\n";
    dialbrawl_show_error(("Dial Brawl cannot start: " + error).c_str());
  }
  return rc;
}
