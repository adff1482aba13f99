// Checking a content pack before the game plays by it: its JSON, the pack's schema
// (data/pack.schema.json) and what a schema cannot say (ladders that climb, unique names).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/pack.h"

namespace app {

struct PackCheck {
  std::shared_ptr<const content::Pack> pack;  // null when there are problems
  std::vector<content::Problem> problems;     // every one found, in document order where known
};

// Checks the text of a pack and, when it is good, reads it.
PackCheck CheckPack(std::string_view text);
// The same for a file; a file that cannot be read is one problem at "".
PackCheck CheckPackFile(const std::string& path);
// One line a problem: "FILE: /pointer: message" ("FILE: message" for the whole document).
std::string DescribeProblems(const std::string& path, const std::vector<content::Problem>& problems);
// The pack of a `--pack PATH` option: checked, or null with every problem written to stderr.
std::shared_ptr<const content::Pack> LoadPackOrSay(const std::string& path);

}  // namespace app
