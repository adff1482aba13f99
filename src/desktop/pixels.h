// Pixels made on the CPU from descriptions: arena textures from their patterns
// and the UI icons from their names. No GL here, so tests can look at them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace desktop {

// RGBA8, size x size, tiling seamlessly.
std::vector<uint8_t> PatternPixels(const pf::Texture& texture, int size);

// RGBA8 white-on-transparent shapes with colour accents, size x size; empty
// when `name` is not an icon the desktop knows (art::UiIcon names them).
std::vector<uint8_t> IconPixels(std::string_view name, int size);

}  // namespace desktop
