// Real X input for the window tests: the built game under an Xvfb display of its own,
// driven by xdotool as a person's mouse and keyboard would.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gametest {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Starts `game` (a shell command line) under Xvfb, waits for its window ($w in the commands),
// gives it the focus, runs each xdotool command of `actions` 0.3 s apart, then the shell lines
// of `then` ($start is the time the first action went), asks the game to quit (SDL turns
// SIGTERM into a quit event) and waits for it. Returns the driver's exit status (3: no window
// showed); what it printed is in dir/log.txt.
inline int DriveWindow(const std::filesystem::path& dir, const std::string& game, const std::vector<std::string>& actions,
                       const std::string& then = "sleep 1\n") {
  const std::filesystem::path driver = dir / "drive.sh";
  {
    std::ofstream sh(driver);
    // The frame log says when the game has played its first 120 frames: input sent before then
    // would queue behind the start-up and reach a game that is not yet listening for text.
    const std::filesystem::path frames = dir / "frames.log";
    sh << "DIALBRAWL_FRAME_LOG='" << frames.string() << "' " << game << " &\npid=$!\nw=\n"
       // A loaded machine (CI runs tests side by side) can take many seconds to show the first
       // frame: up to three minutes, as the window storm allows. A game that never shows one
       // leaves what it was doing in the log; one that ended leaves why.
       << "end=$(( $(date +%s) + 180 ))\n"
       << "while [ $(date +%s) -lt $end ]; do w=$(xdotool search --name 'Dial Brawl' 2>/dev/null | head -1); [ -n \"$w\" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
       << "[ -n \"$w\" ] || { echo \"no window (none in 180 s, or the game ended); the display's windows: $(xdotool search --name . 2>&1 | wc -l);"
          " frames drawn: $(cat '" << frames.string() << "' 2>/dev/null | wc -l)\"; xwininfo -root -tree 2>&1 | head -20; "
          "ps -o pid,stat,etime,wchan:32,args -p $pid; "
          "command -v gdb >/dev/null && gdb -p $pid -batch -ex 'thread apply all bt 12' 2>/dev/null | grep '^#\\|^Thread'; "
          "kill $pid; exit 3; }\n"
       << "while [ $(date +%s) -lt $end ] && [ $(cat '" << frames.string() << "' 2>/dev/null | wc -l) -lt 120 ]; do sleep 0.05; done\n"
       << "sleep 1\nxdotool windowfocus $w\nsleep 0.3\nstart=$(date +%s)\n";
    for (const std::string& a : actions) sh << "xdotool " << a << "\nsleep 0.3\n";
    sh << then << "kill -TERM $pid\nwait $pid\n";
  }
  // A display number of this run's own: two "xvfb-run -a" started at once can pick the same
  // one, and then one test's keys and clicks reach the other's window.
  static int runs = 0;
  const std::string display = std::to_string(300 + (::getpid() * 8 + runs++ % 8) % 30000);
  // -noreset: an X server whose last client leaves resets itself and drops whoever connects
  // meanwhile; the window search between polls can leave the game's connection in that gap.
  // One real-input game at a time on this machine: each is timed by the wall clock, and
  // several software-rendered windows side by side on a loaded machine starve each other.
  const std::string cmd = "flock /tmp/dialbrawl_real_input.lock xvfb-run -n " + display +
                          " -s '-screen 0 800x800x24 -noreset' sh '" + driver.string() + "' > '" + (dir / "log.txt").string() +
                          "' 2>&1";
  return std::system(cmd.c_str());
}

}  // namespace gametest
