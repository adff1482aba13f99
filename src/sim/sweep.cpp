// The sweep: one world per process. The game keeps a few values class-wide
// (the versus countdown, the shield flag, the Instance handles), so two worlds
// in one process would share them; each worker process plays its careers one
// after the other and the parent merges what they wrote.
#include "sim/sweep.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "runner/build.h"

namespace sim {

// MergeShards compares these members, all but "shard", to tell whether two folders belong to one
// sweep. A value that differs between shards, such as the job count or the output folder, would
// make every merge refuse if it were added here.
nlohmann::ordered_json SweepAbout(const SweepConfig& config) {
  const CareerConfig& c = config.career;
  const Policy& p = c.policy;
  nlohmann::ordered_json about;
  about["build"] = std::string("dialbrawl ") + runner::kGameVersion;
  about["pack"] = (c.pack ? c.pack : content::BuiltInPack())->hash;
  about["seed"] = c.seed;
  about["players_per_archetype"] = config.players;
  about["matches_per_career"] = c.matches;
  about["policy"] = {{"buy", Name(p.buy)},       {"video", p.videoChance}, {"magic", Name(p.magic)},
                     {"shield", Name(p.shield)}, {"versus", p.versusShare}, {"ad_free", p.adFree},
                     {"first_pick", p.firstPick}};
  // A sweep in one piece has no "shard" member, and MergeShards reads such a summary as shard 1/1.
  if (config.shards > 1) about["shard"] = std::to_string(config.shard) + "/" + std::to_string(config.shards);
  return about;
}

void ShardRange(int totalPlayers, int shard, int shards, int& first, int& last) {
  // Each shard starts where the one before it ends, so rounding neither drops nor repeats a
  // player: 10 players over 3 shards give [0,3), [3,6) and [6,10). The product is taken in long
  // long because it may not fit an int.
  first = static_cast<int>(static_cast<long long>(totalPlayers) * (shard - 1) / shards);
  last = static_cast<int>(static_cast<long long>(totalPlayers) * shard / shards);
}

namespace {

// The ".part-" prefix is what RemoveStaleParts looks for. A worker's price list adds ".prices" to
// this path, so the same prefix covers it.
std::string PartPath(const std::string& out, int worker) { return out + "/.part-" + std::to_string(worker) + ".csv"; }

// Every part file in the folder: with the folder held, any there is left from a sweep that was
// killed, and is not this sweep's.
void RemoveStaleParts(const std::string& out) {
  // With an error code the iterator's constructor does not throw: a folder that cannot be opened
  // gives an empty loop.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(out, ec))
    if (entry.path().filename().string().rfind(".part-", 0) == 0) std::filesystem::remove(entry.path(), ec);
}

// A worker: plays the careers of its players and writes their rows; one byte
// on the progress pipe per match. Exits 0, or 3 when a match never ended.
[[noreturn]] void Worker(const SweepConfig& config, const std::vector<int>& players, int worker, int progressFd,
                         pid_t parent) {
#ifdef __linux__
  // A worker ends with its sweep: one left playing after the sweep was killed would keep the
  // folder held and write part files no sweep reads.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(4);
#else
  (void)parent;
#endif
  FILE* part = std::fopen(PartPath(config.out, worker).c_str(), "wb");
  if (!part) _exit(4);
  int status = 0;
  // RunCareer gets a pointer to this list only while it is empty, so once one career has filled it
  // the later ones pass null.
  std::vector<int> prices;
  for (int player : players) {
    CareerConfig c = config.career;
    // Players are numbered archetype by archetype: with 20 players each, player 45 belongs to
    // archetypes[2]. The result depends on the player's number alone, not on the worker or shard
    // that plays it.
    c.archetype = config.archetypes[static_cast<size_t>(player / config.players)];
    RunCareer(c, player, [&](const MatchRecord& r, const std::vector<nlohmann::ordered_json>&) {
      std::string row = CsvRow(r);
      std::fwrite(row.data(), 1, row.size(), part);
      if (r.stuck) {
        std::fprintf(stderr, "dialbrawl: player %d, match %d did not end; that career stops there\n", r.player,
                     r.match);
        // The loop goes on with the worker's other players. Status 3 lets the parent tell a match
        // that did not end from a worker that failed, so the rows are still merged.
        status = 3;
      }
      char one = 1;
      // After a write error the descriptor becomes -1 and later matches skip the pipe; progress is
      // only for display, and the rows go to the part file regardless.
      if (progressFd >= 0 && write(progressFd, &one, 1) < 0) progressFd = -1;
    }, false, prices.empty() ? &prices : nullptr);
  }
  // The roster's prices as this worker's players saw them, for the summary.
  if (FILE* roster = std::fopen((PartPath(config.out, worker) + ".prices").c_str(), "wb")) {
    for (int p : prices) std::fprintf(roster, "%d\n", p);
    std::fclose(roster);
  }
  // fclose writes out what is still buffered, so a full disk may show only here. Status 4 makes
  // the parent fail the sweep instead of merging a short file.
  if (std::fclose(part) != 0) _exit(4);
  // _exit skips the exit handlers and static destructors that the fork copied from the parent.
  _exit(status);
}

// A CSV line kept as it was written, with only the two numbers it is sorted by read out of it.
struct Row {
  int player = 0, match = 0;
  std::string line;
};

// Appends to `rows`, so calls for several files collect into one list. False means the file could
// not be opened; an empty file is a success that adds nothing.
bool ReadRows(const std::string& path, std::vector<Row>& rows) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Row r;
    // Takes the first and third columns and skips the second: "7,abc,3,..." gives player 7, match
    // 3. On a header line nothing matches and both stay 0, which is why MergeShards removes
    // headers by their text.
    std::sscanf(line.c_str(), "%d,%*[^,],%d", &r.player, &r.match);
    r.line = line;
    rows.push_back(std::move(r));
  }
  return true;
}

// Redraws one line on standard error by way of the carriage return. With 150 of 600 matches after
// 30 seconds the share is 0.25, so 7 of the 30 cells are filled; the rate is 5 a second and the
// 450 left show as 1:30. A zero total draws a full bar, and a zero rate shows no time left.
void Bar(long done, long total, double seconds) {
  const int width = 30;
  double share = total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 1;
  int filled = static_cast<int>(share * width);
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  double left = rate > 0 ? static_cast<double>(std::max(0L, total - done)) / rate : 0;
  std::fprintf(stderr, "\r[%.*s%.*s] %ld/%ld matches  %.1f/s  %d:%02d left ", filled,
               "##############################", width - filled, "..............................", done, total, rate,
               static_cast<int>(left) / 60, static_cast<int>(left) % 60);
}

}  // namespace

FolderLock::~FolderLock() {
  // Forked workers share this lock through their copies of the descriptor, so the folder is free
  // only once those are closed too. RunSweep waits for its workers before it returns.
  if (fd_ >= 0) close(fd_);
}

bool FolderLock::Take(const std::string& folder, std::string& error) {
  const std::string path = folder + "/.sweep.lock";
  // The file is created if absent and is not deleted afterwards; the lock on it, not its
  // existence, marks the folder as held.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot lock the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // LOCK_NB makes a held folder fail at once with EWOULDBLOCK rather than wait for the other sweep
  // to end.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may change errno before the message is built.
    const int why = errno;
    close(fd);
    error = why == EWOULDBLOCK ? folder + " is in use by another sweep: wait for it to end or choose another --out"
                               : "cannot lock the folder " + folder + ": " + std::strerror(why);
    return false;
  }
  // The earlier hold is dropped only after the new lock is taken, so a failed Take leaves the
  // object holding what it held before.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return true;
}

int RunSweep(const SweepConfig& config, std::string& error) {
  // Lives until the sweep below has returned, so the folder stays held while the results are
  // written.
  FolderLock lock;
  if (!lock.Take(config.out, error)) return 1;
  return RunSweep(config, lock, error);
}

// For a caller that already has the folder. The other overload would open the lock file a second
// time, and flock would refuse it as another holder.
int RunSweep(const SweepConfig& config, const FolderLock& held, std::string& error) {
  // This tells only that some folder is held; the caller must have taken config.out with it.
  if (!held.held()) {
    error = "the sweep's folder " + config.out + " is not held";
    return 1;
  }
  // Has to come before the first fork, or it could delete part files that this sweep's workers
  // have begun.
  RemoveStaleParts(config.out);
  int total = static_cast<int>(config.archetypes.size()) * config.players;
  int first = 0, last = 0;
  ShardRange(total, config.shard, config.shards, first, last);
  // No more workers than players, but at least one: an empty slice still gets a worker, which
  // writes an empty part file for the merge to read.
  int jobs = std::max(1, std::min(config.jobs, last - first));
  std::vector<std::vector<int>> assigned(static_cast<size_t>(jobs));
  // Players are dealt out in turn, so each worker gets a mix of neighbours: from first 6 with 3
  // jobs, worker 0 plays 6, 9, 12 and worker 1 plays 7, 10, 13. The rows therefore need the sort
  // further down.
  for (int p = first; p < last; ++p) assigned[static_cast<size_t>((p - first) % jobs)].push_back(p);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return 1;
  }
  // A fork copies the stdio buffers, so pending text is written out first and cannot appear twice.
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<pid_t> pids;
  // Taken before the fork so that a worker can compare it with getppid() and notice a parent that
  // died before the death signal was set up.
  const pid_t parent = getpid();
  for (int w = 0; w < jobs; ++w) {
    pid_t pid = fork();
    if (pid < 0) {
      error = std::string("cannot start a worker: ") + std::strerror(errno);
      close(pipeFds[1]);
      break;
    }
    if (pid == 0) {
      close(pipeFds[0]);
      // Does not return, so a child never reaches the rest of this loop or the parent's merging.
      Worker(config, assigned[static_cast<size_t>(w)], w, pipeFds[1], parent);
    }
    pids.push_back(pid);
  }
  // The parent's own writing end must be closed as well: while it stays open the read below would
  // never see the end of the pipe.
  close(pipeFds[1]);

  // Progress: every worker's byte per match, until the last one closes its end.
  auto start = std::chrono::steady_clock::now();
  // The count if every career is played in full. A career that stops at a match that did not end
  // leaves `done` below it.
  long done = 0, expected = static_cast<long>(last - first) * config.career.matches;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // One byte is one match, so the size of the read is the number of matches finished since the
    // last one; the bytes' value is not looked at.
    done += n;
    if (config.progress)
      Bar(done, expected, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  close(pipeFds[0]);
  if (config.progress) std::fprintf(stderr, "\n");

  // Fewer processes than jobs means a fork failed. The workers that did start are still waited for
  // and their files removed.
  bool stuck = false, failed = static_cast<int>(pids.size()) < jobs;
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Status 3 keeps the sweep's results; any other nonzero status, or an end by a signal,
    // discards them.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
      stuck = true;
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      failed = true;
  }

  std::vector<Row> rows;
  std::vector<int> prices;
  // Goes through every worker even after a failure, so that the part files are removed in either
  // case.
  for (int w = 0; w < jobs; ++w) {
    if (!ReadRows(PartPath(config.out, w), rows)) failed = true;
    std::remove(PartPath(config.out, w).c_str());
    // The prices are taken from worker 0 alone; the other workers' lists are just deleted.
    std::ifstream roster(PartPath(config.out, w) + ".prices");
    int price = 0;
    while (w == 0 && roster >> price) prices.push_back(price);
    roster.close();
    std::remove((PartPath(config.out, w) + ".prices").c_str());
  }
  // Checked before the output files are opened, so a failed sweep does not truncate a matches.csv
  // that is already there. An error set by a failed fork is kept as the more exact one.
  if (failed) {
    if (error.empty()) error = "a worker failed; " + config.out + " is incomplete";
    return 1;
  }
  // Puts the workers' interleaved players back in order. Summarize depends on this too, as it
  // takes a career's last row for its latest match.
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.player != b.player ? a.player < b.player : a.match < b.match; });
  // Only the first slice carries the header, so the shards' files concatenate into one.
  std::string csv = config.shard == 1 ? CsvHeader() : std::string();
  for (const Row& r : rows) csv += r.line + "\n";
  {
    std::ofstream out(config.out + "/matches.csv", std::ios::binary | std::ios::trunc);
    out << csv;
    std::ofstream summary(config.out + "/summary.json", std::ios::binary | std::ios::trunc);
    summary << Summarize(csv, prices, SweepAbout(config));
    if (!out || !summary) {
      error = "cannot write to " + config.out;
      return 1;
    }
  }
  // Comes after the files are written: the rows up to the match that did not end are kept, though
  // the sweep reports failure.
  if (stuck) {
    error = "some matches did not end (see above); their careers stop there";
    return 1;
  }
  return 0;
}

int MergeShards(const std::vector<std::string>& dirs, const std::string& out, std::string& error) {
  nlohmann::ordered_json about;
  std::vector<int> prices;
  std::vector<Row> rows;
  std::map<int, std::string> seen;  // shard K: its folder
  int shards = 0;
  for (const std::string& dir : dirs) {
    std::ifstream in(dir + "/summary.json", std::ios::binary);
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // check turns into an error message.
    nlohmann::ordered_json summary = nlohmann::ordered_json::parse(in, nullptr, false);
    // A shard writes its summary last, once every one of its careers is played.
    if (!in || summary.is_discarded() || !summary.is_object()) {
      error = dir + " has no summary.json of a finished shard";
      return 1;
    }
    int k = 1, n = 1;
    if (summary.contains("shard") && summary["shard"].is_string()) {
      char tail = 0;
      // The extra %c catches trailing text: "2/4" converts two items and passes, while "2/4x"
      // converts three and is refused. Setting both to 0 makes the range check below report it.
      if (std::sscanf(summary["shard"].get<std::string>().c_str(), "%d/%d%c", &k, &n, &tail) != 2) k = n = 0;
    }
    if (k < 1 || n < 1 || k > n) {
      error = dir + "/summary.json names no shard K/N";
      return 1;
    }
    // Rebuilds what SweepAbout gave this shard. Summarize puts those members ahead of
    // "character_prices", so the copy stops there, and "shard" is left out because it differs
    // between the folders.
    nlohmann::ordered_json mine = nlohmann::ordered_json::object();
    for (auto it = summary.begin(); it != summary.end(); ++it) {
      if (it.key() == "character_prices") break;
      if (it.key() != "shard") mine[it.key()] = it.value();
    }
    // The first folder sets the reference that the others must equal, in both the description and
    // the number of shards.
    if (seen.empty()) {
      about = mine;
      shards = n;
    } else if (mine != about || n != shards) {
      error = dir + " is a shard of another sweep than " + seen.begin()->second + " (its build, pack, seed, "
              "policy or number of shards differ)";
      return 1;
    }
    if (seen.count(k)) {
      error = "shard " + std::to_string(k) + "/" + std::to_string(n) + " is given twice: " + seen[k] + " and " + dir;
      return 1;
    }
    seen[k] = dir;
    if (prices.empty() && summary.contains("character_prices"))
      prices = summary["character_prices"].get<std::vector<int>>();
    if (!ReadRows(dir + "/matches.csv", rows)) {
      error = "cannot read " + dir + "/matches.csv";
      return 1;
    }
  }
  if (seen.empty()) {
    error = "no shard folders given";
    return 1;
  }
  std::string missing;
  // Every key in `seen` lies in 1..shards by the checks above, so this finds each gap: with 1 and
  // 3 of 4 given, the message lists "2/4, 4/4".
  for (int k = 1; k <= shards; ++k)
    if (!seen.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k) + "/" + std::to_string(shards);
  if (!missing.empty()) {
    error = "shards missing: " + missing + " (a sweep is merged only whole)";
    return 1;
  }
  // Shard 1's file begins with a header that ReadRows kept as a row. It has to go before the sort,
  // since one new header is written below.
  std::erase_if(rows, [](const Row& r) { return r.line.rfind("player,", 0) == 0; });
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.player != b.player ? a.player < b.player : a.match < b.match; });
  std::string csv = CsvHeader();
  for (const Row& r : rows) csv += r.line + "\n";
  std::ofstream outCsv(out + "/matches.csv", std::ios::binary | std::ios::trunc);
  outCsv << csv;
  std::ofstream summary(out + "/summary.json", std::ios::binary | std::ios::trunc);
  // `about` has no "shard" member, so the merged summary describes itself as a sweep in one piece.
  summary << Summarize(csv, prices, about);
  if (!outCsv || !summary) {
    error = "cannot write to " + out;
    return 1;
  }
  return 0;
}

// --- summary.json ---
namespace {

// One CSV row as Summarize uses it. `won` is added up as a count, so it must be 0 or 1; `minutes`
// is read as a running total of the career, while `seconds` belongs to the single match.
struct Parsed {
  int player = 0, match = 0, stage = 0, won = 0, dealt = 0, taken = 0, punches = 0, videos = 0, interstitials = 0;
  int cashBefore = 0, cashAfter = 0;
  double seconds = 0, minutes = 0;
  std::string archetype, scene, bought;
};

// Knows no quoting, so a field must not contain a comma. Empty fields are kept, which holds the
// column numbers steady: "a,,b" gives three fields. Carriage returns are dropped.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',')
      out.emplace_back();
    else if (c != '\r')
      out.back() += c;
  }
  return out;
}

// P10, P50, P90 by the nearest rank.
nlohmann::ordered_json Percentiles(std::vector<double> v) {
  // Without values the result stays a JSON null rather than percentiles of zero.
  nlohmann::ordered_json j;
  if (v.empty()) return j;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    // The rank counts from 1 and is turned into an index: of 5 values, P10 has rank 1, P50 rank 3
    // and P90 rank 5, so indexes 0, 2 and 4. The result is one of the values, never a mean of two.
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
  };
  j["p10"] = at(0.1);
  j["p50"] = at(0.5);
  j["p90"] = at(0.9);
  return j;
}

// A won match raises the stage, outside versus.
int StageAfter(const Parsed& p) { return p.stage + (p.won && p.scene == "Main" ? 1 : 0); }

}  // namespace

// Groups the rows by archetype, then by player, and works each figure out from those groups. The
// rows of a player must come in match order, since the career figures look for a first match and a
// last one.
std::string Summarize(const std::string& csv, const std::vector<int>& prices, const nlohmann::ordered_json& about) {
  std::map<std::string, std::vector<Parsed>> byArchetype;
  // Keeps the archetypes in the order they first appear; the map alone would sort them by name.
  std::vector<std::string> order;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f = SplitCsv(line);
    // Column 18 is the last one read, so a shorter line is skipped, as is a header wherever it
    // stands.
    if (f.size() < 19 || f[0] == "player") continue;
    Parsed p;
    p.player = std::atoi(f[0].c_str());
    p.archetype = f[1];
    p.match = std::atoi(f[2].c_str());
    p.stage = std::atoi(f[3].c_str());
    p.scene = f[4];
    p.won = std::atoi(f[5].c_str());
    p.dealt = std::atoi(f[6].c_str());
    p.taken = std::atoi(f[7].c_str());
    p.punches = std::atoi(f[8].c_str());
    p.seconds = std::atof(f[11].c_str());
    p.cashBefore = std::atoi(f[12].c_str());
    p.cashAfter = std::atoi(f[13].c_str());
    p.bought = f[14];
    p.videos = std::atoi(f[15].c_str());
    p.interstitials = std::atoi(f[16].c_str());
    p.minutes = std::atof(f[18].c_str());
    if (!byArchetype.count(p.archetype)) order.push_back(p.archetype);
    byArchetype[p.archetype].push_back(p);
  }

  // A null `about`, the default, becomes an empty object so that members can be added.
  nlohmann::ordered_json root = about.is_object() ? about : nlohmann::ordered_json::object();
  // Must directly follow the members of `about`: MergeShards takes everything before this key as
  // the sweep's description.
  root["character_prices"] = prices;
  root["archetypes"] = nlohmann::ordered_json::object();
  for (const std::string& name : order) {
    const std::vector<Parsed>& rows = byArchetype[name];
    nlohmann::ordered_json a;
    // The pointers go into byArchetype, which no longer changes by now.
    std::map<int, std::vector<const Parsed*>> careers;
    std::vector<double> seconds, dealt, taken, punches, videos;
    std::map<int, std::pair<int, int>> byStage;  // stage: matches, wins
    int wins = 0, purchases = 0, byVideo = 0;
    for (const Parsed& p : rows) {
      careers[p.player].push_back(&p);
      seconds.push_back(p.seconds);
      dealt.push_back(p.dealt);
      taken.push_back(p.taken);
      punches.push_back(p.punches);
      videos.push_back(p.videos);
      wins += p.won;
      auto& s = byStage[p.stage];
      ++s.first;
      s.second += p.won;
      // Purchases are separated by semicolons, and one paid for by a video ends in ":video":
      // "a;b:video" counts as two purchases, one of them by video. An empty field counts none.
      std::istringstream items(p.bought);
      std::string item;
      while (std::getline(items, item, ';')) {
        ++purchases;
        if (item.size() > 6 && item.compare(item.size() - 6, 6, ":video") == 0) ++byVideo;
      }
    }
    a["players"] = careers.size();
    a["matches"] = rows.size();
    a["win_rate"] = rows.empty() ? 0.0 : static_cast<double>(wins) / static_cast<double>(rows.size());
    a["match_seconds"] = Percentiles(seconds);
    a["damage_dealt"] = Percentiles(dealt);
    a["damage_taken"] = Percentiles(taken);
    a["punches"] = Percentiles(punches);
    a["videos_per_match"] = Percentiles(videos);
    a["purchases"] = purchases;
    a["purchases_by_video_share"] = purchases ? static_cast<double>(byVideo) / purchases : 0.0;
    nlohmann::ordered_json stages = nlohmann::ordered_json::object();
    int firstBelowHalf = 0;
    // The map runs through the stages in ascending order, so the first stage to meet the test
    // below is the lowest one. 4 wins in 10 matches qualify, while 5 in 10 or 0 in 9 do not.
    for (const auto& [stage, mw] : byStage) {
      double rate = static_cast<double>(mw.second) / mw.first;
      stages[std::to_string(stage)] = {{"matches", mw.first}, {"wins", mw.second}, {"win_rate", rate}};
      // A stage needs a few matches before its rate says anything.
      if (firstBelowHalf == 0 && mw.first >= 10 && rate < 0.5) firstBelowHalf = stage;
    }
    a["by_stage"] = stages;
    a["first_stage_below_half"] = firstBelowHalf;  // 0: none with 10 or more matches
    // Career progress: the stage reached after each match, and the matches and
    // minutes until stages 5, 10, 20 and 30 (players who never got there left out).
    std::vector<double> finalStage, totalMinutes;
    nlohmann::ordered_json toStage = nlohmann::ordered_json::object();
    for (int target : {5, 10, 20, 30}) {
      // Each career adds at most one entry, from the first match that brings it to the target.
      // Winning a Main match at stage 4 counts as reaching stage 5 in that match.
      std::vector<double> matches, minutes;
      for (const auto& [player, list] : careers)
        for (const Parsed* p : list)
          if (StageAfter(*p) >= target) {
            matches.push_back(p->match);
            minutes.push_back(p->minutes);
            break;
          }
      nlohmann::ordered_json t;
      t["reached_share"] = careers.empty() ? 0.0 : static_cast<double>(matches.size()) / careers.size();
      t["matches"] = Percentiles(matches);
      t["minutes"] = Percentiles(minutes);
      toStage[std::to_string(target)] = t;
    }
    for (const auto& [player, list] : careers) {
      // A career's list exists only because a row was added to it, so back() is valid here.
      finalStage.push_back(StageAfter(*list.back()));
      totalMinutes.push_back(list.back()->minutes);
    }
    a["stage_reached"] = Percentiles(finalStage);
    a["minutes_played"] = Percentiles(totalMinutes);
    a["to_stage"] = toStage;
    // The main path and versus are separate curves: versus matches do not climb the stages.
    int mainMatches = 0, mainWins = 0, versusMatches = 0, versusWins = 0, firstMatches = 0, firstWins = 0;
    std::vector<double> attemptsAtOne;
    for (const auto& [player, list] : careers) {
      int attempts = 0;
      bool cleared = false;
      for (const Parsed* p : list) {
        if (p->scene == "Main") {
          ++mainMatches;
          mainWins += p->won;
        } else {
          ++versusMatches;
          versusWins += p->won;
        }
        if (p->match == 1) {
          ++firstMatches;
          firstWins += p->won;
        }
        // Counts Main matches at stage 1 up to and including the first win. A loss, a versus match
        // and then a win make 2 attempts, and a career with no such win adds nothing.
        if (!cleared && p->scene == "Main" && p->stage == 1) {
          ++attempts;
          cleared = p->won != 0;
        }
      }
      if (cleared) attemptsAtOne.push_back(attempts);
    }
    // Gives 0 when there were no matches of the kind, so the versus rate is 0 both for no versus
    // matches and for none won.
    auto share = [](int part, int whole) { return whole ? static_cast<double>(part) / whole : 0.0; };
    a["main_win_rate"] = share(mainWins, mainMatches);
    a["versus_matches"] = versusMatches;
    a["versus_win_rate"] = share(versusWins, versusMatches);
    a["first_match_win_rate"] = share(firstWins, firstMatches);
    a["attempts_to_clear_stage_1"] = Percentiles(attemptsAtOne);  // players who began at stage 1 and cleared it
    root["archetypes"][name] = a;
  }
  return root.dump(2) + "\n";
}

}  // namespace sim
