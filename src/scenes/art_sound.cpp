// The game's sounds, synthesized once per process and shared: the ring bell,
// punches (a whoosh and a thump), hits (a smack with some crunch), the crowd
// cheering a win or groaning at a loss, the thud of a fall and the hall's
// murmuring ambience, which loops without a seam; and around the fight the
// presses, coins, rewards, level-ups, countdown ticks, the Magic Punch launch,
// the roster's buy and pick, and a music loop each for the menus and the match.
//
// Each sound is made by a coroutine that stops after every slice of its work, so a start-up cut
// into short steps can make even the music loops a little at a time (SoundMaking); the one-call
// path runs the same coroutine to its end, so both give the same samples.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/jobs.h"
#include "platform/coroutine.h"
#include "scenes/art.h"

namespace art {

namespace {

constexpr int kRate = 22050;

// A sound's making, as a coroutine that stops at the end of each slice of its work. A sliced
// helper (a struck tone, a crowd, the normalising) is awaited: its slices run first, one a step,
// and the making that awaits it goes on once it is done.
class Slices {
 public:
  struct promise_type;
  using Handle = pf::coro::coroutine_handle<promise_type>;
  struct promise_type {
    Handle awaiting;  // the making this helper returns to
    Handle helper;    // the helper this making waits on, while it runs
    Slices get_return_object() { return Slices(Handle::from_promise(*this)); }
    pf::coro::suspend_always initial_suspend() noexcept { return {}; }
    pf::coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::abort(); }
  };

  bool Done() const { return h_.Get().done(); }
  // Runs the next slice: of the innermost helper under way, else of the making itself.
  void Step() {
    if (h_.Get().done()) return;
    Handle h = h_.Get();
    while (h.promise().helper) h = h.promise().helper;
    h.resume();
    // The helper's frame stays until the awaiting making resumes and drops it.
    if (h.done() && h.promise().awaiting) h.promise().awaiting.promise().helper = {};
  }

  // Awaited by another making.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Handle awaiting) noexcept {
    h_.Get().promise().awaiting = awaiting;
    awaiting.promise().helper = h_.Get();
  }
  void await_resume() const noexcept {}

 private:
  explicit Slices(Handle h) : h_(h) {}
  pf::OwnedCoroutine<promise_type> h_;
};

// Where a loop over samples ends a slice: every few thousand samples of one pass, well under a
// millisecond of work for the costliest pass here.
constexpr size_t kSliceSamples = 4096;
constexpr bool SliceEnds(size_t i) { return i % kSliceSamples == kSliceSamples - 1; }
using SliceEnd = pf::coro::suspend_always;

using Clip = std::shared_ptr<pf::AudioClip>;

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

Clip NewClip(std::string name, float seconds) {
  auto c = std::make_shared<pf::AudioClip>();
  c->name = std::move(name);
  c->sampleRate = kRate;
  c->samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
  return c;
}

float T(size_t i) { return static_cast<float>(i) / kRate; }

Slices Normalize(pf::AudioClip& c, float peak) {
  float m = 1e-6f;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    m = std::max(m, std::fabs(c.samples[i]));
  }
  for (size_t i = 0; i < c.samples.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    c.samples[i] *= peak / m;
  }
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

Slices Bell(Clip& out) {
  out = NewClip("Bell", 2.2f);
  pf::AudioClip& c = *out;
  // Three strikes of a brass bell: inharmonic partials, each with its own decay.
  const float partials[5][3] = {{1.0f, 1.0f, 2.2f}, {2.76f, 0.55f, 3.5f}, {5.4f, 0.3f, 5.0f}, {8.93f, 0.18f, 7.0f}, {0.5f, 0.25f, 1.8f}};
  const float strikes[] = {0.0f, 0.32f, 0.64f};
  for (float strike : strikes) {
    const auto first = static_cast<size_t>(std::ceil(strike * kRate));
    for (const auto& p : partials) {
      DecayingSine partial(830.0 * p[0], p[1], p[2], T(first) - strike);
      for (size_t i = first; i < c.samples.size(); ++i) {
        if (SliceEnds(i)) co_await SliceEnd{};
        c.samples[i] += partial.Next() * std::min(1.0f, (T(i) - strike) * 800);
      }
    }
  }
  co_await Normalize(c, 0.7f);
}

Slices Punch(std::string name, int variant, Clip& out) {
  out = NewClip(std::move(name), 0.32f);
  pf::AudioClip& c = *out;
  Noise n{static_cast<uint32_t>(101 + variant * 7919)};
  LowPass air{0.18f + 0.05f * static_cast<float>(variant)}, body{0.05f};
  float pitch = 95 + 18 * static_cast<float>(variant);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    float t = T(i);
    // The whoosh swells, then the glove lands at 0.09 s.
    float swish = air(n.Next()) * std::exp(-std::pow((t - 0.06f) / 0.035f, 2.0f)) * 0.8f;
    float tl = t - 0.09f;
    float thump = 0;
    if (tl >= 0) {
      float f = pitch * (1 + 1.5f * std::exp(-tl * 40));
      thump = std::sin(2 * pf::kPi * f * tl) * std::exp(-tl * 22) + body(n.Next()) * 3.0f * std::exp(-tl * 35);
    }
    c.samples[i] = swish + thump;
  }
  co_await Normalize(c, 0.75f);
}

Slices HitSound(std::string name, int variant, Clip& out) {
  out = NewClip(std::move(name), 0.45f);
  pf::AudioClip& c = *out;
  Noise n{static_cast<uint32_t>(303 + variant * 104729)};
  LowPass crack{0.6f}, meat{0.08f};
  float pitch = 70 + 12 * static_cast<float>(variant);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    float t = T(i);
    float smack = crack(n.Next()) * std::exp(-t * 60) * 1.2f;
    float thud = std::sin(2 * pf::kPi * pitch * (1 + std::exp(-t * 30)) * t) * std::exp(-t * 12);
    float crunch = meat(n.Next()) * 2.5f * std::exp(-t * 18) * (0.6f + 0.4f * std::sin(t * 420));
    c.samples[i] = smack + thud + crunch;
  }
  co_await Normalize(c, 0.85f);
}

// One voice of a crowd: band-limited noise, swelling on its own.
struct CrowdVoice {
  LowPass lp, hp;
  double ds, dc, ws, wc;  // the swell, a slow sine, turned a step a sample
};

// Adds `voice` to samples [from, to). The loop works on copies: left in the making's coroutine
// frame, the voice would be stored and read back every sample (any sample written might be it,
// for all the compiler knows), and the crowds took half as long again.
void Sing(CrowdVoice& voice, Noise& noise, pf::AudioClip& c, const std::vector<float>& shape, size_t from, size_t to) {
  CrowdVoice v = voice;
  Noise n = noise;
  for (size_t i = from; i < to; ++i) {
    float x = v.lp(n.Next());
    x -= v.hp(x);
    const float wobble = 0.6f + 0.4f * static_cast<float>(v.ws);
    c.samples[i] += x * wobble * shape[i];
    const double s1 = v.ws * v.dc + v.wc * v.ds;
    v.wc = v.wc * v.dc - v.ws * v.ds;
    v.ws = s1;
  }
  voice = v;
  noise = n;
}

// Many voices of band-limited noise, each swelling on its own: a crowd.
Slices Crowd(pf::AudioClip& c, uint32_t seed, float brightness, float (*envelope)(float)) {
  Noise n{seed};
  const int voices = 10;
  std::vector<float> shape(c.samples.size());
  for (size_t i = 0; i < shape.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    shape[i] = envelope(T(i));
  }
  const size_t count = c.samples.size();
  for (int v = 0; v < voices; ++v) {
    const float rate = 1.5f + 0.7f * static_cast<float>(v % 5), phase = static_cast<float>(v) * 1.7f;
    const double w = rate * 2 * pf::kPi / kRate;
    CrowdVoice voice{{brightness * (0.6f + 0.08f * static_cast<float>(v))}, {0.02f}, std::sin(w), std::cos(w), std::sin(phase), std::cos(phase)};
    for (size_t from = 0; from < count; from += kSliceSamples) {
      if (from > 0) co_await SliceEnd{};
      Sing(voice, n, c, shape, from, std::min(count, from + kSliceSamples));
    }
  }
}

Slices CrowdWin(Clip& out) {
  out = NewClip("CrowdWin", 3.2f);
  pf::AudioClip& c = *out;
  co_await Crowd(c, 11, 0.35f, [](float t) { return std::min(1.0f, t * 4) * std::exp(-std::max(0.0f, t - 1.8f) * 1.6f); });
  // Whistles over the cheer.
  const float whistles[] = {0.35f, 1.1f, 1.7f};
  for (float at : whistles) {
    for (size_t i = 0; i < c.samples.size(); ++i) {
      if (SliceEnds(i)) co_await SliceEnd{};
      float t = T(i) - at;
      if (t < 0 || t > 0.5f) continue;
      float f = 1800 + 900 * std::sin(t * 9);
      c.samples[i] += 0.25f * std::sin(2 * pf::kPi * f * t) * std::sin(pf::kPi * t / 0.5f);
    }
  }
  co_await Normalize(c, 0.7f);
}

// Adds a falling voice of the groan to samples [from, to), on copies as Sing does.
void Groan(float base, float& phaseInTurns, pf::AudioClip& c, const std::vector<float>& swell, size_t from, size_t to) {
  float phase = phaseInTurns;
  for (size_t i = from; i < to; ++i) {
    float f = base * (1 - 0.35f * std::min(1.0f, T(i) / 1.8f));
    phase += f / kRate;  // in turns
    phase -= std::floor(phase);
    c.samples[i] += (phase * 2 - 1) * swell[i];
  }
  phaseInTurns = phase;
}

Slices CrowdLose(Clip& out) {
  out = NewClip("CrowdLose", 2.6f);
  pf::AudioClip& c = *out;
  co_await Crowd(c, 23, 0.12f, [](float t) { return std::min(1.0f, t * 3) * std::exp(-std::max(0.0f, t - 1.0f) * 1.2f); });
  // The groan: falling voices.
  std::vector<float> swell(c.samples.size());
  for (size_t i = 0; i < swell.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    swell[i] = 0.08f * std::min(1.0f, T(i) * 5) * std::exp(-std::max(0.0f, T(i) - 1.2f) * 1.5f);
  }
  const size_t count = c.samples.size();
  for (int v = 0; v < 6; ++v) {
    float base = 240 + 35 * static_cast<float>(v), phase = 0;
    for (size_t from = 0; from < count; from += kSliceSamples) {
      if (from > 0) co_await SliceEnd{};
      Groan(base, phase, c, swell, from, std::min(count, from + kSliceSamples));
    }
  }
  co_await Normalize(c, 0.65f);
}

Slices Fall(Clip& out) {
  out = NewClip("Fall", 0.8f);
  pf::AudioClip& c = *out;
  Noise n{77};
  LowPass lp{0.05f};
  for (size_t i = 0; i < c.samples.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    float t = T(i);
    float v = 0;
    for (auto [at, amp] : {std::pair{0.0f, 1.0f}, {0.17f, 0.45f}}) {
      float tl = t - at;
      if (tl < 0) continue;
      v += amp * (std::sin(2 * pf::kPi * 52 * (1 + 0.8f * std::exp(-tl * 25)) * tl) * std::exp(-tl * 9) +
                  lp(n.Next()) * 3 * std::exp(-tl * 20));
    }
    c.samples[i] = v;
  }
  co_await Normalize(c, 0.9f);
}

Slices Ambience(Clip& out) {
  const float seconds = 6;
  out = NewClip("Ambience", seconds);
  pf::AudioClip& c = *out;
  co_await Crowd(c, 5, 0.08f, [](float) { return 1.0f; });
  // Cross-fade the end into the start so the loop has no seam.
  const size_t fade = kRate / 2, n = c.samples.size();
  std::vector<float> head(c.samples.begin(), c.samples.begin() + static_cast<ptrdiff_t>(fade));
  for (size_t i = 0; i < fade; ++i) {
    float k = static_cast<float>(i) / static_cast<float>(fade);
    c.samples[n - fade + i] = c.samples[n - fade + i] * (1 - k) + head[i] * k;
  }
  c.samples.resize(n - fade);
  for (size_t i = 0; i < fade; ++i) c.samples[i] = head[i];
  co_await Normalize(c, 0.35f);
}


// --- the menus' and the match's own sounds: short, bright and quiet beside the fight ---

// A struck tone: a few harmonic partials that ring down; `bright` lifts the upper ones.
Slices Strike(pf::AudioClip& c, float at, float hz, float amp, float decay, float bright) {
  const auto first = static_cast<size_t>(std::ceil(at * kRate));
  if (first >= c.samples.size()) co_return;
  const float partials[3][2] = {{1, 1}, {2, 0.35f}, {3.01f, 0.15f}};
  for (const auto& p : partials) {
    DecayingSine tone(hz * p[0], amp * (p[0] == 1 ? 1 : p[1] * bright), decay * (0.8f + 0.4f * p[0]), T(first) - at);
    for (size_t i = first; i < c.samples.size(); ++i) {
      if (SliceEnds(i)) co_await SliceEnd{};
      c.samples[i] += tone.Next() * std::min(1.0f, (T(i) - at) * 1500);
    }
  }
}

// Note number to pitch, A4 = 69.
float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

Slices Click(Clip& out) {
  out = NewClip("Click", 0.07f);
  pf::AudioClip& c = *out;
  Noise n{909};
  LowPass lp{0.5f};
  for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = lp(n.Next()) * std::exp(-T(i) * 300) * 0.6f;
  co_await Strike(c, 0, 1480, 0.5f, 70, 0.3f);
  co_await Normalize(c, 0.45f);
}

// Coins dropped on a counter: bright metallic pings, a little apart.
Slices Coins(Clip& out) {
  out = NewClip("Coins", 0.55f);
  pf::AudioClip& c = *out;
  const float pings[4][2] = {{0.0f, 2637}, {0.06f, 3520}, {0.13f, 2960}, {0.19f, 3951}};
  for (const auto& p : pings) {
    co_await Strike(c, p[0], p[1], 0.6f, 14, 0.8f);
    co_await Strike(c, p[0], p[1] * 1.51f, 0.25f, 20, 0.4f);  // the inharmonic shimmer of metal
  }
  co_await Normalize(c, 0.55f);
}

// A gift: a soft rising arpeggio that ends on the octave.
Slices Reward(Clip& out) {
  out = NewClip("Reward", 0.9f);
  pf::AudioClip& c = *out;
  const int notes[] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k) co_await Strike(c, 0.08f * static_cast<float>(k), Midi(notes[k]), 0.6f, 6, 0.5f);
  co_await Normalize(c, 0.55f);
}

// A small fanfare: a quick run up, then the chord held and fading.
Slices LevelUp(Clip& out) {
  out = NewClip("LevelUp", 1.4f);
  pf::AudioClip& c = *out;
  const int run[] = {67, 72, 76};
  for (int k = 0; k < 3; ++k) co_await Strike(c, 0.09f * static_cast<float>(k), Midi(run[k]), 0.5f, 9, 0.7f);
  const int chord[] = {72, 76, 79, 84};
  for (int note : chord) co_await Strike(c, 0.3f, Midi(note), 0.45f, 2.6f, 0.6f);
  co_await Normalize(c, 0.6f);
}

// The countdown's woodblock; the last second a higher, doubled knock that rings longer.
Slices Tick(bool last, Clip& out) {
  out = NewClip(last ? "TickLast" : "Tick", last ? 0.35f : 0.12f);
  pf::AudioClip& c = *out;
  if (last) {
    co_await Strike(c, 0, 1568, 0.8f, 12, 0.5f);
    co_await Strike(c, 0.09f, 2093, 0.8f, 9, 0.5f);
  } else {
    co_await Strike(c, 0, 1046, 0.8f, 45, 0.2f);
  }
  co_await Normalize(c, last ? 0.7f : 0.55f);
}

// A blow stopped by the shield: a bright clang of struck metal over a dull knock.
Slices Blocked(Clip& out) {
  out = NewClip("Blocked", 0.6f);
  pf::AudioClip& c = *out;
  co_await Strike(c, 0, 180, 0.7f, 30, 0.6f);
  co_await Strike(c, 0.005f, 1318, 0.6f, 9, 0.6f);
  co_await Strike(c, 0.005f, 1318 * 1.51f, 0.3f, 12, 0.4f);
  co_await Strike(c, 0.005f, 1318 * 2.76f, 0.15f, 16, 0.3f);
  co_await Normalize(c, 0.6f);
}

// The Magic Punch leaving the fist: a whoosh that rises, with a shimmer riding it.
Slices MagicLaunch(Clip& out) {
  out = NewClip("MagicLaunch", 0.7f);
  pf::AudioClip& c = *out;
  Noise n{4242};
  LowPass air{0.1f};
  float phase = 0;
  for (size_t i = 0; i < c.samples.size(); ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    float t = T(i);
    float env = std::min(1.0f, t * 12) * std::exp(-std::max(0.0f, t - 0.2f) * 6);
    air.a = 0.05f + 0.4f * std::min(1.0f, t / 0.4f);
    float f = 300 + 1500 * std::min(1.0f, t / 0.45f);
    phase += f / kRate;
    phase -= std::floor(phase);
    c.samples[i] = (air(n.Next()) * 1.4f + 0.35f * std::sin(2 * pf::kPi * phase)) * env;
  }
  co_await Normalize(c, 0.7f);
}

// A new fighter: the coins, then a bright chord to welcome them.
Slices RosterBuy(Clip& out) {
  out = NewClip("RosterBuy", 1.0f);
  pf::AudioClip& c = *out;
  const float pings[3][2] = {{0.0f, 2637}, {0.06f, 3520}, {0.12f, 2960}};
  for (const auto& p : pings) co_await Strike(c, p[0], p[1], 0.4f, 16, 0.8f);
  const int chord[] = {67, 71, 74, 79};
  for (int note : chord) co_await Strike(c, 0.22f, Midi(note), 0.4f, 3.5f, 0.6f);
  co_await Normalize(c, 0.6f);
}

// Picking a fighter: a two-note hop up.
Slices RosterSelect(Clip& out) {
  out = NewClip("RosterSelect", 0.3f);
  pf::AudioClip& c = *out;
  co_await Strike(c, 0, Midi(76), 0.6f, 16, 0.4f);
  co_await Strike(c, 0.07f, Midi(83), 0.6f, 14, 0.4f);
  co_await Normalize(c, 0.5f);
}

// A loop of whole bars: a note that rings past the end carries on at the start, so the
// loop has no seam. Each step is {beat, note, beats it rings, loudness}.
struct Step {
  float beat;
  int note;
  float decay;  // per second
  float amp;
};
Slices Loop(pf::AudioClip& c, float bpm, const std::vector<Step>& steps, float bright) {
  const size_t n = c.samples.size();
  std::vector<float> tail(n, 0.0f);
  // Fresh buffers this long cost their first touch of memory: the tail and the first note's
  // each get a slice.
  co_await SliceEnd{};
  for (const Step& s : steps) {
    const float at = s.beat * 60 / bpm;
    // Rendered only while it is still audible.
    pf::AudioClip note;
    note.samples.assign(std::min(n, static_cast<size_t>(7 / s.decay * kRate)), 0.0f);
    co_await Strike(note, 0, Midi(s.note), s.amp, s.decay, bright);
    const auto first = static_cast<size_t>(at * kRate);
    for (size_t i = 0; i < note.samples.size(); ++i) {
      if (SliceEnds(i)) co_await SliceEnd{};
      tail[(first + i) % n] += note.samples[i];
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (SliceEnds(i)) co_await SliceEnd{};
    c.samples[i] += tail[i];
  }
}

// The menus: a slow, soft progression of plucked chords (C, A minor, F, G), eight seconds.
Slices MenuMusic(Clip& out) {
  const float bpm = 90, beats = 16;
  out = NewClip("MenuMusic", beats * 60 / bpm);
  pf::AudioClip& c = *out;
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  std::vector<Step> steps;
  for (int bar = 0; bar < 4; ++bar) {
    const float b = static_cast<float>(bar) * 4;
    steps.push_back({b, chords[bar][0] - 12, 1.2f, 0.5f});
    for (int k = 0; k < 4; ++k) steps.push_back({b + static_cast<float>(k), chords[bar][k % 3] + 12, 3.0f, 0.22f});
    steps.push_back({b + 2.5f, chords[bar][(bar + 1) % 3] + 12, 3.0f, 0.15f});
  }
  co_await Loop(c, bpm, steps, 0.3f);
  co_await Normalize(c, 0.3f);
}

// The match: a quicker, darker pulse: a low bass on the beat, a muted knock off it,
// over A minor and E, four seconds at 120 beats a minute.
Slices MatchMusic(Clip& out) {
  const float bpm = 120, beats = 8;
  out = NewClip("MatchMusic", beats * 60 / bpm);
  pf::AudioClip& c = *out;
  const int bass[8] = {45, 45, 48, 45, 40, 40, 43, 44};
  std::vector<Step> steps;
  for (int k = 0; k < 8; ++k) {
    const float b = static_cast<float>(k);
    steps.push_back({b, bass[k], 5.0f, 0.6f});
    steps.push_back({b + 0.5f, bass[k] + 24, 18.0f, 0.18f});
  }
  co_await Loop(c, bpm, steps, 0.5f);
  // A soft drum on every beat: a falling thump, wrapped like the notes.
  const size_t n = c.samples.size(), beat = n / 8;
  for (size_t k = 0; k < 8; ++k)
    for (size_t i = 0; i < beat; ++i) {
      if (SliceEnds(i)) co_await SliceEnd{};
      float t = T(i);
      c.samples[(k * beat + i) % n] += 0.5f * std::sin(2 * pf::kPi * 55 * (1 + 1.2f * std::exp(-t * 30)) * t) * std::exp(-t * 14);
    }
  co_await Normalize(c, 0.3f);
}

// An unknown name is a short silence, not a crash.
Slices Silence(std::string name, Clip& out) {
  out = NewClip(std::move(name), 0.05f);
  co_return;
}

Slices Synthesis(const std::string& n, Clip& out) {
  auto variant = [&](size_t prefix) { return n.size() > prefix ? std::max(0, n[prefix] - '1') : 0; };
  if (n == "Bell") return Bell(out);
  if (n.rfind("Punch", 0) == 0) return Punch(n, variant(5), out);
  if (n.rfind("Hit", 0) == 0) return HitSound(n, variant(3), out);
  if (n == "CrowdWin") return CrowdWin(out);
  if (n == "CrowdLose") return CrowdLose(out);
  if (n == "Fall") return Fall(out);
  if (n == "Ambience") return Ambience(out);
  if (n == "Click") return Click(out);
  if (n == "Coins") return Coins(out);
  if (n == "Reward") return Reward(out);
  if (n == "LevelUp") return LevelUp(out);
  if (n == "Tick" || n == "TickLast") return Tick(n == "TickLast", out);
  if (n == "MagicLaunch") return MagicLaunch(out);
  if (n == "Blocked") return Blocked(out);
  if (n == "RosterBuy") return RosterBuy(out);
  if (n == "RosterSelect") return RosterSelect(out);
  if (n == "MenuMusic") return MenuMusic(out);
  if (n == "MatchMusic") return MatchMusic(out);
  return Silence(n, out);
}

// The sounds made so far in this process, shared by every caller.
struct Cache {
  std::mutex lock;
  std::map<std::string, Clip, std::less<>> clips;
};
Cache& Made() {
  static Cache cache;
  return cache;
}

// The sound made in one go, apart from the cache.
Clip Synthesize(std::string_view name) {
  SoundMaking making(name, SoundMaking::Keep::Apart);
  making.Make([] { return false; });
  return making.Clip();
}

}  // namespace

struct SoundMaking::Work {
  std::string name;
  Keep keep;
  std::shared_ptr<pf::AudioClip> clip;  // filled by the making; once done, the one kept
  std::optional<Slices> slices;         // none once done
  bool done = false;
  int slicesMade = 0;
};

SoundMaking::SoundMaking(std::string_view name, Keep keep) : work_(std::make_unique<Work>()) {
  Work& w = *work_;
  w.name = std::string(name);
  w.keep = keep;
  if (keep == Keep::Shared) {
    Cache& cache = Made();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (auto found = cache.clips.find(name); found != cache.clips.end()) {
      w.clip = found->second;
      w.done = true;
      return;
    }
  }
  // The coroutine writes the clip into the Work, which stays put while it runs.
  w.slices.emplace(Synthesis(w.name, w.clip));
}

SoundMaking::SoundMaking(SoundMaking&&) noexcept = default;
SoundMaking& SoundMaking::operator=(SoundMaking&&) noexcept = default;
SoundMaking::~SoundMaking() = default;

bool SoundMaking::Make(const std::function<bool()>& timeUp) {
  Work& w = *work_;
  while (!w.done) {
    w.slices->Step();
    ++w.slicesMade;
    if (w.slices->Done()) {
      w.done = true;
      w.slices.reset();
      if (w.keep == Keep::Shared) {
        // Someone else may have made it meanwhile (the one-call path on another thread): the
        // first one stored wins, so every caller plays the same clip.
        Cache& cache = Made();
        std::lock_guard<std::mutex> hold(cache.lock);
        w.clip = cache.clips.emplace(w.name, w.clip).first->second;
      }
      break;
    }
    if (timeUp()) break;
  }
  return w.done;
}

bool SoundMaking::Done() const { return work_->done; }
std::shared_ptr<pf::AudioClip> SoundMaking::Clip() const { return work_->done ? work_->clip : nullptr; }
int SoundMaking::SlicesMade() const { return work_->slicesMade; }

std::vector<std::shared_ptr<pf::AudioClip>> Sounds(const std::vector<std::string_view>& names) {
  Cache& cache = Made();
  std::vector<std::string> missing;
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    for (std::string_view n : names)
      if (!cache.clips.contains(n) && std::find(missing.begin(), missing.end(), n) == missing.end()) missing.emplace_back(n);
  }
  // Made outside the lock, side by side: a second caller asking for the same sound meanwhile
  // makes its own copy, and the first one stored wins.
  std::vector<Clip> made(missing.size());
  pf::ParallelFor(missing.size(), [&](size_t i) { made[i] = Synthesize(missing[i]); });
  std::lock_guard<std::mutex> hold(cache.lock);
  for (size_t i = 0; i < missing.size(); ++i) cache.clips.emplace(missing[i], made[i]);
  std::vector<Clip> out;
  out.reserve(names.size());
  for (std::string_view n : names) out.push_back(cache.clips.find(n)->second);
  return out;
}

std::shared_ptr<pf::AudioClip> Sound(std::string_view name) { return Sounds({name}).front(); }

const std::vector<std::string_view>& SoundNames() {
  static const std::vector<std::string_view> names = {
      "Bell",     "Punch1",  "Punch2", "Punch3",  "Punch4",     "Hit1",      "Hit2",      "Hit3",         "Hit4",
      "CrowdWin", "CrowdLose", "Fall", "Ambience", "Click",     "Coins",     "Reward",    "LevelUp",      "Tick",
      "TickLast", "MagicLaunch", "RosterBuy", "RosterSelect", "MenuMusic", "MatchMusic", "Blocked"};
  return names;
}

}  // namespace art
