// A throwaway PostgreSQL for a test: initdb in a fresh folder under /tmp, started by pg_ctl on
// a unix socket in that folder (no TCP port), stopped and removed with the object. PostgreSQL
// refuses to run as root, so under root the folder is the postgres user's and both run as them.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace leaguetest {

class PgCluster {
 public:
  PgCluster() = default;
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;
  ~PgCluster() { Stop(); }

  // The server's programs, or empty when this machine has none.
  static std::string BinDir() {
    namespace fs = std::filesystem;
    for (const char* v : {"17", "16", "15", "14", "13"}) {
      const fs::path dir = fs::path("/usr/lib/postgresql") / v / "bin";
      if (fs::exists(dir / "initdb") && fs::exists(dir / "pg_ctl")) return dir.string();
    }
    return {};
  }

  // False with `why` when it cannot start.
  bool Start(std::string& why) {
    bin_ = BinDir();
    if (bin_.empty()) {
      why = "no PostgreSQL server programs (initdb, pg_ctl) under /usr/lib/postgresql";
      return false;
    }
    char tmpl[] = "/tmp/dialbrawl-pg-XXXXXX";
    if (!::mkdtemp(tmpl)) {
      why = "no temporary folder";
      return false;
    }
    dir_ = tmpl;
    if (::geteuid() == 0) {
      const passwd* pg = ::getpwnam("postgres");
      if (!pg) {
        why = "running as root and there is no postgres user to run PostgreSQL as";
        return false;
      }
      if (::chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
        why = "cannot hand " + dir_ + " to the postgres user";
        return false;
      }
      // runuser lives in sbin, which a bare environment's PATH may leave out.
      const char* runuser = ::access("/usr/sbin/runuser", X_OK) == 0 ? "/usr/sbin/runuser" : "runuser";
      as_ = std::string(runuser) + " -u postgres -- ";
    }
    if (!Run(bin_ + "/initdb -D '" + dir_ + "/data' -A trust -U postgres --no-sync -E UTF8 > '" + dir_ +
             "/initdb.log' 2>&1")) {
      why = "initdb failed: " + Slurp(dir_ + "/initdb.log");
      return false;
    }
    // No TCP at all: the socket lives in the folder; fsync off, as nothing here outlives the test.
    if (!Run(bin_ + "/pg_ctl -D '" + dir_ + "/data' -w -t 60 -l '" + dir_ + "/server.log' -o \"-k " + dir_ +
             " -c listen_addresses= -c fsync=off -c max_connections=200\" start > /dev/null 2>&1")) {
      why = "pg_ctl start failed: " + Slurp(dir_ + "/server.log");
      return false;
    }
    started_ = true;
    return true;
  }

  std::string Url() const { return "postgresql:///postgres?host=" + dir_ + "&user=postgres"; }
  const std::string& dir() const { return dir_; }

  // For a test of the store's return: stop fast and start again on the same folder.
  bool Restart() {
    return Run(bin_ + "/pg_ctl -D '" + dir_ + "/data' -w -t 60 -m fast -l '" + dir_ + "/server.log' -o \"-k " + dir_ +
               " -c listen_addresses= -c fsync=off -c max_connections=200\" restart > /dev/null 2>&1");
  }

  void Stop() {
    if (started_) Run(bin_ + "/pg_ctl -D '" + dir_ + "/data' -w -t 60 -m fast stop > /dev/null 2>&1");
    started_ = false;
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      dir_.clear();
    }
  }

 private:
  bool Run(const std::string& command) const { return std::system((as_ + command).c_str()) == 0; }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string bin_, dir_, as_;
  bool started_ = false;
};

}  // namespace leaguetest
