// Build settings the game reads.
#pragma once

namespace game {
// The store page the rating link opens (the DIALBRAWL_STORE_URL build setting).
const char* StorePageUrl();
}  // namespace game
