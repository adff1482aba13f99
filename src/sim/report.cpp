// Finding and running the balance report's script after a sweep.
#include "sim/report.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// Locates the report script and runs it as a child process, then turns the way it ended into a
// ReportResult and a message. What FindReportScript returns can go straight to MakeReport, which
// answers an empty path with a hint instead of a spawn. No state is kept between calls, and the
// child gets this process's environment through environ.
extern char** environ;

namespace sim {

namespace {
// The script's status when matplotlib cannot be imported.
constexpr int kNoPlotterStatus = 3;
}  // namespace

std::string FindReportScript() {
  // An empty variable counts as unset. A path given here is returned unchecked, so a wrong one
  // shows only when MakeReport tries to run it.
  if (const char* env = std::getenv("DIALBRAWL_BALANCE_REPORT"); env && *env) return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::vector<std::filesystem::path> candidates;
  // Two steps up from /usr/bin/dialbrawl give /usr, hence /usr/share/dialbrawl/balance-report.
  if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / "dialbrawl" / "balance-report");
#ifdef DIALBRAWL_SOURCE_DIR
  candidates.push_back(std::filesystem::path(DIALBRAWL_SOURCE_DIR) / "scripts" / "balance-report");
#endif
  for (const std::filesystem::path& p : candidates)
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  return {};
}

ReportResult MakeReport(const std::string& script, const std::string& dir, const std::string& command,
                        std::string& message, const std::vector<std::string>& extra) {
  if (script.empty()) {
    message = "the report script (scripts/balance-report) is not here; set DIALBRAWL_BALANCE_REPORT to its path";
    return ReportResult::Failed;
  }
  std::string csv = dir + "/matches.csv";
  std::vector<std::string> args = {script, "--csv", csv, "--out", dir, "--command", command};
  args.insert(args.end(), extra.begin(), extra.end());
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so the message is built from rc and not from
  // errno.
  int rc = posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    message = "cannot run the report script " + script + ": " + std::strerror(rc);
    return ReportResult::Failed;
  }
  int status = 0;
  // A signal can interrupt the wait while the script still runs; EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      message = std::string("lost the report script: ") + std::strerror(errno);
      return ReportResult::Failed;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ReportResult::Made;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoPlotterStatus) {
    message = "no plots: matplotlib is missing (Debian's python3-matplotlib; DIALBRAWL_SETUP_BALANCE=1 scripts/setup)";
    return ReportResult::NoPlotter;
  }
  message = "the report script " + script + " failed (" +
            (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")";
  return ReportResult::Failed;
}

}  // namespace sim
