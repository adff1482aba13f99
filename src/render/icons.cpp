// The UI icons, drawn from signed distances: each icon is a few shapes layered
// front over back, so they stay crisp at any size the canvas is scaled to.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/jobs.h"
#include "render/pixels.h"

namespace render {

namespace {

// Turns an icon's name into RGBA pixels by way of signed distances, which are negative inside a
// shape and positive outside. Points lie in a square from -1 to 1 with y upwards. The distance
// helpers combine into the lambdas that Describe hands to a Canvas, which keeps them as coloured
// layers and evaluates them only when rows are painted. IconPainting describes its icon once on
// construction and then paints it a few rows a call, keeping its place between calls, while
// IconPixels does the whole icon in one go.
struct P {
  float x, y;
};
float Len(float x, float y) { return std::sqrt(x * x + y * y); }

float Circle(P p, float cx, float cy, float r) { return Len(p.x - cx, p.y - cy) - r; }
// Half sizes `hw` and `hh` include the rounding: the box is shrunk by `r` and the result grown
// back by it. A half width of 0.16 with r 0.04 is a core of 0.12 plus 0.04 of round edge. The
// second term gives the negative depth inside, where the first is zero.
float Box(P p, float cx, float cy, float hw, float hh, float r = 0) {
  float dx = std::fabs(p.x - cx) - hw + r, dy = std::fabs(p.y - cy) - hh + r;
  return Len(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - r;
}
// A capsule: the distance to the nearest point of the line a-b, less the radius. The two ends must
// differ, since the squared length is a divisor.
float Segment(P p, float ax, float ay, float bx, float by, float r) {
  float px = p.x - ax, py = p.y - ay, dx = bx - ax, dy = by - ay;
  float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return Len(px - dx * h, py - dy * h) - r;
}
// Convex or not, a polygon's signed distance (points counter-clockwise or not).
float Polygon(P p, std::initializer_list<P> pts) {
  const P* v = pts.begin();
  size_t n = pts.size();
  // `d` holds the squared distance to the nearest edge so far, so that only one square root is
  // taken at the end. It starts from the first vertex; neighbouring points must differ, since each
  // edge's squared length is a divisor.
  float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    float wx = p.x - v[i].x, wy = p.y - v[i].y;
    float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    // The sign flips for each edge that crosses p's height on one side of p, so an odd number of
    // crossings means inside. Taking one end with >= and the other with < counts a vertex at
    // exactly p's height once, not twice.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
// `w` is half the band's width: radius 0.62 with w 0.05 covers 0.57 to 0.67.
float Ring(P p, float cx, float cy, float r, float w) { return std::fabs(Circle(p, cx, cy, r)) - w; }
float Union(float a, float b) { return std::min(a, b); }
// What is in `a` and not in `b`. Near a cut corner the maximum is less than the true distance, so
// an outline grown from it keeps that corner sharp instead of rounding it.
float Sub(float a, float b) { return std::max(a, -b); }

// An icon's shapes, front over back, painted when its pixels are asked for: each pixel takes
// every layer in turn, and rows of pixels are painted side by side on the machine's cores.
struct Canvas {
  struct Layer {
    std::function<float(P)> shape;
    float r, g, b, a;
  };
  int size;
  // Painted in order, so a layer covers those added before it: backgrounds must be added first.
  std::vector<Layer> layers;
  explicit Canvas(int s) : size(s) {}
  // Paints where shape(p) < 0, with a one-pixel soft edge. What the shape reads must outlive
  // the call to Bytes.
  void Fill(std::function<float(P)> shape, float r, float g, float b, float a = 1) {
    // The shape is stored and runs later, on several threads at once, so it must own copies of its
    // values and change no shared state.
    layers.push_back({std::move(shape), r, g, b, a});
  }
  // The shape with a dark outline of `w` around it.
  void Outlined(const std::function<float(P)>& shape, float r, float g, float b, float w = 0.06f) {
    // Subtracting `w` from the distance grows the shape by `w` on every side. This dark copy goes
    // in first, so the coloured shape hides all but its rim. Holes shrink by `w` too and get a rim
    // inside.
    Fill([shape, w](P p) { return shape(p) - w; }, 0.08f, 0.06f, 0.1f, 0.9f);
    Fill(shape, r, g, b);
  }
  // Rows [first, first + count) of `out` (size x size RGBA8); each row needs no other.
  void Paint(std::vector<uint8_t>& out, int first, int count) const {
    // One pixel's width in shape units, as the canvas is 2 across: 0.03125 at size 64.
    const float px = 2.0f / static_cast<float>(size);
    pf::ParallelFor(static_cast<size_t>(count), [&](size_t band) {
      const size_t row = static_cast<size_t>(first) + band;
      const int y = static_cast<int>(row);
      for (int x = 0; x < size; ++x) {
        // Samples the pixel's centre. The y axis is flipped so that row 0 is the top of the icon.
        P p{(static_cast<float>(x) + 0.5f) * px - 1, 1 - (static_cast<float>(y) + 0.5f) * px};
        float d[4] = {0, 0, 0, 0};  // straight alpha
        for (const Layer& l : layers) {
          // Coverage falls from 1 to 0 over one pixel centred on the edge: half a pixel inside
          // gives 1, on the edge 0.5, half a pixel outside 0. The layer's own alpha then scales
          // it.
          float cover = std::clamp(0.5f - l.shape(p) / px, 0.0f, 1.0f) * l.a;
          if (cover <= 0) continue;
          float outA = cover + d[3] * (1 - cover);
          if (outA <= 0) continue;
          // The new layer goes over what is there. Colours are kept unmultiplied, so each is
          // weighted by its alpha and divided by the joint alpha; `cover` above zero keeps that
          // divisor above zero.
          d[0] = (l.r * cover + d[0] * d[3] * (1 - cover)) / outA;
          d[1] = (l.g * cover + d[1] * d[3] * (1 - cover)) / outA;
          d[2] = (l.b * cover + d[2] * d[3] * (1 - cover)) / outA;
          d[3] = outA;
        }
        uint8_t* o = &out[(row * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
        for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>(std::clamp(d[c], 0.0f, 1.0f) * 255 + 0.5f);
      }
    });
  }
};

void Speaker(Canvas& c) {
  c.Outlined([](P p) { return Union(Box(p, -0.55f, 0, 0.16f, 0.2f, 0.04f), Polygon(p, {{-0.45f, 0.2f}, {-0.1f, 0.5f}, {-0.1f, -0.5f}, {-0.45f, -0.2f}})); },
             1, 1, 1);
}

// The upgrade panel's items wear tiles like the fighters' portraits: a rounded
// square in the item's colour, lit from above, with the item's emblem over a soft glow.
void Tile(Canvas& c, float r, float g, float b) {
  c.Fill([](P p) { return Box(p, 0, 0, 0.96f, 0.96f, 0.24f); }, 0.08f, 0.06f, 0.1f, 0.9f);
  c.Fill([](P p) { return Box(p, 0, 0, 0.9f, 0.9f, 0.2f); }, r * 0.55f, g * 0.55f, b * 0.55f);
  // The cut-away box reaches from y -1.22 to 0.02, so only the upper half gets the lighter colour.
  c.Fill([](P p) { return Sub(Box(p, 0, 0, 0.9f, 0.9f, 0.2f), Box(p, 0, -0.6f, 1, 0.62f)); }, r * 0.8f, g * 0.8f, b * 0.8f);
  c.Fill([](P p) { return Circle(p, 0, 0.05f, 0.62f); }, std::min(1.0f, r + 0.3f), std::min(1.0f, g + 0.3f), std::min(1.0f, b + 0.3f), 0.35f);
}

// The icon's shapes onto `c`; false when `name` is no icon.
bool Describe(Canvas& c, std::string_view name) {
  std::string n(name);
  // A leading "Ui_" is optional: "Ui_Fist" and "Fist" give the same icon.
  if (n.rfind("Ui_", 0) == 0) n = n.substr(3);
  if (n == "Fist") {
    c.Fill([](P p) { return Circle(p, 0, 0, 0.95f); }, 0.6f, 0.3f, 1.0f, 0.35f);
    auto fist = [](P p) {
      float d = Box(p, 0, -0.12f, 0.48f, 0.4f, 0.16f);
      // Four knuckles, at x -0.36, -0.12, 0.12 and 0.36, overlapping the top of the palm.
      for (int k = 0; k < 4; ++k) d = Union(d, Circle(p, -0.36f + 0.24f * static_cast<float>(k), 0.26f, 0.14f));
      d = Union(d, Segment(p, -0.5f, -0.05f, -0.1f, -0.22f, 0.13f));
      return d;
    };
    c.Outlined(fist, 1.0f, 0.78f, 0.6f);
    for (int k = 0; k < 3; ++k) {
      // Creases at -0.24, 0 and 0.24, midway between the knuckles. `x` is captured by value
      // because the lambda runs after the loop has ended.
      float x = -0.24f + 0.24f * static_cast<float>(k);
      c.Fill([x](P p) { return Segment(p, x, 0.3f, x, 0.05f, 0.018f); }, 0.45f, 0.25f, 0.2f);
    }
    c.Fill([](P p) { return Segment(p, -0.45f, -0.06f, -0.12f, -0.2f, 0.02f); }, 0.45f, 0.25f, 0.2f);
  } else if (n == "Shield") {
    // Taking 0.04 off the distance grows the polygon and rounds its corners.
    auto shape = [](P p) { return Polygon(p, {{-0.7f, 0.75f}, {0.7f, 0.75f}, {0.66f, 0.0f}, {0.0f, -0.85f}, {-0.66f, 0.0f}}) - 0.04f; };
    c.Outlined(shape, 0.25f, 0.55f, 1.0f);
    // Covers the right half only, so the shield looks lit from one side.
    c.Fill([](P p) { return Polygon(p, {{0.0f, 0.62f}, {0.56f, 0.62f}, {0.52f, 0.02f}, {0.0f, -0.68f}}); }, 0.55f, 0.78f, 1.0f);
    c.Fill([](P p) { return Union(Box(p, 0, 0.05f, 0.07f, 0.45f), Box(p, 0, 0.22f, 0.36f, 0.07f)); }, 1, 1, 1);
  } else if (n == "Coin") {
    c.Outlined([](P p) { return Circle(p, 0, 0, 0.82f); }, 0.95f, 0.7f, 0.1f);
    c.Fill([](P p) { return Ring(p, 0, 0, 0.62f, 0.05f); }, 1.0f, 0.88f, 0.35f);
    c.Fill([](P p) { return Box(p, 0, 0, 0.16f, 0.38f, 0.1f); }, 1.0f, 0.92f, 0.5f);
  } else if (n == "Video") {
    c.Outlined([](P p) { return Box(p, 0, 0, 0.85f, 0.6f, 0.18f); }, 0.95f, 0.2f, 0.25f);
    c.Fill([](P p) { return Polygon(p, {{-0.25f, 0.35f}, {0.42f, 0.0f}, {-0.25f, -0.35f}}); }, 1, 1, 1);
  } else if (n == "Lock") {
    // The box removes the ring below y 0.15, which is also the top of the body added next, so the
    // body's outline hides the cut ends.
    c.Fill([](P p) { return Sub(Ring(p, 0, 0.15f, 0.38f, 0.09f), Box(p, 0, -0.2f, 1, 0.35f)); }, 0.75f, 0.78f, 0.85f);
    c.Outlined([](P p) { return Box(p, 0, -0.3f, 0.58f, 0.45f, 0.1f); }, 0.95f, 0.72f, 0.15f);
    c.Fill([](P p) { return Union(Circle(p, 0, -0.22f, 0.11f), Box(p, 0, -0.4f, 0.05f, 0.16f)); }, 0.3f, 0.2f, 0.05f);
  } else if (n == "SoundOn") {
    Speaker(c);
    // The box removes all left of x -0.1, the rings' centre, leaving arcs that open away from the
    // speaker.
    c.Fill([](P p) { return Sub(Ring(p, -0.1f, 0, 0.4f, 0.06f), Box(p, -0.6f, 0, 0.5f, 1)); }, 1, 1, 1);
    c.Fill([](P p) { return Sub(Ring(p, -0.1f, 0, 0.7f, 0.06f), Box(p, -0.6f, 0, 0.5f, 1)); }, 1, 1, 1);
  } else if (n == "SoundOff") {
    Speaker(c);
    c.Fill([](P p) { return Union(Segment(p, 0.15f, 0.3f, 0.75f, -0.3f, 0.08f), Segment(p, 0.15f, -0.3f, 0.75f, 0.3f, 0.08f)); },
           1.0f, 0.3f, 0.3f);
  } else if (n == "Gear") {
    c.Outlined(
        [](P p) {
          float a = std::atan2(p.y, p.x);
          float r = Len(p.x, p.y);
          // Eight teeth, as the cosine runs eight times round the circle. Tripling and clamping it
          // flattens tips and gaps: the radius stays at 0.78 or 0.46 except on the short flanks
          // between.
          float teeth = 0.62f + 0.16f * std::clamp(std::cos(a * 8) * 3, -1.0f, 1.0f);
          return Sub(r - teeth, Circle(p, 0, 0, 0.26f));
        },
        1, 1, 1);
  } else if (n == "Heart") {
    c.Outlined([](P p) { return Union(Union(Circle(p, -0.32f, 0.25f, 0.36f), Circle(p, 0.32f, 0.25f, 0.36f)),
                                      Polygon(p, {{-0.66f, 0.12f}, {0.66f, 0.12f}, {0, -0.72f}})); },
               0.95f, 0.2f, 0.3f);
  } else if (n == "Bolt") {
    c.Outlined([](P p) { return Polygon(p, {{0.15f, 0.9f}, {-0.5f, -0.05f}, {-0.02f, -0.05f}, {-0.2f, -0.9f}, {0.5f, 0.12f}, {0.04f, 0.12f}}); },
               1.0f, 0.85f, 0.2f);
  } else if (n == "Star") {
    c.Outlined(
        [](P p) {
          // The arguments are swapped so that the angle starts from straight up, which puts one of
          // the points at the top.
          float a = std::atan2(p.x, p.y), r = Len(p.x, p.y);
          // Folds the circle into five equal sectors, with k from -pi/5 to pi/5 and 0 on a point's
          // axis. Adding a full turn keeps fmod's argument positive. Straight up, a is 0, the
          // remainder is pi/5 and k is 0.
          float k = std::fmod(a + 2 * 3.14159265f + 3.14159265f / 5, 2 * 3.14159265f / 5) - 3.14159265f / 5;
          // The radius is 0.8 on a point's axis and 0.38 midway between two points, where the
          // cosine reaches 0. The sixth power makes the points slender.
          float edge = 0.38f + 0.42f * std::pow(std::fabs(std::cos(k * 2.5f)), 6.0f);
          return r - edge;
        },
        1.0f, 0.82f, 0.2f);
  } else if (n == "UpgradeHealth") {
    Tile(c, 0.3f, 0.85f, 0.4f);
    c.Outlined([](P p) { return Union(Union(Circle(p, -0.26f, 0.18f, 0.3f), Circle(p, 0.26f, 0.18f, 0.3f)),
                                      Polygon(p, {{-0.55f, 0.08f}, {0.55f, 0.08f}, {0, -0.62f}})); },
               0.95f, 0.2f, 0.3f);
    c.Fill([](P p) { return Union(Box(p, 0, 0.02f, 0.06f, 0.22f, 0.02f), Box(p, 0, 0.02f, 0.22f, 0.06f, 0.02f)); }, 1, 1, 1);
  } else if (n == "UpgradePower") {
    Tile(c, 0.95f, 0.45f, 0.2f);
    c.Outlined([](P p) { return Polygon(p, {{0.12f, 0.72f}, {-0.4f, -0.04f}, {-0.02f, -0.04f}, {-0.16f, -0.72f}, {0.4f, 0.1f}, {0.03f, 0.1f}}); },
               1.0f, 0.88f, 0.25f);
  } else if (n == "UpgradeMagicPunch") {
    Tile(c, 0.6f, 0.3f, 0.9f);
    auto fist = [](P p) {
      // Smaller than the Fist icon's and set a little to the right, which leaves room for the
      // trail on the left.
      float d = Box(p, 0.05f, -0.12f, 0.38f, 0.32f, 0.13f);
      for (int k = 0; k < 4; ++k) d = Union(d, Circle(p, -0.24f + 0.19f * static_cast<float>(k), 0.17f, 0.11f));
      return Union(d, Segment(p, -0.35f, -0.05f, -0.02f, -0.18f, 0.1f));
    };
    // The trail the projectile leaves, then the fist.
    for (int k = 0; k < 3; ++k) {
      float y = -0.3f + 0.25f * static_cast<float>(k);
      c.Fill([y](P p) { return Segment(p, -0.82f, y, -0.42f, y, 0.04f); }, 0.85f, 0.7f, 1.0f, 0.9f);
    }
    c.Outlined(fist, 1.0f, 0.78f, 0.6f);
    c.Fill([](P p) { return Union(Circle(p, 0.62f, 0.55f, 0.08f), Circle(p, 0.45f, 0.7f, 0.05f)); }, 1, 1, 0.8f);
  } else if (n == "UpgradeShield") {
    Tile(c, 0.25f, 0.55f, 0.95f);
    auto shape = [](P p) { return Polygon(p, {{-0.52f, 0.58f}, {0.52f, 0.58f}, {0.49f, 0.0f}, {0.0f, -0.66f}, {-0.49f, 0.0f}}) - 0.03f; };
    c.Outlined(shape, 0.55f, 0.8f, 1.0f);
    c.Fill([](P p) { return Polygon(p, {{0.0f, 0.47f}, {0.42f, 0.47f}, {0.39f, 0.02f}, {0.0f, -0.52f}}); }, 0.8f, 0.92f, 1.0f);
    c.Fill([](P p) { return Union(Box(p, 0, 0.02f, 0.05f, 0.34f), Box(p, 0, 0.16f, 0.27f, 0.05f)); }, 0.2f, 0.4f, 0.8f);
  } else if (n == "Play") {
    c.Outlined([](P p) { return Polygon(p, {{-0.45f, 0.6f}, {0.65f, 0.0f}, {-0.45f, -0.6f}}) - 0.06f; }, 1, 1, 1);
  } else if (n == "Dial") {
    // The half dial: closeness to the middle picks the colour; ticks mark every 15 degrees.
    const float cy = -0.1f;
    // Half a ring, from radius 0.52 to 0.98: the box removes everything below the centre.
    auto arc = [cy](P p) { return Sub(Sub(Circle(p, 0, cy, 0.98f), Circle(p, 0, cy, 0.52f)), Box(p, 0, cy - 1.0f, 2, 1.0f)); };
    // Shapes are painted after this block: they keep copies of what they read.
    c.Fill([arc](P p) { return arc(p) - 0.03f; }, 0.08f, 0.06f, 0.12f, 0.95f);
    struct Band {
      float from, to, r, g, b;
    };
    // The zones step up in lightness towards the middle as well as in colour, and
    // their ticks grow longer, so a player who cannot tell red from green still
    // reads where the good blows are: dark red, amber, light green, near white.
    const Band bands[] = {{0, 30, 0.55f, 0.1f, 0.12f}, {30, 60, 0.85f, 0.45f, 0.05f}, {60, 84, 0.45f, 0.88f, 0.4f}, {84, 90, 0.92f, 1.0f, 0.9f}};
    for (const Band& b : bands) {
      c.Fill(
          [arc, b, cy](P p) {
            float needle = std::atan2(p.x, p.y - cy) * 57.2958f;  // 0 straight up
            // A needle 50 degrees to either side gives 40, which falls in the 30 to 60 band.
            float close = 90 - std::fabs(needle);
            float inBand = std::max(b.from - close, close - b.to);
            // Adding 0.04 draws the band in from the backing's edge. `inBand` is in degrees, and
            // 0.01 brings it to canvas units, as a degree is about 0.01 long at radius 0.57.
            return std::max(arc(p) + 0.04f, inBand * 0.01f);
          },
          b.r, b.g, b.b);
    }
    // The weak zone is also hatched with dark notches across the band.
    c.Fill(
        [arc, cy](P p) {
          float needle = std::atan2(p.x, p.y - cy) * 57.2958f;
          float close = 90 - std::fabs(needle);
          // A notch 2.2 degrees wide every 7.5 degrees. Adding 100 keeps fmod's argument positive,
          // as closeness drops to -90 straight down. At 16.25 the remainder is 3.75, the middle of
          // a notch; at 20 it is 0, which is clear.
          float notch = std::fabs(std::fmod(close + 100, 7.5f) - 3.75f) - 1.1f;
          return std::max(std::max(arc(p) + 0.1f, (close - 28) * 0.01f), notch * 0.01f);
        },
        0.25f, 0.04f, 0.06f);
    // Ticks every 15 degrees, longer the closer to the middle: the edges short, the good zone long.
    for (int k = -6; k <= 6; ++k) {
      float a = static_cast<float>(k) * 15 * 3.14159265f / 180;
      float sx = std::sin(a), sy = std::cos(a);
      float close = 90 - std::fabs(static_cast<float>(k) * 15);
      // The comparisons are strict: 75 and 90 get the long tick, 45 and 60 the middle one, 30 and
      // below the short one.
      float inner = close > 60 ? 0.62f : close > 30 ? 0.76f : 0.86f;
      c.Fill([=](P p) { return Segment(p, sx * inner, cy + sy * inner, sx * 0.97f, cy + sy * 0.97f, 0.014f); }, 1, 1, 1, 0.85f);
    }
  } else if (n == "Needle") {
    const float cy = -0.1f;
    c.Fill([cy](P p) { return Polygon(p, {{-0.055f, cy}, {0, cy + 0.95f}, {0.055f, cy}}) - 0.03f; }, 0.08f, 0.06f, 0.1f, 0.9f);
    c.Fill([cy](P p) { return Polygon(p, {{-0.04f, cy}, {0, cy + 0.92f}, {0.04f, cy}}); }, 1, 1, 1);
    c.Outlined([cy](P p) { return Circle(p, 0, cy, 0.1f); }, 0.9f, 0.2f, 0.25f, 0.03f);
  } else if (n == "Trophy") {
    c.Outlined([](P p) { return Union(Union(Sub(Circle(p, 0, 0.35f, 0.5f), Box(p, 0, 0.95f, 1, 0.6f)), Box(p, 0, -0.35f, 0.08f, 0.25f)),
                                      Box(p, 0, -0.66f, 0.36f, 0.1f, 0.04f)); },
               1.0f, 0.78f, 0.2f);
    c.Fill([](P p) { return Union(Ring(p, -0.52f, 0.3f, 0.18f, 0.05f), Ring(p, 0.52f, 0.3f, 0.18f, 0.05f)); }, 1.0f, 0.78f, 0.2f);
  } else if (n == "Close") {
    c.Outlined([](P p) { return Circle(p, 0, 0, 0.8f); }, 0.9f, 0.25f, 0.3f);
    c.Fill([](P p) { return Union(Segment(p, -0.32f, -0.32f, 0.32f, 0.32f, 0.09f), Segment(p, -0.32f, 0.32f, 0.32f, -0.32f, 0.09f)); }, 1, 1, 1);
  } else if (n == "People") {
    // The rear figure goes first, so the front one and its outline overlap it.
    c.Outlined([](P p) { return Union(Circle(p, 0.3f, 0.35f, 0.2f), Sub(Circle(p, 0.3f, -0.35f, 0.42f), Box(p, 0, -0.95f, 1, 0.55f))); }, 0.75f, 0.8f, 0.95f);
    c.Outlined([](P p) { return Union(Circle(p, -0.22f, 0.28f, 0.24f), Sub(Circle(p, -0.22f, -0.45f, 0.5f), Box(p, 0, -1.05f, 1, 0.55f))); }, 1, 1, 1);
  } else if (n == "Home") {
    c.Outlined([](P p) { return Union(Polygon(p, {{-0.75f, 0.05f}, {0, 0.72f}, {0.75f, 0.05f}}), Box(p, 0, -0.32f, 0.5f, 0.4f)); }, 1, 1, 1);
    c.Fill([](P p) { return Box(p, 0, -0.45f, 0.14f, 0.27f, 0.03f); }, 0.3f, 0.45f, 0.8f);
  } else if (n == "Restart") {
    // The triangle cuts a gap in the ring at the upper right, where the arrowhead is then joined
    // on.
    c.Outlined([](P p) { return Union(Sub(Ring(p, 0, 0, 0.55f, 0.1f), Polygon(p, {{0, 0}, {0.9f, 0.9f}, {0.9f, 0.2f}})),
                                      Polygon(p, {{0.3f, 0.75f}, {0.78f, 0.5f}, {0.32f, 0.2f}})); },
               1, 1, 1);
  } else if (n == "Back") {
    c.Outlined([](P p) { return Union(Polygon(p, {{-0.75f, 0}, {-0.15f, 0.55f}, {-0.15f, -0.55f}}), Box(p, 0.25f, 0, 0.45f, 0.17f)); }, 1, 1, 1);
  } else if (n == "Versus") {
    c.Outlined([](P p) { return Polygon(p, {{0.15f, 0.9f}, {-0.5f, -0.05f}, {-0.02f, -0.05f}, {-0.2f, -0.9f}, {0.5f, 0.12f}, {0.04f, 0.12f}}); },
               1.0f, 0.4f, 0.2f);
    c.Fill([](P p) { return Ring(p, 0, 0, 0.85f, 0.05f); }, 1, 1, 1, 0.8f);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Gives Canvas a name nested in IconPainting, so the class can own one through a pointer while
// Canvas stays private to this source.
struct IconPainting::Shapes : Canvas {
  using Canvas::Canvas;
};

IconPainting::IconPainting(std::string_view name, int size) : shapes_(std::make_unique<Shapes>(size)), size_(size) {
  // An unknown name counts as already finished: no pixels are allocated, and the first Paint
  // returns true without touching any.
  if (!Describe(*shapes_, name)) next_ = size;
  else pixels_.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
}

// Defined here, where Shapes is complete, because destroying the pointer's target needs the full
// type.
IconPainting::~IconPainting() = default;

// Paints the next `rows` rows, or what is left, and returns true once the icon is done. At size 64
// with 48 rows done, asking for 32 paints 16. Zero or a negative count paints nothing and leaves
// the position alone.
bool IconPainting::Paint(int rows) {
  const int count = std::min(rows, size_ - next_);
  if (count > 0) shapes_->Paint(pixels_, next_, count);
  next_ += std::max(count, 0);
  return next_ >= size_;
}

std::vector<uint8_t> IconPixels(std::string_view name, int size) {
  IconPainting icon(name, size);
  // Asking for all rows at once finishes the icon, so the result need not be looked at.
  icon.Paint(size);
  return icon.Take();
}

}  // namespace render
