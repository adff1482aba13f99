// Pixels made on the CPU from descriptions: arena textures from their patterns
// and the UI icons from their names. No GL here, so tests can look at them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace render {

// RGBA8, size x size, tiling seamlessly.
std::vector<uint8_t> PatternPixels(const pf::Texture& texture, int size);

// The same pixels painted a band of rows at a time, for a start-up cut into short steps.
class PatternPainting {
 public:
  PatternPainting(std::shared_ptr<const pf::Texture> texture, int size);
  // Paints up to `rows` more rows, top down; true once every row is painted.
  bool Paint(int rows);
  // The pixels once painted, as PatternPixels gives them.
  std::vector<uint8_t> Take() { return std::move(pixels_); }

 private:
  std::shared_ptr<const pf::Texture> texture_;
  std::vector<uint8_t> pixels_;
  int size_ = 0, next_ = 0;
};

// RGBA8 white-on-transparent shapes with colour accents, size x size; empty
// when `name` is not an icon the window knows (art::UiIcon names them).
std::vector<uint8_t> IconPixels(std::string_view name, int size);

// The same pixels painted a band of rows at a time, for a start-up cut into short steps.
class IconPainting {
 public:
  IconPainting(std::string_view name, int size);
  ~IconPainting();
  IconPainting(const IconPainting&) = delete;
  IconPainting& operator=(const IconPainting&) = delete;
  // Paints up to `rows` more rows, top down; true once every row is painted (at once for a
  // name that is no icon).
  bool Paint(int rows);
  // The pixels once painted, as IconPixels gives them (empty for a name that is no icon).
  std::vector<uint8_t> Take() { return std::move(pixels_); }

 private:
  struct Shapes;
  std::unique_ptr<Shapes> shapes_;
  std::vector<uint8_t> pixels_;
  int size_ = 0, next_ = 0;
};

}  // namespace render
