// dialbrawl-league: the league server. HTTP/1.1 with JSON bodies over cpp-httplib's thread
// pool, the store in SQLite or PostgreSQL, JSON-line logs on stderr; SIGTERM or SIGINT stop
// taking connections, finish the requests in flight and exit 0.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "league/server.h"
#include "league/store.h"
#include "league/verify.h"

namespace {

using nlohmann::json;

std::mutex logMutex;

void Log(json line) {
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
  line["time"] = when;
  const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> hold(logMutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The result an upload claims, as this build plays the replay: what the game sends with it.
int VerifyFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= (64u << 20);) text.append(buf, n);
    std::fclose(f);
  }
  const league::Verification v = league::Verify(text);
  if (v.verdict != league::Verdict::Played) {
    std::cerr << "dialbrawl-league: " << path << ": " << v.error << "\n";
    return 1;
  }
  const league::Outcome& o = v.outcome;
  std::cout << json{{"won", o.won}, {"damageDealt", o.damageDealt}, {"healthLeft", o.healthLeft}, {"endHash", o.endHash},
                    {"frames", o.frames}}
                   .dump()
            << "\n";
  return 0;
}

// An origin as a browser sends it: scheme://host[:port], nothing after.
bool OriginIsOne(const std::string& o) {
  const size_t scheme = o.find("://");
  if (scheme == std::string::npos || (o.compare(0, scheme, "http") != 0 && o.compare(0, scheme, "https") != 0)) return false;
  const std::string host = o.substr(scheme + 3);
  return !host.empty() && host.find_first_of("/?#@ ") == std::string::npos;
}

volatile sig_atomic_t workerStop = 0;

// A verification worker: takes queued uploads from the store until SIGTERM or SIGINT, finishing
// the one in hand first.
int Work(league::Store& store, const league::Limits& limits, const std::string& name) {
  signal(SIGTERM, [](int) { workerStop = 1; });
  signal(SIGINT, [](int) { workerStop = 1; });
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &stopping, nullptr);
  league::League worker(store, limits);
  Log({{"event", "worker"}, {"worker", name}, {"pid", ::getpid()}});
  while (!workerStop) {
    bool worked = false;
    try {
      worked = worker.WorkOnce(name);
    } catch (const std::exception& e) {
      Log({{"event", "worker error"}, {"worker", name}, {"error", e.what()}});
    }
    if (!worked) ::usleep(50 * 1000);
  }
  Log({{"event", "worker stopped"}, {"worker", name}});
  return 0;
}

}  // namespace

extern char** environ;

int main(int argc, char** argv) {
  CLI::App cli{"dialbrawl-league: the versus league's server: players, ghosts, verified matches and ratings"};
  std::string db, listen = "127.0.0.1:8080", verifyPath;
  std::vector<std::string> origins;
  int threads = 8, timeout = 10, workers = 0, storeConnections = 0;
  bool verifyOnly = false;
  std::string workerName;
  league::Limits limits;
  auto* dbOption = cli.add_option("--db", db, "The store: an SQLite file (league.db) or a postgresql:// address");
  cli.add_option("--verify-replay", verifyPath,
                 "Play a versus replay again as an upload is checked, print how it ended as JSON, and exit")
      ->check(CLI::ExistingFile)
      ->excludes(dbOption);
  cli.add_option("--listen", listen, "Address and port to serve, HOST:PORT (port 0: any free one, logged)");
  cli.add_option("--threads", threads, "Requests served at once (and store connections)")->check(CLI::Range(1, 1024));
  // A kept-alive connection holds a thread, so many clients want many threads; the store's work
  // in each request is short, so far fewer connections to PostgreSQL keep its cores busy.
  cli.add_option("--store-connections", storeConnections, "Connections to the store (default: --threads)")
      ->check(CLI::Range(1, 1024));
  cli.add_option("--timeout", timeout, "Seconds a connection may take to send or read a request")->check(CLI::Range(1, 300));
  cli.add_option("--max-body", limits.maxBody, "Largest request body in bytes (larger: 413)")->check(CLI::Range(1024, 64 << 20));
  cli.add_option("--rate", limits.perMinute, "Requests a minute allowed one player and one address (more: 429)")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--verify-workers", workers,
                 "Verify uploads in this many worker processes through a queue in the store (uploads answer 202)")
      ->check(CLI::Range(0, 64));
  cli.add_flag("--verify-only", verifyOnly,
               "Serve nothing: verify queued uploads from the store (a worker, on any machine that reaches it)");
  cli.add_option("--worker-name", workerName, "The worker's name in the queue and the logs (default: host and pid)");
  // The page may be served from more than one address (its own host, a test's): each one named.
  cli.add_option("--allow-origin,--cors-origin", origins,
                 "An origin of the page (http://host:port) allowed to call the league from a browser; repeatable")
      ->check([](const std::string& o) { return OriginIsOne(o) ? std::string() : "an origin is scheme://host[:port], not " + o; });
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A usage error is status 2, as the game's own command line has it.
    return cli.exit(e) == 0 ? 0 : 2;
  }
  if (!verifyPath.empty()) return VerifyFile(verifyPath);
  if (db.empty()) {
    std::cerr << "dialbrawl-league: --db is required\nRun with --help for more information.\n";
    return 2;
  }

  const size_t colon = listen.rfind(':');
  int port = -1;
  if (colon != std::string::npos) {
    try {
      port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
    }
  }
  if (port < 0 || port > 65535) {
    std::cerr << "dialbrawl-league: --listen wants HOST:PORT, not " << listen << "\n";
    return 2;
  }
  const std::string host = listen.substr(0, colon);

  // The signals are taken by one thread that stops the server; every other thread has them blocked.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGUSR1);  // main's word to the signal thread that the server ended
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<league::Store> store;
  try {
    store = std::make_unique<league::Store>(league::OpenDb(db, storeConnections > 0 ? storeConnections : threads));
    const int version = store->Migrate();
    Log({{"event", "store"}, {"store", store->db().Kind()}, {"schema", version}});
  } catch (const std::exception& e) {
    std::cerr << "dialbrawl-league: the store cannot be opened: " << e.what() << "\n";
    return 1;
  }
  if (verifyOnly) {
    if (workerName.empty()) {
      char machine[256] = "";
      ::gethostname(machine, sizeof machine - 1);
      workerName = std::string(machine) + ":" + std::to_string(::getpid());
    }
    return Work(*store, limits, workerName);
  }
  limits.queue = workers > 0;
  league::League leagueServer(*store, limits);

  httplib::Server http;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http.set_payload_max_length(limits.maxBody);
  http.set_read_timeout(timeout, 0);
  http.set_write_timeout(timeout, 0);
  // A connection holds one of the pool's threads while it is kept alive, so it is let go after a
  // while: with more clients than threads, each has its turn.
  http.set_keep_alive_timeout(2);
  http.set_keep_alive_max_count(100);
  // The head and the body of an answer go out in two writes: without this the second waits
  // for the client's delayed acknowledgement, 40 ms a request.
  http.set_tcp_nodelay(true);
  // The listening socket is the first the library makes.
  int listener = -1;
  http.set_socket_options([&listener](int sock) {
    httplib::default_socket_options(sock);
    if (listener < 0) listener = sock;
  });

  auto answer = [&](const httplib::Request& req, httplib::Response& res) {
    league::Request r;
    r.method = req.method;
    r.path = req.path;
    r.body = req.body;
    r.address = req.remote_addr;
    r.authorization = req.get_header_value("Authorization");
    for (const auto& [k, v] : req.params) r.query.emplace(k, v);
    const league::Response out = leagueServer.Handle(r);
    res.status = out.status;
    res.set_content(out.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
  };
  for (const char* path : {R"(/.*)"}) {
    http.Get(path, answer);
    http.Post(path, answer);
    http.Put(path, answer);
    http.Delete(path, answer);
    http.Patch(path, answer);
  }
  // A browser asks before it sends a player's secret from the page (the preflight): answered for
  // the page's origins, refused for any other; a request with no Origin is no browser's.
  const std::set<std::string> allowed(origins.begin(), origins.end());
  http.Options(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && !allowed.count(origin)) {
      res.status = 403;
      res.set_content(json{{"error", "the origin " + origin + " may not call the league"}}.dump(), "application/json");
      return;
    }
    res.status = 204;
  });
  http.set_post_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    if (allowed.empty()) return;
    res.set_header("Vary", "Origin");
    const std::string origin = req.get_header_value("Origin");
    if (!allowed.count(origin)) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    if (req.method == "OPTIONS") {
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.set_header("Access-Control-Allow-Methods", "GET, POST");
      res.set_header("Access-Control-Max-Age", "600");
    }
  });
  // What the library refuses before a handler runs (a body too large, a request it cannot read)
  // gets the same JSON error as the league's own refusals.
  http.set_error_handler([&](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    std::string why = res.status == 413 ? "the body is larger than " + std::to_string(limits.maxBody) + " bytes"
                      : res.status == 400 ? "the request cannot be read"
                                          : "HTTP status " + std::to_string(res.status);
    res.set_content(json{{"error", why}}.dump(), "application/json");
  });
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    json line = {{"event", "request"}, {"method", req.method}, {"path", req.path},
                 {"status", res.status}, {"addr", req.remote_addr}};
    if (res.status >= 400) {
      const json body = json::parse(res.body, nullptr, false);
      if (body.is_object() && body.contains("error")) line["error"] = body["error"];
    }
    Log(line);
  });

  if (port == 0) port = http.bind_to_any_port(host);
  else if (!http.bind_to_port(host, port)) port = -1;
  // The library listens with room for 5 connections waiting to be accepted: clients beyond
  // those, connecting at once (200 of them, or each coming back after its 100 requests), had
  // their connection retried by the kernel a second or three later, the seconds of the tail.
  if (port > 0 && listener >= 0) ::listen(listener, SOMAXCONN);
  if (port <= 0) {
    std::cerr << "dialbrawl-league: cannot listen on " << listen << "\n";
    return 1;
  }
  // The workers: this program again, on the same store; stopped with the server.
  std::vector<pid_t> workerPids;
  for (int i = 0; i < workers; ++i) {
    std::vector<std::string> args = {"dialbrawl-league", "--db", db, "--verify-only", "--worker-name",
                                     "worker-" + std::to_string(i + 1) + ":" + std::to_string(::getpid())};
    std::vector<char*> argvW;
    for (auto& a : args) argvW.push_back(a.data());
    argvW.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, &attr, argvW.data(), environ) == 0) workerPids.push_back(pid);
    else Log({{"event", "worker not started"}, {"worker", i + 1}});
    posix_spawnattr_destroy(&attr);
  }
  Log({{"event", "listening"}, {"host", host}, {"port", port}, {"workers", workerPids.size()}});

  std::thread signals([&] {
    int sig = 0;
    sigwait(&stopping, &sig);
    if (sig == SIGUSR1) return;
    Log({{"event", "stopping"}, {"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
    http.stop();
  });
  http.listen_after_bind();
  for (pid_t pid : workerPids) ::kill(pid, SIGTERM);
  for (pid_t pid : workerPids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  Log({{"event", "stopped"}});
  pthread_kill(signals.native_handle(), SIGUSR1);
  signals.join();
  return 0;
}
