// dialbrawl: the game's one executable. Without --headless it opens the window.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/runner.h"
#include "app/script.h"
#include "app/version.h"

#ifdef DIALBRAWL_HAS_DESKTOP
#include "desktop/desktop.h"
#endif

namespace {
// A number check that says what it wants in words (the stock checks print the whole range of a double).
CLI::Validator Seconds(bool zeroAllowed) {
  return CLI::Validator(
      [zeroAllowed](std::string& text) -> std::string {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        bool ok = !text.empty() && end == text.c_str() + text.size() && std::isfinite(v) && (zeroAllowed ? v >= 0 : v > 0);
        return ok ? std::string() : "\"" + text + "\" is not " + (zeroAllowed ? "a number of seconds, 0 or more" : "a number of seconds above 0");
      },
      zeroAllowed ? "SECONDS" : "SECONDS>0");
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Dial Brawl: a turn-based arena fighting game. Tap when the needle stands in the middle."};
  cli.set_version_flag("--version", std::string("dialbrawl ") + app::kVersion);

  bool headless = false;
  app::RunOptions run;
  std::string scriptPath, tracePath;
  std::string profile;
  bool fullscreen = false, windowed = false;
  std::string size;
  int frames = 0;
  std::string screenshot;

  cli.add_flag("--headless", headless, "Run without a window, at a fixed step, by script");
  cli.add_option("--scene", run.scene, "Scene to start: a name or a build index (default 0, the main scene)");
  // A negative seed would wrap around silently in the unsigned seed: refused instead.
  [[maybe_unused]] CLI::Option* seedOption =
      cli.add_option("--seed", run.seed, "Seed of the random source, 0 or more (headless default 1; the window draws one)")
          ->check(CLI::NonNegativeNumber);
  cli.add_option("--dt", run.dt, "Headless frame step in seconds (default 1/60)")->check(Seconds(false));
  cli.add_option("--seconds", run.seconds, "Seconds of the fixed-step clock to run (headless default 60; window: then quit)")
      ->check(Seconds(true));
  cli.add_option("--profile", profile, "Profile file, or :memory: (headless default :memory:)");
  cli.add_option("--script", scriptPath, "Script of timed commands (also in the window)")->check(CLI::ExistingFile);
  cli.add_option("--trace", tracePath, "Write the trace as JSON lines to FILE, or - for stdout");
  cli.add_flag("--dev", run.dev, "Place the developer aids on the fighters");
  cli.add_flag("--fullscreen", fullscreen, "Window: start full screen");
  cli.add_flag("--windowed", windowed, "Window: start in a window (the default)");
  cli.add_option("--size", size, "Window: size as WxH, e.g. 540x960");
  cli.add_option("--frames", frames, "Window: run this many frames at a fixed 1/60 s step, then quit")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", screenshot, "Window: write a PNG of the last frame to FILE (with --frames or --seconds)");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = cli.exit(e);
    return rc == 0 ? 0 : 2;
  }

  if (!headless) {
#ifdef DIALBRAWL_HAS_DESKTOP
    desktop::Options d;
    d.fullscreen = fullscreen && !windowed;
    d.size = size;
    d.profile = profile;
    d.scene = run.scene;
    // A person's every launch gets its own sky, arena and opponents; tests pass --seed.
    d.seed = seedOption->count() > 0 ? run.seed : static_cast<uint64_t>(std::random_device{}()) << 32 ^ static_cast<uint64_t>(std::time(nullptr));
    d.dev = run.dev;
    d.frames = frames;
    // The headless default of 60 s does not apply: a window without --seconds plays until closed.
    if (cli.count("--seconds") > 0) d.seconds = run.seconds;
    d.screenshot = screenshot;
    d.trace = tracePath;
    d.script = scriptPath;
    std::string error;
    int rc = desktop::Run(d, error);
    if (rc != 0) std::cerr << "dialbrawl: " << error << "\n";
    return rc;
#else
    std::cerr << "dialbrawl: this build has no window; run with --headless\n";
    return 2;
#endif
  }

  if (!profile.empty()) run.profile = profile;
  app::ParsedScript script;
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    script = app::ParseScript(text.str());
    if (!script.ok()) {
      std::cerr << "dialbrawl: " << scriptPath << ": " << script.error << "\n";
      return 2;
    }
  }

  std::ofstream traceFile;
  std::ostream* trace = nullptr;
  if (tracePath == "-") {
    trace = &std::cout;
  } else if (!tracePath.empty()) {
    traceFile.open(tracePath, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      std::cerr << "dialbrawl: cannot write the trace to " << tracePath << "\n";
      return 2;
    }
    trace = &traceFile;
  }
  std::string error;
  int rc = app::RunHeadless(run, script, trace, error);
  if (rc != 0) std::cerr << "dialbrawl: " << error << "\n";
  return rc;
}
