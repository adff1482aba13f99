/*
 * Hands out the store page address that is fixed at build time.
 */
#include "game_config.h"

namespace game {
const char* StorePageUrl() { return DIALBRAWL_STORE_URL; }
}  // namespace game
