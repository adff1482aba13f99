// The fight's sounds, synthesized once per process and shared: the ring bell,
// punches (a whoosh and a thump), hits (a smack with some crunch), the crowd
// cheering a win or groaning at a loss, the thud of a fall and the hall's
// murmuring ambience, which loops without a seam.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/jobs.h"
#include "scenes/art.h"

namespace art {

namespace {

constexpr int kRate = 22050;

struct Noise {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
  }
};

// One-pole filters, enough to colour noise.
struct LowPass {
  float a, y = 0;
  float operator()(float x) { return y += a * (x - y); }
};

std::shared_ptr<pf::AudioClip> Make(std::string name, float seconds) {
  auto c = std::make_shared<pf::AudioClip>();
  c->name = std::move(name);
  c->sampleRate = kRate;
  c->samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
  return c;
}

float T(size_t i) { return static_cast<float>(i) / kRate; }

void Normalize(pf::AudioClip& c, float peak) {
  float m = 1e-6f;
  for (float s : c.samples) m = std::max(m, std::fabs(s));
  for (float& s : c.samples) s *= peak / m;
}

// A decaying sine, stepped sample by sample: a rotation for the phase and one factor for the
// decay, instead of a sine and an exponential for every sample.
struct DecayingSine {
  double s, c, ds, dc, amp, decay;
  DecayingSine(double hz, double amplitude, double perSecond, double t0) {
    const double w = 2 * pf::kPi * hz;
    s = std::sin(w * t0), c = std::cos(w * t0);
    ds = std::sin(w / kRate), dc = std::cos(w / kRate);
    amp = amplitude * std::exp(-perSecond * t0);
    decay = std::exp(-perSecond / kRate);
  }
  float Next() {
    const float v = static_cast<float>(amp * s);
    const double s1 = s * dc + c * ds;
    c = c * dc - s * ds;
    s = s1;
    amp *= decay;
    return v;
  }
};

std::shared_ptr<pf::AudioClip> Bell() {
  auto c = Make("Bell", 2.2f);
  // Three strikes of a brass bell: inharmonic partials, each with its own decay.
  const float partials[5][3] = {{1.0f, 1.0f, 2.2f}, {2.76f, 0.55f, 3.5f}, {5.4f, 0.3f, 5.0f}, {8.93f, 0.18f, 7.0f}, {0.5f, 0.25f, 1.8f}};
  for (float strike : {0.0f, 0.32f, 0.64f}) {
    const auto first = static_cast<size_t>(std::ceil(strike * kRate));
    for (const auto& p : partials) {
      DecayingSine partial(830.0 * p[0], p[1], p[2], T(first) - strike);
      for (size_t i = first; i < c->samples.size(); ++i) c->samples[i] += partial.Next() * std::min(1.0f, (T(i) - strike) * 800);
    }
  }
  Normalize(*c, 0.7f);
  return c;
}

std::shared_ptr<pf::AudioClip> Punch(std::string name, int variant) {
  auto c = Make(std::move(name), 0.32f);
  Noise n{static_cast<uint32_t>(101 + variant * 7919)};
  LowPass air{0.18f + 0.05f * static_cast<float>(variant)}, body{0.05f};
  float pitch = 95 + 18 * static_cast<float>(variant);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    float t = T(i);
    // The whoosh swells, then the glove lands at 0.09 s.
    float swish = air(n.Next()) * std::exp(-std::pow((t - 0.06f) / 0.035f, 2.0f)) * 0.8f;
    float tl = t - 0.09f;
    float thump = 0;
    if (tl >= 0) {
      float f = pitch * (1 + 1.5f * std::exp(-tl * 40));
      thump = std::sin(2 * pf::kPi * f * tl) * std::exp(-tl * 22) + body(n.Next()) * 3.0f * std::exp(-tl * 35);
    }
    c->samples[i] = swish + thump;
  }
  Normalize(*c, 0.75f);
  return c;
}

std::shared_ptr<pf::AudioClip> HitSound(std::string name, int variant) {
  auto c = Make(std::move(name), 0.45f);
  Noise n{static_cast<uint32_t>(303 + variant * 104729)};
  LowPass crack{0.6f}, meat{0.08f};
  float pitch = 70 + 12 * static_cast<float>(variant);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    float t = T(i);
    float smack = crack(n.Next()) * std::exp(-t * 60) * 1.2f;
    float thud = std::sin(2 * pf::kPi * pitch * (1 + std::exp(-t * 30)) * t) * std::exp(-t * 12);
    float crunch = meat(n.Next()) * 2.5f * std::exp(-t * 18) * (0.6f + 0.4f * std::sin(t * 420));
    c->samples[i] = smack + thud + crunch;
  }
  Normalize(*c, 0.85f);
  return c;
}

// Many voices of band-limited noise, each swelling on its own: a crowd.
void Crowd(pf::AudioClip& c, uint32_t seed, float brightness, float (*envelope)(float)) {
  Noise n{seed};
  const int voices = 10;
  std::vector<float> shape(c.samples.size());
  for (size_t i = 0; i < shape.size(); ++i) shape[i] = envelope(T(i));
  for (int v = 0; v < voices; ++v) {
    LowPass lp{brightness * (0.6f + 0.08f * static_cast<float>(v))}, hp{0.02f};
    const float rate = 1.5f + 0.7f * static_cast<float>(v % 5), phase = static_cast<float>(v) * 1.7f;
    // The swell, a slow sine, turned a step a sample.
    const double w = rate * 2 * pf::kPi / kRate, ds = std::sin(w), dc = std::cos(w);
    double ws = std::sin(phase), wc = std::cos(phase);
    for (size_t i = 0; i < c.samples.size(); ++i) {
      float x = lp(n.Next());
      x -= hp(x);
      const float wobble = 0.6f + 0.4f * static_cast<float>(ws);
      c.samples[i] += x * wobble * shape[i];
      const double s1 = ws * dc + wc * ds;
      wc = wc * dc - ws * ds;
      ws = s1;
    }
  }
}

std::shared_ptr<pf::AudioClip> CrowdWin() {
  auto c = Make("CrowdWin", 3.2f);
  Crowd(*c, 11, 0.35f, [](float t) { return std::min(1.0f, t * 4) * std::exp(-std::max(0.0f, t - 1.8f) * 1.6f); });
  // Whistles over the cheer.
  for (float at : {0.35f, 1.1f, 1.7f}) {
    for (size_t i = 0; i < c->samples.size(); ++i) {
      float t = T(i) - at;
      if (t < 0 || t > 0.5f) continue;
      float f = 1800 + 900 * std::sin(t * 9);
      c->samples[i] += 0.25f * std::sin(2 * pf::kPi * f * t) * std::sin(pf::kPi * t / 0.5f);
    }
  }
  Normalize(*c, 0.7f);
  return c;
}

std::shared_ptr<pf::AudioClip> CrowdLose() {
  auto c = Make("CrowdLose", 2.6f);
  Crowd(*c, 23, 0.12f, [](float t) { return std::min(1.0f, t * 3) * std::exp(-std::max(0.0f, t - 1.0f) * 1.2f); });
  // The groan: falling voices.
  std::vector<float> swell(c->samples.size());
  for (size_t i = 0; i < swell.size(); ++i) swell[i] = 0.08f * std::min(1.0f, T(i) * 5) * std::exp(-std::max(0.0f, T(i) - 1.2f) * 1.5f);
  for (int v = 0; v < 6; ++v) {
    float base = 240 + 35 * static_cast<float>(v), phase = 0;
    for (size_t i = 0; i < c->samples.size(); ++i) {
      float f = base * (1 - 0.35f * std::min(1.0f, T(i) / 1.8f));
      phase += f / kRate;  // in turns
      phase -= std::floor(phase);
      c->samples[i] += (phase * 2 - 1) * swell[i];
    }
  }
  Normalize(*c, 0.65f);
  return c;
}

std::shared_ptr<pf::AudioClip> Fall() {
  auto c = Make("Fall", 0.8f);
  Noise n{77};
  LowPass lp{0.05f};
  for (size_t i = 0; i < c->samples.size(); ++i) {
    float t = T(i);
    float v = 0;
    for (auto [at, amp] : {std::pair{0.0f, 1.0f}, {0.17f, 0.45f}}) {
      float tl = t - at;
      if (tl < 0) continue;
      v += amp * (std::sin(2 * pf::kPi * 52 * (1 + 0.8f * std::exp(-tl * 25)) * tl) * std::exp(-tl * 9) +
                  lp(n.Next()) * 3 * std::exp(-tl * 20));
    }
    c->samples[i] = v;
  }
  Normalize(*c, 0.9f);
  return c;
}

std::shared_ptr<pf::AudioClip> Ambience() {
  const float seconds = 6;
  auto c = Make("Ambience", seconds);
  Crowd(*c, 5, 0.08f, [](float) { return 1.0f; });
  // Cross-fade the end into the start so the loop has no seam.
  const size_t fade = kRate / 2, n = c->samples.size();
  std::vector<float> head(c->samples.begin(), c->samples.begin() + static_cast<ptrdiff_t>(fade));
  for (size_t i = 0; i < fade; ++i) {
    float k = static_cast<float>(i) / static_cast<float>(fade);
    c->samples[n - fade + i] = c->samples[n - fade + i] * (1 - k) + head[i] * k;
  }
  c->samples.resize(n - fade);
  for (size_t i = 0; i < fade; ++i) c->samples[i] = head[i];
  Normalize(*c, 0.35f);
  return c;
}

std::shared_ptr<pf::AudioClip> Synthesize(const std::string& n) {
  auto variant = [&](size_t prefix) { return n.size() > prefix ? std::max(0, n[prefix] - '1') : 0; };
  if (n == "Bell") return Bell();
  if (n.rfind("Punch", 0) == 0) return Punch(n, variant(5));
  if (n.rfind("Hit", 0) == 0) return HitSound(n, variant(3));
  if (n == "CrowdWin") return CrowdWin();
  if (n == "CrowdLose") return CrowdLose();
  if (n == "Fall") return Fall();
  if (n == "Ambience") return Ambience();
  return Make(n, 0.05f);  // an unknown name is a short silence, not a crash
}

}  // namespace

std::vector<std::shared_ptr<pf::AudioClip>> Sounds(const std::vector<std::string_view>& names) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<pf::AudioClip>, std::less<>> cache;
  std::vector<std::string> missing;
  {
    std::lock_guard<std::mutex> hold(lock);
    for (std::string_view n : names)
      if (!cache.contains(n) && std::find(missing.begin(), missing.end(), n) == missing.end()) missing.emplace_back(n);
  }
  // Made outside the lock, side by side: a second caller asking for the same sound meanwhile
  // makes its own copy, and the first one stored wins.
  std::vector<std::shared_ptr<pf::AudioClip>> made(missing.size());
  pf::ParallelFor(missing.size(), [&](size_t i) { made[i] = Synthesize(missing[i]); });
  std::lock_guard<std::mutex> hold(lock);
  for (size_t i = 0; i < missing.size(); ++i) cache.emplace(missing[i], made[i]);
  std::vector<std::shared_ptr<pf::AudioClip>> out;
  out.reserve(names.size());
  for (std::string_view n : names) out.push_back(cache.find(n)->second);
  return out;
}

std::shared_ptr<pf::AudioClip> Sound(std::string_view name) { return Sounds({name}).front(); }

}  // namespace art
