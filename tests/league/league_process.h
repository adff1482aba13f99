// dialbrawl-league as a real process on 127.0.0.1 at a port the system picks: started,
// waited for until it logs the port, and stopped by SIGTERM (or killed) with its exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace leaguetest {

class LeagueProcess {
 public:
  ~LeagueProcess() { Kill(); }

  // Starts the server with `args` beside --listen 127.0.0.1:0; false with `why` if it never listens.
  bool Start(const std::vector<std::string>& args, const std::string& logPath, std::string& why) {
    log_ = logPath;
    std::vector<std::string> all = {DIALBRAWL_LEAGUE_EXE, "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Under LeakSanitizer, what libpqxx leaks is not the server's (see lsan.supp).
    std::vector<std::string> env;
    bool lsan = false;
    for (char** e = environ; *e; ++e) {
      env.emplace_back(*e);
      if (env.back().rfind("LSAN_OPTIONS=", 0) == 0) {
        env.back() += std::string(":suppressions=") + DIALBRAWL_LEAGUE_LSAN_SUPP;
        lsan = true;
      }
    }
    if (!lsan) env.push_back(std::string("LSAN_OPTIONS=suppressions=") + DIALBRAWL_LEAGUE_LSAN_SUPP);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      why = "cannot start " + all[0];
      pid_ = -1;
      return false;
    }
    // A generous deadline: the store's migrations run first, on a loaded machine too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const nlohmann::json& line : Lines())
        if (line.value("event", "") == "listening") {
          port_ = line.value("port", 0);
          return true;
        }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "the server exited: " + Log();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "the server did not listen within a minute: " + Log();
    return false;
  }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // SIGTERM, then its exit status (-1: it had to be killed after a minute).
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return -1;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::string Log() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The log's lines that are JSON.
  std::vector<nlohmann::json> Lines() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object()) out.push_back(std::move(j));
    }
    return out;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace leaguetest
