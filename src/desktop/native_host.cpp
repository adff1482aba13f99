// The window on a desktop: the profile file, the desktop's services, a replay written
// beside the profile on a crash, frames run as the display takes them with one in flight,
// and a failed start told in a message box.
#include <SDL.h>
#include <GLES3/gl3.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "desktop/desktop.h"
#include "desktop/desktop_services.h"
#include "desktop/host.h"
#include "desktop/test_gamepad.h"
#include "desktop/window_state.h"
#include "platform/sqlite_store.h"
#include "platform/user_dirs.h"
#include "platform/world.h"
#include "runner/profile.h"
#include "runner/replay.h"

#ifndef DIALBRAWL_STORE_URL
#define DIALBRAWL_STORE_URL ""
#endif

namespace desktop {

namespace {

std::string DataDirectoryOf(const std::string& profilePath) {
  size_t slash = profilePath.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : profilePath.substr(0, slash);
}

// Without a display SDL falls back to drawing off screen, where a player would wait for a
// window that never comes. A video driver named on purpose (tests, benchmarks) is honoured.
bool NoDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

// The replay of the game being played, for a crash.
const runner::ReplayRecorder* gRecorder = nullptr;

// Where a crash writes its replay: beside the profile. Filled before the first frame, read
// only by the signal handler, which may call nothing but the system's plain calls.
char gCrashDir[4096];

// How much of `n` bytes reached `fd`; `failure` is the system's reason when not all did.
size_t WriteAll(int fd, const char* p, size_t n, int& failure) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd, p + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      failure = k < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(k);
  }
  return done;
}

void Say(const char* text) {
  int ignored = 0;
  WriteAll(2, text, std::strlen(text), ignored);
}

// Why a write failed, in words from a fixed list: a signal handler may not format the system's own.
const char* WhyNotWritten(int e) {
  switch (e) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file would pass the largest size allowed";
    case EROFS: return "the disk is read-only";
    case EACCES:
    case EPERM: return "the folder cannot be written";
    case EIO: return "the disk failed to write";
    default: return "the system refused the write";
  }
}

void AppendText(char*& at, const char* end, const char* text) {
  while (*text && at < end) *at++ = *text++;
}

// Zero-padded to `width`.
void AppendNumber(char*& at, const char* end, int64_t v, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 20);
  while (n < width && n < 20) digits[n++] = '0';
  while (n > 0 && at < end) *at++ = digits[--n];
}

// A crash signal or a failed check: the replay so far goes to replay-YYYYMMDD-HHMMSS.txt (UTC)
// beside the profile (-2, -3 ... after it when a replay of that second is there already, which is
// never written over), and the log says where and whether it was written whole; then the signal
// does what it would have done.
extern "C" void OnCrash(int sig) {
  if (gRecorder && gCrashDir[0]) {
    char path[sizeof gCrashDir + 64] = {};
    char* at = path;
    const char* stop = path + sizeof path - 1;
    AppendText(at, stop, gCrashDir);
    AppendText(at, stop, "/replay-");
    // The civil date of the day count (proleptic Gregorian): plain arithmetic, safe here.
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const int64_t days = now / 86400, secs = now % 86400;
    const int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153, day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    AppendNumber(at, stop, yoe + era * 400 + (month <= 2), 4);
    AppendNumber(at, stop, month, 2);
    AppendNumber(at, stop, day, 2);
    AppendText(at, stop, "-");
    AppendNumber(at, stop, secs / 3600 * 10000 + secs / 60 % 60 * 100 + secs % 60, 6);
    char* const stem = at;
    int fd = -1, failure = 0;
    for (int n = 1; n <= 999 && fd < 0; ++n) {
      at = stem;
      if (n > 1) {
        AppendText(at, stop, "-");
        AppendNumber(at, stop, n, 1);
      }
      AppendText(at, stop, ".txt");
      *at = 0;
      fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd < 0) failure = errno;
      if (fd < 0 && failure != EEXIST) break;
    }
    if (fd < 0) {
      Say("dialbrawl: the game stopped unexpectedly; its replay could not be written beside the profile in ");
      Say(gCrashDir);
      Say(": ");
      Say(failure == EEXIST ? "too many replays of this second are there" : WhyNotWritten(failure));
      Say("\n");
    } else {
      failure = 0;
      const std::string& text = gRecorder->text();
      char last[40];
      char* l = last;
      AppendText(l, last + sizeof last, "f");
      AppendNumber(l, last + sizeof last, gRecorder->frames(), 1);
      AppendText(l, last + sizeof last, " end\n");
      const size_t lastSize = static_cast<size_t>(l - last), whole = text.size() + lastSize;
      size_t written = WriteAll(fd, text.data(), text.size(), failure);
      if (written == text.size()) written += WriteAll(fd, last, lastSize, failure);
      // A full disk may only show once the file is put on it.
      if (written == whole && fsync(fd) != 0 && errno != EINVAL) failure = errno;
      if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
      if (written == whole && failure == 0) {
        Say("dialbrawl: the game stopped unexpectedly; the replay of the game so far is in ");
        Say(path);
        Say(" (attach it to a bug report)\n");
      } else if (written == 0) {
        unlink(path);
        Say("dialbrawl: the game stopped unexpectedly; its replay could not be written to ");
        Say(path);
        Say(": ");
        Say(WhyNotWritten(failure));
        Say("; nothing of it was kept\n");
      } else {
        char counts[64];
        char* c = counts;
        AppendNumber(c, counts + sizeof counts - 1, static_cast<int64_t>(written), 1);
        AppendText(c, counts + sizeof counts - 1, " of ");
        AppendNumber(c, counts + sizeof counts - 1, static_cast<int64_t>(whole), 1);
        *c = 0;
        Say("dialbrawl: the game stopped unexpectedly; its replay could not be written whole: ");
        Say(WhyNotWritten(failure));
        Say(written == whole ? "; it is in " : "; only the first ");
        if (written != whole) {
          Say(counts);
          Say(" bytes are in ");
        }
        Say(path);
        Say(written == whole ? ", and may not have reached the disk\n" : ", cut short\n");
      }
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// A hang-up (the terminal closed) ends the game as a quit does, keeping the record.
volatile sig_atomic_t gHungUp = 0;
extern "C" void OnHangUp(int) { gHungUp = 1; }

void EndOnHangUp() {
  struct sigaction was {};
  // A game started to outlive its terminal (nohup) keeps ignoring it.
  if (sigaction(SIGHUP, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) return;
  struct sigaction a {};
  a.sa_handler = OnHangUp;
  sigemptyset(&a.sa_mask);
  sigaction(SIGHUP, &a, nullptr);
}

void KeepReplayOnCrash(const std::string& dir) {
  if (dir.size() >= sizeof gCrashDir) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::memcpy(gCrashDir, dir.c_str(), dir.size() + 1);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction a {};
    a.sa_handler = OnCrash;
    a.sa_flags = SA_RESETHAND;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, nullptr);
  }
}

class NativeHost : public Host {
 public:
  ~NativeHost() override { Closing(); }
  bool CanQuit() const override { return true; }

  bool CanShow(std::string& error) override {
    if (!NoDisplay()) return true;
    error = "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
            "to play without one, use --headless";
    return false;
  }

  bool OpenProfile(pf::World& world, const Options& options, std::string& error, int& status,
                   runner::ProfileNotice& notice) override {
    profile_ = options.profile.empty() ? pf::DefaultProfilePath() : options.profile;
    status = 1;
    return runner::OpenProfile(world, profile_, error, &status, &notice);
  }

  bool KeepsProfile() const override { return profile_ != ":memory:"; }

  bool OutputAllowed(const std::string& path, const std::string& what, std::string& error) override {
    return runner::OutputIsNotTheProfile(path, what, error);
  }

  void InstallServices(pf::World& world, Overlays& overlays, runner::ReplayRecorder& recorder) override {
    pf::Services& s = world.services();
    s.ads = MakeDesktopAds(world, overlays);
    std::string analytics = KeepsProfile() ? DataDirectoryOf(profile_) + "/analytics.jsonl" : "";
    if (std::string error; !analytics.empty() && !OutputAllowed(analytics, "analytics file", error)) {
      world.log().Warning(error + "; no analytics events are kept");
      analytics.clear();
    }
    s.analytics = MakeFileAnalytics(world, analytics);
    s.rating = MakeDesktopRating(world, overlays, DIALBRAWL_STORE_URL);
    s.reachability = MakeInterfaceReachability(world, &recorder);
    s.web = MakeDesktopWeb(world);
  }

  void KeepReplay(const runner::ReplayRecorder& recorder) override {
    KeepReplayOnCrash(DataDirectoryOf(KeepsProfile() ? profile_ : pf::DefaultProfilePath()));
    gRecorder = &recorder;
  }

  // Not kept where it would be written over the profile.
  std::string WindowMemoryPath() override {
    std::string path = WindowStatePath(), error;
    return path.empty() || OutputAllowed(path, "window memory", error) ? path : "";
  }

  // The user's cache folder ("" if none can be made; then every start compiles them).
  std::string ProgramCacheDir() override {
    const std::string base = pf::UserDir("XDG_CACHE_HOME", ".cache");
    if (base.empty()) return "";
    const std::filesystem::path dir = base + "/dialbrawl/programs";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return ec ? "" : dir.string();
  }

  void Together(const std::function<void()>& beside, const std::function<void()>& here) override {
    std::thread other;
    try {
      other = std::thread(beside);
    } catch (const std::system_error&) {
      // No thread to be had: the same, one after the other.
    }
    here();
    if (other.joinable()) other.join();
    else beside();
  }

  // DIALBRAWL_TEST_GAMEPAD="FRAME:BUTTON ...": a gamepad made of code, for the tests.
  void DevicesOpened() override {
    if (const char* schedule = std::getenv("DIALBRAWL_TEST_GAMEPAD")) {
      std::string padError;
      if (!testPad_.Attach(schedule, padError)) std::cerr << "dialbrawl: " << padError << "\n";
    }
  }

  void BeforeEvents(int framesRun) override {
    testPad_.Frame(framesRun);
    if (gHungUp && !quitPosted_) {
      quitPosted_ = true;
      SDL_Event q{};
      q.type = SDL_QUIT;
      SDL_PushEvent(&q);
    }
  }

  // The rasteriser draws this frame while the next one is simulated and sent; the frame
  // before must be done by now. One frame in flight at most: the offscreen driver's swaps
  // never wait, so without this bound it would queue frames without end.
  void FrameSent() override {
    GLsync sent = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (frameDone_) {
      glClientWaitSync(frameDone_, 0, 1'000'000'000);
      glDeleteSync(frameDone_);
    }
    frameDone_ = sent;
  }

  void HoldUntil(std::chrono::steady_clock::time_point until) override { std::this_thread::sleep_until(until); }

  void Closing() override {
    gRecorder = nullptr;
    if (frameDone_) glDeleteSync(frameDone_);
    frameDone_ = nullptr;
  }

  void RunFrames(const std::function<bool()>& frame) override {
    while (frame()) {
    }
  }

 private:
  std::string profile_;
  GLsync frameDone_ = nullptr;  // the last frame sent, until the rasteriser has drawn it
  bool quitPosted_ = false;     // for a hang-up
  TestGamepad testPad_;
};

}  // namespace

int Run(const Options& options, std::string& error) {
  int rc = 0;
  EndOnHangUp();
  {
    NativeHost host;
    rc = RunWithHost(options, host, error);
  }
  // A player who started the game from a desktop icon never sees the terminal: tell them in a
  // box as well (not in fixed-step runs, which are for tests and have no one to click it away).
  if (rc != 0 && !error.empty() && options.frames <= 0 && options.seconds <= 0 && !NoDisplay())
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Dial Brawl", error.c_str(), nullptr);
  return rc;
}

}  // namespace desktop
