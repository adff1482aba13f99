// The balance report after a sweep: scripts/balance-report draws DIR/report.html
// and its plots from the sweep's CSV, run as a program of its own (no shell).
#pragma once

#include <string>
#include <vector>

namespace sim {

// Where the report script is: $DIALBRAWL_BALANCE_REPORT when set, else beside an
// installed executable (../share/dialbrawl/balance-report), else in the source
// tree the executable was built from. Empty when none is there.
std::string FindReportScript();

enum class ReportResult { Made, NoPlotter, Failed };

// Runs `script --csv DIR/matches.csv --out DIR --command COMMAND [extra...]` and waits for
// it. NoPlotter: the script said that matplotlib is missing (its status 3).
// On anything but Made, `message` says what happened.
// `extra` follows, e.g. {"--compare", A, B}.
ReportResult MakeReport(const std::string& script, const std::string& dir, const std::string& command,
                        std::string& message, const std::vector<std::string>& extra = {});

}  // namespace sim
