// What a test's game saved, read back from the profile file as a player's next start would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sqlite_store.h"

namespace gametest {

// The int the test saved under "TestKept" in the profile at `path`; -1 when it is not there or
// the profile was unreadable (then kept aside, which the test is told of).
inline int Kept(const std::string& path) {
  auto open = pf::OpenSqliteStore(path);
  EXPECT_TRUE(open.store) << open.error;
  EXPECT_TRUE(open.movedAside.empty()) << "the profile was unreadable: kept as " << open.movedAside;
  if (!open.store || !open.movedAside.empty()) return -1;
  auto kept = open.store->Read("TestKept");
  return kept ? kept->i : -1;
}

}  // namespace gametest
