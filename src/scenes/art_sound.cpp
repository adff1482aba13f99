// The game's sounds, synthesized once per process and shared: the ring bell,
// punches (a whoosh and a thump), hits (a smack with some crunch), the crowd
// cheering a win or groaning at a loss, the thud of a fall and the hall's
// murmuring ambience, which loops without a seam; and around the fight the
// presses, coins, rewards, level-ups, countdown ticks, the Magic Punch launch,
// the roster's buy and pick, and a music loop each for the menus and the match.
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


// --- the menus' and the match's own sounds: short, bright and quiet beside the fight ---

// A struck tone: a few harmonic partials that ring down; `bright` lifts the upper ones.
void Strike(pf::AudioClip& c, float at, float hz, float amp, float decay, float bright) {
  const auto first = static_cast<size_t>(std::ceil(at * kRate));
  if (first >= c.samples.size()) return;
  const float partials[3][2] = {{1, 1}, {2, 0.35f}, {3.01f, 0.15f}};
  for (const auto& p : partials) {
    DecayingSine tone(hz * p[0], amp * (p[0] == 1 ? 1 : p[1] * bright), decay * (0.8f + 0.4f * p[0]), T(first) - at);
    for (size_t i = first; i < c.samples.size(); ++i) c.samples[i] += tone.Next() * std::min(1.0f, (T(i) - at) * 1500);
  }
}

// Note number to pitch, A4 = 69.
float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

std::shared_ptr<pf::AudioClip> Click() {
  auto c = Make("Click", 0.07f);
  Noise n{909};
  LowPass lp{0.5f};
  for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = lp(n.Next()) * std::exp(-T(i) * 300) * 0.6f;
  Strike(*c, 0, 1480, 0.5f, 70, 0.3f);
  Normalize(*c, 0.45f);
  return c;
}

// Coins dropped on a counter: bright metallic pings, a little apart.
std::shared_ptr<pf::AudioClip> Coins() {
  auto c = Make("Coins", 0.55f);
  const float pings[4][2] = {{0.0f, 2637}, {0.06f, 3520}, {0.13f, 2960}, {0.19f, 3951}};
  for (const auto& p : pings) {
    Strike(*c, p[0], p[1], 0.6f, 14, 0.8f);
    Strike(*c, p[0], p[1] * 1.51f, 0.25f, 20, 0.4f);  // the inharmonic shimmer of metal
  }
  Normalize(*c, 0.55f);
  return c;
}

// A gift: a soft rising arpeggio that ends on the octave.
std::shared_ptr<pf::AudioClip> Reward() {
  auto c = Make("Reward", 0.9f);
  const int notes[] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k) Strike(*c, 0.08f * static_cast<float>(k), Midi(notes[k]), 0.6f, 6, 0.5f);
  Normalize(*c, 0.55f);
  return c;
}

// A small fanfare: a quick run up, then the chord held and fading.
std::shared_ptr<pf::AudioClip> LevelUp() {
  auto c = Make("LevelUp", 1.4f);
  const int run[] = {67, 72, 76};
  for (int k = 0; k < 3; ++k) Strike(*c, 0.09f * static_cast<float>(k), Midi(run[k]), 0.5f, 9, 0.7f);
  for (int note : {72, 76, 79, 84}) Strike(*c, 0.3f, Midi(note), 0.45f, 2.6f, 0.6f);
  Normalize(*c, 0.6f);
  return c;
}

// The countdown's woodblock; the last second a higher, doubled knock that rings longer.
std::shared_ptr<pf::AudioClip> Tick(bool last) {
  auto c = Make(last ? "TickLast" : "Tick", last ? 0.35f : 0.12f);
  if (last) {
    Strike(*c, 0, 1568, 0.8f, 12, 0.5f);
    Strike(*c, 0.09f, 2093, 0.8f, 9, 0.5f);
  } else {
    Strike(*c, 0, 1046, 0.8f, 45, 0.2f);
  }
  Normalize(*c, last ? 0.7f : 0.55f);
  return c;
}

// The Magic Punch leaving the fist: a whoosh that rises, with a shimmer riding it.
std::shared_ptr<pf::AudioClip> MagicLaunch() {
  auto c = Make("MagicLaunch", 0.7f);
  Noise n{4242};
  LowPass air{0.1f};
  float phase = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    float t = T(i);
    float env = std::min(1.0f, t * 12) * std::exp(-std::max(0.0f, t - 0.2f) * 6);
    air.a = 0.05f + 0.4f * std::min(1.0f, t / 0.4f);
    float f = 300 + 1500 * std::min(1.0f, t / 0.45f);
    phase += f / kRate;
    phase -= std::floor(phase);
    c->samples[i] = (air(n.Next()) * 1.4f + 0.35f * std::sin(2 * pf::kPi * phase)) * env;
  }
  Normalize(*c, 0.7f);
  return c;
}

// A new fighter: the coins, then a bright chord to welcome them.
std::shared_ptr<pf::AudioClip> RosterBuy() {
  auto c = Make("RosterBuy", 1.0f);
  const float pings[3][2] = {{0.0f, 2637}, {0.06f, 3520}, {0.12f, 2960}};
  for (const auto& p : pings) Strike(*c, p[0], p[1], 0.4f, 16, 0.8f);
  for (int note : {67, 71, 74, 79}) Strike(*c, 0.22f, Midi(note), 0.4f, 3.5f, 0.6f);
  Normalize(*c, 0.6f);
  return c;
}

// Picking a fighter: a two-note hop up.
std::shared_ptr<pf::AudioClip> RosterSelect() {
  auto c = Make("RosterSelect", 0.3f);
  Strike(*c, 0, Midi(76), 0.6f, 16, 0.4f);
  Strike(*c, 0.07f, Midi(83), 0.6f, 14, 0.4f);
  Normalize(*c, 0.5f);
  return c;
}

// A loop of whole bars: a note that rings past the end carries on at the start, so the
// loop has no seam. Each step is {beat, note, beats it rings, loudness}.
struct Step {
  float beat;
  int note;
  float decay;  // per second
  float amp;
};
void Loop(pf::AudioClip& c, float bpm, const std::vector<Step>& steps, float bright) {
  const size_t n = c.samples.size();
  std::vector<float> tail(n, 0.0f);
  for (const Step& s : steps) {
    const float at = s.beat * 60 / bpm;
    // Rendered only while it is still audible.
    pf::AudioClip note;
    note.samples.assign(std::min(n, static_cast<size_t>(7 / s.decay * kRate)), 0.0f);
    Strike(note, 0, Midi(s.note), s.amp, s.decay, bright);
    const auto first = static_cast<size_t>(at * kRate);
    for (size_t i = 0; i < note.samples.size(); ++i) tail[(first + i) % n] += note.samples[i];
  }
  for (size_t i = 0; i < n; ++i) c.samples[i] += tail[i];
}

// The menus: a slow, soft progression of plucked chords (C, A minor, F, G), eight seconds.
std::shared_ptr<pf::AudioClip> MenuMusic() {
  const float bpm = 90, beats = 16;
  auto c = Make("MenuMusic", beats * 60 / bpm);
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  std::vector<Step> steps;
  for (int bar = 0; bar < 4; ++bar) {
    const float b = static_cast<float>(bar) * 4;
    steps.push_back({b, chords[bar][0] - 12, 1.2f, 0.5f});
    for (int k = 0; k < 4; ++k) steps.push_back({b + static_cast<float>(k), chords[bar][k % 3] + 12, 3.0f, 0.22f});
    steps.push_back({b + 2.5f, chords[bar][(bar + 1) % 3] + 12, 3.0f, 0.15f});
  }
  Loop(*c, bpm, steps, 0.3f);
  Normalize(*c, 0.3f);
  return c;
}

// The match: a quicker, darker pulse: a low bass on the beat, a muted knock off it,
// over A minor and E, four seconds at 120 beats a minute.
std::shared_ptr<pf::AudioClip> MatchMusic() {
  const float bpm = 120, beats = 8;
  auto c = Make("MatchMusic", beats * 60 / bpm);
  const int bass[8] = {45, 45, 48, 45, 40, 40, 43, 44};
  std::vector<Step> steps;
  for (int k = 0; k < 8; ++k) {
    const float b = static_cast<float>(k);
    steps.push_back({b, bass[k], 5.0f, 0.6f});
    steps.push_back({b + 0.5f, bass[k] + 24, 18.0f, 0.18f});
  }
  Loop(*c, bpm, steps, 0.5f);
  // A soft drum on every beat: a falling thump, wrapped like the notes.
  const size_t n = c->samples.size(), beat = n / 8;
  for (size_t k = 0; k < 8; ++k)
    for (size_t i = 0; i < beat; ++i) {
      float t = T(i);
      c->samples[(k * beat + i) % n] += 0.5f * std::sin(2 * pf::kPi * 55 * (1 + 1.2f * std::exp(-t * 30)) * t) * std::exp(-t * 14);
    }
  Normalize(*c, 0.3f);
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
  if (n == "Click") return Click();
  if (n == "Coins") return Coins();
  if (n == "Reward") return Reward();
  if (n == "LevelUp") return LevelUp();
  if (n == "Tick" || n == "TickLast") return Tick(n == "TickLast");
  if (n == "MagicLaunch") return MagicLaunch();
  if (n == "RosterBuy") return RosterBuy();
  if (n == "RosterSelect") return RosterSelect();
  if (n == "MenuMusic") return MenuMusic();
  if (n == "MatchMusic") return MatchMusic();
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

const std::vector<std::string_view>& SoundNames() {
  static const std::vector<std::string_view> names = {
      "Bell",     "Punch1",  "Punch2", "Punch3",  "Punch4",     "Hit1",      "Hit2",      "Hit3",         "Hit4",
      "CrowdWin", "CrowdLose", "Fall", "Ambience", "Click",     "Coins",     "Reward",    "LevelUp",      "Tick",
      "TickLast", "MagicLaunch", "RosterBuy", "RosterSelect", "MenuMusic", "MatchMusic"};
  return names;
}

}  // namespace art
