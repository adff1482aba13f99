// A sweep: many careers on all cores, each worker a process of its own, the
// rows merged in player and match order into matches.csv and summary.json.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/career.h"

namespace sim {

struct SweepConfig {
  CareerConfig career;              // everything but the archetype
  std::vector<Archetype> archetypes;
  int players = 20;                 // per archetype
  int jobs = 1;
  int shard = 1, shards = 1;        // this machine's slice K of N
  std::string out = "sim-out";
  bool progress = false;            // a progress bar on standard error
};

// The players [first, last) of shard K of N: contiguous slices, so the shards'
// CSVs concatenated in order are the whole sweep's CSV.
void ShardRange(int totalPlayers, int shard, int shards, int& first, int& last);

// A sweep's hold on its folder, for as long as it lives: a second sweep into the same folder
// would write over the first's part files and leave a CSV of both. The hold is a lock on
// DIR/.sweep.lock, which the system lets go when the process ends, however it ends.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  // False, with why in `error`, when another sweep holds the folder or it cannot be locked.
  bool Take(const std::string& folder, std::string& error);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Runs the sweep in a folder it takes for itself, or in one `held` already; 0 on success,
// else 1 with why in `error`. Part files a killed sweep left behind are removed first.
int RunSweep(const SweepConfig& config, std::string& error);
int RunSweep(const SweepConfig& config, const FolderLock& held, std::string& error);

// What a sweep's summary says of how it was made: the build, the pack's hash, the policy, the
// seed and the shard; the first members of its summary.json.
nlohmann::ordered_json SweepAbout(const SweepConfig& config);

// summary.json of a set of CSV rows (header included or not), with the
// characters' prices as the roster shows them and `about` first.
std::string Summarize(const std::string& csv, const std::vector<int>& prices = {},
                      const nlohmann::ordered_json& about = {});

// Merges the folders of a sweep's shards (each with its matches.csv and summary.json) into
// `out`: one matches.csv in player and match order and its summary.json. Refused, with why in
// `error`, unless every shard 1..N of one sweep is there once and finished.
int MergeShards(const std::vector<std::string>& dirs, const std::string& out, std::string& error);

}  // namespace sim
