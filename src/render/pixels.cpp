// Arena texture patterns: canvas weave, stripes, checker, planks, stone, noise.
#include "render/pixels.h"

#include <algorithm>
#include <cmath>

#include "platform/jobs.h"

namespace render {

namespace {

// Computes each texel of a pattern from its position and the texture's settings alone, with no
// state carried from one to the next. Hashed lattice points give repeatable random values, Noise
// blends them smoothly and Fbm sums four scales of it. PatternRows picks a mix of the texture's
// two colours and a brightness for each pixel. PatternPixels runs it over bands in parallel, while
// PatternPainting runs it a few rows a call; both give the same pixels.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Uses the low 24 bits, which a float holds exactly; the result runs from 0 to 1 with both ends
// possible.
float Rand(int x, int y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xffffff) / 16777215.0f; }

// Value noise with a lattice period, so the texture tiles.
float Noise(float x, float y, int period, uint32_t seed) {
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int ix, int iy) {
    // The second modulo brings negative indices into range: with period 16, -1 becomes 15 and 16
    // becomes 0. The period must be at least 1.
    ix = ((ix % period) + period) % period;
    iy = ((iy % period) + period) % period;
    return Rand(ix, iy, seed);
  };
  // Smoothed weights have zero slope at the lattice points, so no creases show along the cell
  // edges.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

float Fbm(float u, float v, int basePeriod, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = basePeriod;
  for (int o = 0; o < 4; ++o) {
    // The period doubles along with the frequency, so every octave still tiles over u and v from 0
    // to 1. Each has its own seed, so the octaves do not repeat one another.
    sum += amp * Noise(u * static_cast<float>(period), v * static_cast<float>(period), period, seed + static_cast<uint32_t>(o));
    norm += amp;
    amp *= 0.5f;
    period *= 2;
  }
  // The weights add up to 0.9375, so dividing by them brings the sum back to the range 0 to 1.
  return sum / norm;
}

pf::Color Mix(pf::Color a, pf::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Paints rows [y0, y1) of the pattern's pixels `px` (size x size).
void PatternRows(const pf::Texture& tex, int size, int y0, int y1, uint8_t* px) {
  // A whole number of cells lets the cell patterns meet at the texture's edges, and at least 1
  // keeps the modulo in Stone valid: a scale of 0.3 rounds to 0 and becomes 1.
  const int cells = std::max(1, static_cast<int>(std::lround(tex.scale)));
  // Comes from the name, so textures with different names get different random detail, and every
  // band of one texture works out the same seed.
  const uint32_t seed = static_cast<uint32_t>(std::hash<std::string>{}(tex.name));
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < size; ++x) {
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      float grain = Fbm(u, v, 16, seed ^ 0x9e37u);  // fine grain common to every pattern
      float t = 0, shade = 1;
      switch (tex.pattern) {
        case pf::Texture::Pattern::Solid:
          t = 0;
          shade = 0.96f + 0.08f * grain;
          break;
        case pf::Texture::Pattern::Checker: {
          int cx = static_cast<int>(u * static_cast<float>(cells)), cy = static_cast<int>(v * static_cast<float>(cells));
          t = ((cx + cy) & 1) ? 1.0f : 0.0f;
          shade = 0.92f + 0.12f * grain;
          break;
        }
        case pf::Texture::Pattern::Stripes: {
          float s = std::sin((u * static_cast<float>(cells)) * 2 * 3.14159265f);
          // Steepens the sine into stripes with narrow soft edges: above 0.125 it is fully the
          // second colour, below -0.125 fully the first.
          t = std::clamp(s * 4 + 0.5f, 0.0f, 1.0f);
          // Canvas weave across the stripes.
          float weave = 0.5f + 0.5f * std::sin(u * static_cast<float>(size) * 1.6f) * std::sin(v * static_cast<float>(size) * 1.6f);
          shade = 0.9f + 0.08f * weave + 0.06f * grain;
          break;
        }
        case pf::Texture::Pattern::Noise: {
          float n = Fbm(u, v, std::max(2, cells / 2), seed);
          // Stretches the contrast: noise of 0.3 or less gives the first colour, 0.7 or more the
          // second.
          t = std::clamp((n - 0.3f) * 2.5f, 0.0f, 1.0f);
          float weave = 0.5f + 0.5f * std::sin(u * static_cast<float>(size) * 1.6f) * std::sin(v * static_cast<float>(size) * 1.6f);
          shade = 0.92f + 0.06f * weave + 0.06f * grain;
          break;
        }
        case pf::Texture::Pattern::Planks: {
          float row = v * static_cast<float>(cells);
          int r = static_cast<int>(row);
          float inRow = row - static_cast<float>(r);
          float offset = Rand(r, 0, seed) * 0.8f;
          // Shifts each row's joints by its own offset and wraps round. With u 0.7 and offset 0.5,
          // fmod gives 0.2 and `along` 0.4, which is in the first plank.
          float along = std::fmod(u + offset, 1.0f) * 2.0f;  // two planks a row
          float inPlank = along - std::floor(along);
          bool seam = inRow < 0.06f || inPlank < 0.015f;
          // Three noise steps along the texture against twelve across each row stretch the noise
          // into long fibres.
          float fibre = Noise(u * 3, v * static_cast<float>(cells) * 12, 3 * std::max(1, cells) * 4, seed + static_cast<uint32_t>(r));
          t = std::clamp(Rand(r, static_cast<int>(std::floor(along)), seed + 7) * 0.6f + fibre * 0.5f, 0.0f, 1.0f);
          shade = seam ? 0.45f : 0.9f + 0.1f * grain;
          break;
        }
        case pf::Texture::Pattern::Stone: {
          // Irregular flagstones: the distance to the nearest of a jittered grid of centres.
          float gx = u * static_cast<float>(cells), gy = v * static_cast<float>(cells);
          int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
          // Distances are in cells, and the centre in the pixel's own cell is at most about 1.13
          // away, so 9 is always replaced.
          float best = 9, second = 9;
          int bestId = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int cx = ix + dx, cy = iy + dy;
              // Wrapped indices only choose the random values; the centre's position keeps the
              // unwrapped cell. With 4 cells, column -1 borrows column 3's jitter but stays to the
              // left, so stones continue across the edge.
              int wx = ((cx % cells) + cells) % cells, wy = ((cy % cells) + cells) % cells;
              float px2 = static_cast<float>(cx) + 0.2f + 0.6f * Rand(wx, wy, seed);
              float py2 = static_cast<float>(cy) + 0.2f + 0.6f * Rand(wx, wy, seed + 1);
              float d = std::hypot(gx - px2, gy - py2);
              if (d < best) {
                // The old nearest becomes the second nearest, so both are right after a single
                // pass.
                second = best;
                best = d;
                bestId = wx * 131 + wy;
              } else if (d < second) {
                second = d;
              }
            }
          // Zero where two centres are equally near, which is the border between two stones; below
          // 0.05 the pixel is drawn as a dark joint.
          float edge = second - best;
          t = Rand(bestId, 3, seed);
          shade = (edge < 0.05f ? 0.6f : 0.88f + 0.12f * std::min(1.0f, edge * 3)) * (0.92f + 0.16f * grain);
          break;
        }
        case pf::Texture::Pattern::Gradient:
          t = v;
          shade = 0.97f + 0.06f * grain;
          break;
      }
      pf::Color c = Mix(tex.a, tex.b, t);
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
      // The shade can pass 1, such as 1.04 for Checker, so the clamp must come before the cast to
      // a byte. Adding 0.5 rounds to nearest. Alpha below takes no shade.
      px[i + 0] = static_cast<uint8_t>(std::clamp(c.r * shade, 0.0f, 1.0f) * 255 + 0.5f);
      px[i + 1] = static_cast<uint8_t>(std::clamp(c.g * shade, 0.0f, 1.0f) * 255 + 0.5f);
      px[i + 2] = static_cast<uint8_t>(std::clamp(c.b * shade, 0.0f, 1.0f) * 255 + 0.5f);
      px[i + 3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
}

}  // namespace

std::vector<uint8_t> PatternPixels(const pf::Texture& tex, int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  // Rows in bands side by side: every pixel stands alone.
  constexpr int kBand = 16;
  // Rounds up so that a partial last band is painted too: size 100 makes 7 bands, the last with
  // rows 96 to 99.
  pf::ParallelFor(static_cast<size_t>((size + kBand - 1) / kBand), [&](size_t band) {
    const int y0 = static_cast<int>(band) * kBand;
    PatternRows(tex, size, y0, std::min(size, y0 + kBand), px.data());
  });
  return px;
}

// Holds a share of the texture because painting is spread over several calls and reads it in each
// one. The pointer must not be null.
PatternPainting::PatternPainting(std::shared_ptr<const pf::Texture> texture, int size)
    : texture_(std::move(texture)), pixels_(static_cast<size_t>(size) * static_cast<size_t>(size) * 4), size_(size) {}

bool PatternPainting::Paint(int rows) {
  // At least one row a call, so repeated calls reach the end even when `rows` is 0. Once finished,
  // the range is empty and nothing is repainted.
  const int end = std::min(size_, next_ + std::max(1, rows));
  PatternRows(*texture_, size_, next_, end, pixels_.data());
  next_ = end;
  return next_ >= size_;
}

}  // namespace render
