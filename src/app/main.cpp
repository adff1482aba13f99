// dialbrawl: the game's one executable. Without --headless it opens the window.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/pack_check.h"
#include "app/runner.h"
#include "app/seed_check.h"
#include "app/version.h"
#include "platform/language.h"
#include "render/letterbox.h"
#include "runner/profile.h"
#include "runner/replay.h"
#include "runner/script_player.h"
#include "runner/system_language.h"
#include "sim/bands.h"
#include "sim/sim_main.h"

#ifdef DIALBRAWL_HAS_DESKTOP
#include "desktop/desktop.h"
#endif
#ifdef DIALBRAWL_HAS_GLTF
#include "render/gltf_export.h"
#endif
#ifdef DIALBRAWL_HAS_LEAGUE
#include "league/client.h"
#include "league/net.h"
#endif

namespace {
// Number checks that say in words the range they want (the stock checks print the whole range of a double).

// Seconds from `low` to `high`; NaN and infinity never.
CLI::Validator Seconds(double low, double high, const std::string& range) {
  // The lambda copies the bounds and the range text, because the validator is called during
  // parsing, after this function has returned. An empty answer accepts the value; other text is
  // the message the user sees.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would turn a good number away.
        errno = 0;
        double v = std::strtod(text.c_str(), &end);
        // The number must use up the whole text: "5s" stops at the s and is refused. Empty text
        // needs its own test, because there the end pointer equals the end of the text too.
        // isfinite turns down "nan" and "inf", which strtod reads without complaint.
        bool ok = !text.empty() && end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(v) &&
                  v >= low && v <= high;
        return ok ? std::string() : "\"" + text + "\" is not a number of seconds " + range;
      },
      "SECONDS");
}

// One side of a window size: digits only, and short enough to compare without overflow.
bool ParseSide(const std::string& text, int& out) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. A sign or a space fails the digit test, so the result is never negative.
  if (text.empty() || text.size() > 9) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // "540" builds up as 5, 54, 540. After a false return the value may hold part of a number, so
    // it counts only when the function returns true.
    out = out * 10 + (c - '0');
  }
  return true;
}

CLI::Validator WindowSize() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // The split is at the first x of either case: "540x960" gives 540 and 960, while
        // "540x960x2" leaves "960x2" as the height, which ParseSide refuses.
        size_t x = text.find_first_of("xX");
        int w = 0, h = 0;
        // The npos test has to come first: npos + 1 wraps to 0, and the whole text would then be
        // read as the height.
        if (x == std::string::npos || !ParseSide(text.substr(0, x), w) || !ParseSide(text.substr(x + 1), h))
          return "\"" + text + "\" is not WIDTHxHEIGHT, e.g. 540x960";
        // Built from the limits compared below, so the message follows when one of them changes.
        const std::string range = std::to_string(render::kMinWindowWidth) + "x" +
                                  std::to_string(render::kMinWindowHeight) + " to " +
                                  std::to_string(render::kMaxWindowSide) + "x" + std::to_string(render::kMaxWindowSide);
        if (w < render::kMinWindowWidth || h < render::kMinWindowHeight)
          return "\"" + text + "\" is too small: a window may be " + range;
        if (w > render::kMaxWindowSide || h > render::kMaxWindowSide)
          return "\"" + text + "\" is too large: a window may be " + range;
        return {};
      },
      "WxH");
}
// A standard stream the game was started without is held by /dev/null, so that no file the
// game opens (the profile above all) takes its number and gets the output meant for it. Read
// only: a write to it still fails, as it would have on the closed stream.
void HoldClosedStandardStreams() {
  // Goes upward because open hands out the lowest free number: with 0 closed, open returns 0
  // itself, held equals fd and nothing is left to move. The dup2 is for a descriptor that landed
  // on another number.
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD changes nothing and fails with EBADF on a closed descriptor, so an open stream,
    // redirected or not, is left as it is.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Has to run before anything opens a file, the simulation included, since the next file opened
  // would take a closed stream's number.
  HoldClosedStandardStreams();
  // Recognised only as the first argument. sim::Main then gets the whole command line, and none of
  // the options declared below apply to it.
  if (argc > 1 && std::string(argv[1]) == "--simulate") return sim::Main(argc, argv);
  CLI::App cli{"Dial Brawl: a turn-based arena fighting game. Tap when the needle stands in the middle."};
  cli.set_version_flag("--version", std::string("dialbrawl ") + app::kVersion);
  cli.footer("The balance lab: dialbrawl --simulate [OPTIONS] plays simulated careers, compares two packs or two\n"
             "policies and merges a sweep's shards; dialbrawl --simulate --help lists its options.");

  // The parser holds references to these locals and fills them in during parse, so they must
  // outlive it. Further down, an empty string stands for an option that was not given.
  bool headless = false;
  app::RunOptions run;
  std::string scriptPath, tracePath, recordPath, replayPath;
  std::string profile;
  bool fullscreen = false, windowed = false;
  std::string size;
  int frames = 0;
  std::string screenshot;
  std::string checkPackPath, packPath;
  std::string leagueAddress;

  cli.add_flag("--headless", headless, "Run without a window, at a fixed step, by script");
  cli.add_option("--scene", run.scene, "Scene to start: a name or a build index (default 0, the main scene)");
  // Kept to tell a typed --seed from the default value: the window draws a random seed unless the
  // option was given or --still is on. A build without the window never reads it.
  [[maybe_unused]] CLI::Option* seedOption =
      cli.add_option("--seed", run.seed,
                     "Seed of the random source, 0 to 18446744073709551615 (headless default 1; the window draws one)")
          ->check(app::Seed());
  cli.add_option("--dt", run.dt, "Headless frame step in seconds, 0.001 to 1 (default 1/60)")
      ->check(Seconds(app::kMinStep, app::kMaxStep, "from 0.001 to 1"));
  cli.add_option("--seconds", run.seconds,
                 "Seconds of the fixed-step clock to run, up to 86400 (headless default 60; window: then quit)")
      ->check(Seconds(0, app::kMaxRunSeconds, "from 0 to 86400 (a day)"));
  cli.add_option("--profile", profile, "Profile file, or :memory: (headless default :memory:)");
  cli.add_option("--script", scriptPath, "Script of timed commands (also in the window)")->check(CLI::ExistingFile);
  cli.add_option("--trace", tracePath, "Write the trace as JSON lines to FILE, or - for stdout");
  cli.add_option("--record", recordPath, "Window: write the replay of the game played to FILE, or - for stdout");
  cli.add_option("--replay", replayPath, "Headless: play a recorded game back (it carries its own seed, scene and steps)")
      ->check(CLI::ExistingFile);
  cli.add_flag("--dev", run.dev, "Place the developer aids on the fighters");
  bool balance = false;
  cli.add_option("--check-pack", checkPackPath, "Check a content pack: every problem with its place, or its hash");
  cli.add_flag("--balance", balance,
               "With --check-pack: also play the short sweep the pack declares and fail when a balance band is left");
  cli.add_option("--pack", packPath, "Play by this content pack (JSON) instead of the built-in one; checked first");
  cli.add_option("--language", run.language,
                 "Headless: the language the run's system asks for (en or a code of po/LINGUAS, e.g. es); a choice in the profile stands over it");
  cli.add_option("--league", leagueAddress,
                 "The versus league's address, kept in the profile (https://..., or http:// to this machine); none forgets it");
  cli.add_flag("--fullscreen", fullscreen, "Window: start full screen");
  cli.add_flag("--windowed", windowed, "Window: start in a window (the default)");
  cli.add_option("--size", size, "Window: size as WxH, e.g. 540x960 (180x240 to 16384x16384)")->check(WindowSize());
  cli.add_option("--frames", frames, "Window: run this many frames at a fixed 1/60 s step, then quit")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", screenshot, "Window: write a PNG of the last frame to FILE (with --frames or --seconds)");
  std::string exportPath;
  double exportAt = 1;
  cli.add_option("--export-gltf", exportPath, "Play the scene headless to --at, then write it as glTF binary (.glb) to FILE");
  bool still = false;
  cli.add_flag("--still", still,
               "Window: play the scene to --at with nothing drawn, then hold it there and only draw --frames N frames");
  cli.add_option("--at", exportAt,
                 "With --export-gltf or --still: the second of the fixed-step clock it is written or held at, up to 86400 (default 1)")
      ->check(Seconds(0, app::kMaxRunSeconds, "from 0 to 86400 (a day)"));

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version leave parse as exceptions too; for them exit prints the text and
    // returns 0. Real errors become 2, the code main also returns for the option clashes it finds
    // itself.
    int rc = cli.exit(e);
    return rc == 0 ? 0 : 2;
  }

  if (!exportPath.empty()) {
    std::string why;
    // why.empty() keeps the first clash, so the user hears of one option at a time. The parser's
    // count is asked because run.seconds holds a default even when --seconds was not typed.
    for (const char* o : {"--replay", "--record", "--seconds"})
      if (why.empty() && cli.count(o) > 0) why = std::string("--export-gltf plays the scene to --at: drop ") + o;
    if (why.empty() && exportPath == "-") why = "--export-gltf writes a file, not standard output";
#ifndef DIALBRAWL_HAS_GLTF
    why = "this build has no glTF export (built without libtinygltf-dev)";
#endif
    if (!why.empty()) {
      std::cerr << "dialbrawl: " << why << "\n";
      return 2;
    }
    // From here an export is a headless run that lasts --at seconds: with --at 2 and a 1/60 step,
    // RunHeadless plays 120 frames and then calls atEnd.
    headless = true;
    run.seconds = exportAt;
#ifdef DIALBRAWL_HAS_GLTF
    // The strings may be captured by reference because RunHeadless calls this before main returns.
    // The profile test comes first, so a refused path is never written; returning false makes the
    // run end with 1.
    run.atEnd = [&exportPath, &tracePath](pf::World& world, std::string& error) {
      render::GltfCounts counts;
      if (!runner::OutputIsNotTheProfile(exportPath, "glTF file", error) ||
          !render::ExportGltf(world, exportPath, counts, error))
        return false;
      // With the trace on standard output, this line would land among its JSON lines.
      if (tracePath != "-")
        std::cout << exportPath << ": " << counts.meshes << " meshes, " << counts.triangles << " triangles, "
                  << counts.textures << " textures" << (counts.camera ? ", the camera" : ", no camera") << "\n";
      return true;
    };
#endif
  } else if (still) {
    // The held picture is of the moment the export writes: the same fixed step, seed and scene.
    std::string why;
    if (headless) why = "--still holds the window's picture: drop --headless";
    for (const char* o : {"--replay", "--record", "--seconds"})
      if (why.empty() && cli.count(o) > 0) why = std::string("--still plays the scene to --at: drop ") + o;
    // frames starts at 0, so a missing --frames is caught the same way as --frames 0.
    if (why.empty() && frames <= 0) why = "--still draws a count of frames: add --frames N";
    if (!why.empty()) {
      std::cerr << "dialbrawl: " << why << "\n";
      return 2;
    }
  } else if (cli.count("--at") > 0) {
    // exportAt is 1 even when --at was not typed, so the condition asks the parser's count and not
    // the value.
    std::cerr << "dialbrawl: --at is the moment --export-gltf writes or --still holds: add one of them\n";
    return 2;
  }

  if (!checkPackPath.empty()) {
    app::PackCheck checked = app::CheckPackFile(checkPackPath);
    if (!checked.pack) {
      std::cerr << app::DescribeProblems(checkPackPath, checked.problems);
      return 2;
    }
    std::cout << checkPackPath << ": good, pack " << checked.pack->hash << "\n";
    // Reached only with a pack that passed CheckPack, and the result of the sweep becomes the exit
    // code. Either way the program ends here, without a window or a headless run.
    return balance ? sim::CheckBands(checkPackPath, std::cout, std::cerr) : 0;
  }
  if (balance) {
    std::cerr << "dialbrawl: --balance checks a pack's balance bands: give it with --check-pack FILE\n";
    return 2;
  }

  if (!packPath.empty()) {
    // The problems are already on stderr when this comes back null, so only the exit code is left
    // to give.
    run.pack = app::LoadPackOrSay(packPath);
    if (!run.pack) return 2;
  }

  if (!leagueAddress.empty() && leagueAddress != "none") {
#ifdef DIALBRAWL_HAS_LEAGUE
    // Tested here so that a bad address ends with 2 before a world or a window exists. "none"
    // skips the test and is handed on to AttachLeague as it stands.
    if (std::string why; !league::LeagueAddressAllowed(leagueAddress, why)) {
      std::cerr << "dialbrawl: --league " << leagueAddress << ": " << why << "\n";
      return 2;
    }
#else
    std::cerr << "dialbrawl: this build has no league\n";
    return 2;
#endif
  }
#ifdef DIALBRAWL_HAS_LEAGUE
  // A replay plays as recorded, never against a league.
  if (replayPath.empty())
    run.services = [leagueAddress](pf::World& world, std::string& error) {
      // The window's call passes false where this one passes true. RunHeadless calls this after
      // the script's setup lines and before the scene loads.
      return league::AttachLeague(world, leagueAddress, true, error);
    };
#endif

  if (!run.language.empty()) {
    // A window follows its system's language; a replay plays in English unless its profile chose.
    if (!headless || !replayPath.empty()) {
      // --export-gltf has set headless by now, so an export may name its language.
      std::cerr << "dialbrawl: --language is for a headless script run; a window speaks its system's language"
                   " (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n";
      return 2;
    }
    // Serves only to check the code against the shipped languages; RunHeadless sets the folder
    // again on the world's own Language.
    pf::Language languages;
    languages.SetFolder(runner::LocaleFolder());
    if (languages.Match(run.language).empty()) {
      std::string shipped;
      for (const std::string& code : languages.Choices()) shipped += " " + code;
      std::cerr << "dialbrawl: --language " << run.language << " is not a language of this build; it has:" << shipped << "\n";
      return 2;
    }
  }

  // A replay carries what the game was started with; a recording is of a player's window.
  if (!replayPath.empty()) {
    // --pack, --profile and --trace are not listed, because RunReplay takes all three and compares
    // the pack's hash with the recorded one.
    const char* clash[] = {"--script", "--seed", "--scene", "--dt", "--seconds", "--dev", "--record", "--league"};
    std::string why = headless ? "" : "--replay plays headless: add --headless";
    for (const char* o : clash)
      if (why.empty() && cli.count(o) > 0) why = std::string("--replay carries its own start and steps: drop ") + o;
    if (!why.empty()) {
      std::cerr << "dialbrawl: " << why << "\n";
      return 2;
    }
  }
  if (!recordPath.empty() && headless) {
    std::cerr << "dialbrawl: --record keeps a window's game; a headless run is its script already\n";
    return 2;
  }
  if (recordPath == "-" && tracePath == "-") {
    std::cerr << "dialbrawl: --record - and --trace - cannot both write to standard output\n";
    return 2;
  }

  if (!headless) {
#ifdef DIALBRAWL_HAS_DESKTOP
    desktop::Options d;
    // --windowed wins when both flags are given.
    d.fullscreen = fullscreen && !windowed;
    d.windowed = windowed;
    d.size = size;
    d.profile = profile;
    d.scene = run.scene;  // read by the same resolver as headless, before the window opens
    // A person's every launch gets its own sky, arena and opponents; tests pass --seed.
    // A held picture is the export's moment, so it starts from the headless seed (1) unless given.
    d.seed = seedOption->count() > 0 || still ? run.seed : static_cast<uint64_t>(std::random_device{}()) << 32 ^ static_cast<uint64_t>(std::time(nullptr));
    d.dev = run.dev;
    d.frames = frames;
    d.still = still;
    d.stillAt = exportAt;
    // The headless default of 60 s does not apply: a window without --seconds plays until closed.
    if (cli.count("--seconds") > 0) d.seconds = run.seconds;
    d.screenshot = screenshot;
    d.trace = tracePath;
    d.script = scriptPath;
    d.record = recordPath;
    d.pack = run.pack;
#ifdef DIALBRAWL_HAS_LEAGUE
    // The window's clock is the wall's: the search's wait is real, and no frame waits for the league.
    d.services = [leagueAddress](pf::World& world, std::string& why) {
      return league::AttachLeague(world, leagueAddress, false, why);
    };
#endif
    std::string error;
    int rc = desktop::Run(d, error);
    if (rc != 0) std::cerr << "dialbrawl: " << error << "\n";
    return rc;
#else
    std::cerr << "dialbrawl: this build has no window; run with --headless\n";
    return 2;
#endif
  }

  // Without --profile the default in RunOptions stays, instead of being overwritten by an empty
  // string.
  if (!profile.empty()) run.profile = profile;
  // Stays empty without --script, and the scene then simply runs for its seconds. Script and
  // replay are read before the trace is opened, so an unreadable one ends with 2 and leaves an old
  // trace file untouched.
  runner::ParsedScript script;
  if (std::string error; !scriptPath.empty() && !runner::ReadScript(scriptPath, script, error)) {
    std::cerr << "dialbrawl: " << error << "\n";
    return 2;
  }
  runner::ParsedReplay replay;
  if (std::string error; !replayPath.empty() && !runner::ReadReplay(replayPath, replay, error)) {
    std::cerr << "dialbrawl: " << error << "\n";
    return 2;
  }

  // Opened once the profile is open and locked: a trace aimed at the profile is refused, not written over it.
  std::ofstream traceFile;
  std::ostream* trace = nullptr;
  // The runner calls this once OpenProfile has succeeded. It sets the runner's pointer and main's
  // own, which the final flush needs. Returning true with out untouched means no trace, as the
  // runner has set it to null beforehand.
  auto openTrace = [&](std::ostream*& out, std::string& why) {
    if (tracePath.empty()) return true;
    if (!runner::OutputIsNotTheProfile(tracePath, "trace", why)) return false;
    if (tracePath == "-") {
      trace = &std::cout;
    } else {
      // trunc empties an existing file at once, which is why the profile test must stand above it.
      traceFile.open(tracePath, std::ios::binary | std::ios::trunc);
      if (!traceFile) {
        why = "cannot write the trace to " + tracePath;
        return false;
      }
      trace = &traceFile;
    }
    out = trace;
    return true;
  };
  std::string error;
  int rc = replayPath.empty() ? app::RunHeadless(run, script, openTrace, error)
                              : app::RunReplay(replay, run.profile, openTrace, error, run.pack);
  // A full disk may show only when the rest of the trace is flushed: then the run failed too.
  if (trace) trace->flush();
  // close writes out what is still buffered and marks the stream failed if that goes wrong, so
  // fail() may be read only after it.
  if (traceFile.is_open()) traceFile.close();
  // A run refused with 2 keeps its own message. After 0 or 1 a failed trace takes over: the
  // runner's general "the trace could not be written" gives way to one that names the path.
  if (trace && rc != 2 && trace->fail()) {
    error = "cannot write the trace to " + (tracePath == "-" ? std::string("standard output") : tracePath);
    rc = 1;
  }
  if (rc != 0) std::cerr << "dialbrawl: " << error << "\n";
  return rc;
}
