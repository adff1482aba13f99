// The built game's window played in real time as a child process, stopped by a signal once it
// has drawn some frames: what it printed, how it ended. Its frame log (a line a frame) comes
// through a pipe, so a limit put on the size of its files leaves the wait and the words alone.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace gametest {

struct LiveGame {
  std::vector<std::string> args;  // after the executable
  std::vector<std::string> env;   // NAME=value, added to the test's own
  // The largest file the game may write, in bytes (RLIMIT_FSIZE; writes past it fail as on a full disk).
  long long fileSizeLimit = -1;
};

struct LiveResult {
  bool sawFrames = false;  // the frames were drawn before the deadline
  int status = -1;         // the exit status, or -1 when a signal ended it
  int signal = 0;          // the signal that ended it, if one did
  std::string err;         // what it wrote to standard error
};

// Starts `game`, waits (up to three minutes, for a loaded machine) until it has drawn `frames`
// frames, sends `sig` and waits for it to end.
inline LiveResult PlayUntilSignal(const LiveGame& game, int frames, int sig) {
  int out[2], err[2];
  LiveResult r;
  if (::pipe(out) != 0 || ::pipe(err) != 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    ::setenv("DIALBRAWL_FRAME_LOG", "/dev/stdout", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const std::string& e : game.env) ::putenv(const_cast<char*>(e.c_str()));
    if (game.fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the game
      struct rlimit limit {static_cast<rlim_t>(game.fileSizeLimit), static_cast<rlim_t>(game.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string exe = DIALBRAWL_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = game.args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int lines = 0;
  bool outOpen = true, errOpen = true, signalled = false;
  char buf[4096];
  while (outOpen || errOpen) {
    if (!signalled && (lines >= frames || std::chrono::steady_clock::now() > deadline)) {
      r.sawFrames = lines >= frames;
      ::kill(pid, sig);
      signalled = true;
    }
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0) continue;
    if (fds[0].revents) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) outOpen = false;
      for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    }
    if (fds[1].revents) {
      ssize_t n = ::read(err[0], buf, sizeof buf);
      if (n <= 0) errOpen = false;
      if (n > 0) r.err.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  return r;
}

}  // namespace gametest
