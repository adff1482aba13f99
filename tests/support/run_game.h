// The built game run as a separate process, for tests of what a player or a script sees
// from outside: its exit status and what it prints. Also a scratch folder and file reading.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gametest {

// A fresh folder under the system's temporary one, removed with all it holds.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dialbrawl-test-XXXXXX").string();
    EXPECT_NE(::mkdtemp(tmpl.data()), nullptr);
    path = tmpl;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Folders a test made read-only are opened up again to be removed.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
      if (it->is_directory() && !it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
    return File(name);
  }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Result {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

inline constexpr uid_t kNobody = 65534;

// How RunGameAs starts the game, beyond its arguments.
struct Start {
  std::string folder;                 // the folder it starts in ("": the test's)
  std::vector<std::string> env;       // NAME=value, added to the test's own
  std::string stdoutTo;               // a file its standard output is appended to ("": collected in out)
  std::vector<int> closed;            // standard streams (0 to 2) it starts without
  // As an ordinary user when the tests run as root, for whom no permission bit would stop a write.
  bool unprivileged = false;
};

// Runs the game's executable with `args`, no standard input and as `start` says, and collects
// what it prints.
inline Result RunGameAs(const std::vector<std::string>& args, const Start& start) {
  TempDir dir;
  std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = start.stdoutTo.empty() ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                     : ::open(start.stdoutTo.c_str(), O_WRONLY | O_APPEND);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (int fd : {in, out, err})
      if (fd > 2) ::close(fd);
    for (int fd : start.closed) ::close(fd);
    for (const std::string& e : start.env) ::putenv(const_cast<char*>(e.c_str()));
    if (!start.folder.empty() && ::chdir(start.folder.c_str()) != 0) ::_exit(126);
    if (start.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(126);
    std::vector<char*> argv;
    std::string exe = DIALBRAWL_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  Result r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// The game run plainly; `unprivileged` as in Start.
inline Result RunGame(const std::vector<std::string>& args, bool unprivileged = false) {
  Start start;
  start.unprivileged = unprivileged;
  return RunGameAs(args, start);
}

}  // namespace gametest
