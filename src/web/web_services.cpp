// The services as a web page offers them, the phone's buzz on a landed hit and
// its screen kept awake in a match, and the read-only hooks the page's tests use
// to find their way through the game.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <SDL.h>

#include <chrono>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>

#include <nlohmann/json.hpp>

#include "content/pack.h"
#include "desktop/desktop_services.h"
#include "desktop/overlays.h"
#include "game_events.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/font.h"
#include "render/letterbox.h"
#include "render/ui_hit.h"
#include "runner/match_watch.h"
#include "web/web_league.h"
#include "web/web_platform.h"

// clang-format off
EM_JS(void, dialbrawl_console_log, (const char* line), { console.log(UTF8ToString(line)); });
EM_JS(int, dialbrawl_trace_wanted, (), { return new URLSearchParams(location.search).has('trace') ? 1 : 0; });
EM_JS(void, dialbrawl_console_debug, (const char* line, int length), { console.debug(UTF8ToString(line, length)); });
EM_JS(int, dialbrawl_online, (), { return navigator.onLine ? 1 : 0; });
EM_JS(int, dialbrawl_open_tab, (const char* url), {
  // noopener: the store page gets no handle on the game's tab.
  var w = window.open(UTF8ToString(url), '_blank', 'noopener');
  return w === null ? 0 : 1;
});
EM_JS(int, dialbrawl_can_vibrate, (), { return typeof navigator.vibrate === 'function' ? 1 : 0; });
EM_JS(void, dialbrawl_vibrate, (int ms), { Module['dialbrawlDevice'].vibrate(ms); });
EM_JS(void, dialbrawl_keep_awake, (int on), { Module['dialbrawlDevice'].keepAwake(on !== 0); });
EM_JS(double, dialbrawl_safe_size, (int height), {
  // The part of the page out of the notch and the rounded corners (index.html's #safe).
  var safe = document.getElementById('safe');
  if (!safe) return height ? window.innerHeight : window.innerWidth;
  return height ? safe.clientHeight : safe.clientWidth;
});
// clang-format on

namespace web {

namespace {

pf::World* gWorld = nullptr;

// Trace lines to the console, one message a line.
class ConsoleLines : public std::streambuf {
 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      dialbrawl_console_debug(line_.data(), static_cast<int>(line_.size()));
      line_.clear();
    } else {
      line_.push_back(static_cast<char>(c));
    }
    return c;
  }

 private:
  std::string line_;
};
desktop::Overlays* gOverlays = nullptr;

class ConsoleAnalytics : public pf::Analytics {
 public:
  explicit ConsoleAnalytics(pf::World& w) : Analytics(w) {}

 protected:
  void DoProgression(int status, std::string_view name) override { Print(status, "progression", name); }
  void DoDesign(std::string_view name) override { Print(-1, "design", name); }

 private:
  static void Print(int status, std::string_view event, std::string_view name) {
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string line = "analytics " + desktop::AnalyticsLine(now, status, event, name);
    dialbrawl_console_log(line.c_str());
  }
};

class TabOpener : public pf::WebOpener {
 public:
  explicit TabOpener(pf::World& w) : WebOpener(w), world_(w) {}

 protected:
  void DoOpen(std::string_view url) override {
    std::string u(url);
    // A blocked pop-up leaves the game as it was; the log says why nothing opened.
    if (!dialbrawl_open_tab(u.c_str())) world_.log().Warning("the browser did not open a tab for " + u);
  }

 private:
  pf::World& world_;
};

// The canvas fills the page's safe area; SDL sizes its drawing buffer to those points
// times the device's pixel ratio, so the game stays sharp on dense screens.
void FitWindowToPage() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return;
  int pageW = static_cast<int>(dialbrawl_safe_size(0));
  int pageH = static_cast<int>(dialbrawl_safe_size(1));
  int winW = 0, winH = 0, bufW = 0, bufH = 0;
  SDL_GetWindowSize(window, &winW, &winH);
  emscripten_get_canvas_element_size("#canvas", &bufW, &bufH);
  int wantW = static_cast<int>(pageW * emscripten_get_device_pixel_ratio() + 0.5);
  if (pageW > 0 && pageH > 0 && (winW != pageW || winH != pageH || bufW != wantW)) SDL_SetWindowSize(window, pageW, pageH);
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  FitWindowToPage();
  return EM_FALSE;
}

// The buzz a landed hit gives, as long as the gamepad's rumble on the desktop.
constexpr int kHitBuzzMs = 180;

// Once a frame, in the input phase: the page keeps the screen awake while a match is on and not
// paused (it lets go by itself in a hidden tab); the menus before and after, the end panel and
// the pause let the screen sleep.
void WatchFrame(pf::World& world, const runner::MatchWatch& match, int awake) {
  int now = match.InMatch() ? 1 : 0;
  if (now != awake) dialbrawl_keep_awake(now);
  world.Post([&world, &match, now] { WatchFrame(world, match, now); });
}

}  // namespace

std::unique_ptr<pf::Analytics> MakeConsoleAnalytics(pf::World& world) {
  return std::make_unique<ConsoleAnalytics>(world);
}
std::unique_ptr<pf::Reachability> MakeOnlineReachability(pf::World& world, runner::ReplayRecorder* recorder) {
  // The browser's own idea of being online; it sends nothing to find out.
  return desktop::MakeProbeReachability(world, recorder, [] { return dialbrawl_online() != 0; });
}
std::unique_ptr<pf::WebOpener> MakeTabOpener(pf::World& world) { return std::make_unique<TabOpener>(world); }

void InstallServices(pf::World& world, desktop::Overlays& overlays, runner::ReplayRecorder& recorder, std::string storeUrl) {
  gWorld = &world;
  gOverlays = &overlays;
  pf::Services& s = world.services();
  s.ads = desktop::MakeDesktopAds(world, overlays);
  s.analytics = MakeConsoleAnalytics(world);
  s.rating = desktop::MakeDesktopRating(world, overlays, std::move(storeUrl));
  s.reachability = MakeOnlineReachability(world, &recorder);
  s.web = MakeTabOpener(world);
  // The league of the page's ?league= or its profile; an address the rule refuses is said and
  // not used, and versus is the simulated search.
  if (std::string why; !AttachLeague(world, why)) {
    world.log().Warning("league: ?league is not used: " + why);
    overlays.ShowNotice("The league address is not used: " + why + ".");
  }
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
  // A landed hit buzzes the phone, as it rumbles a gamepad on the desktop (the game tells it only
  // while the player's Vibration setting is on); only where the device has a vibrator.
  static pf::Subscription buzz;
  if (dialbrawl_can_vibrate() != 0)
    buzz = world.events().Subscribe<game::Buzz>([](const game::Buzz&) { dialbrawl_vibrate(kHitBuzzMs); });
  static std::unique_ptr<runner::MatchWatch> match;
  match = std::make_unique<runner::MatchWatch>(world);
  world.Post([&world] { WatchFrame(world, *match, 0); });
  if (dialbrawl_trace_wanted()) {
    static ConsoleLines lines;
    static std::ostream out(&lines);
    world.trace().SetSink(&out);
    // The trace begins by naming a pack other than the built-in one, as the command line's does
    // (the page's sink is set only now, after the pack was given).
    const content::Pack& pack = content::PackOf(world);
    if (pack.hash != content::BuiltInPack()->hash) world.trace().Emit("pack", {{"hash", pack.hash}});
  }
}

void PageShown() { FitWindowToPage(); }

}  // namespace web

// Read-only questions from the page's tests, answered as JSON:
//   "active" NAME  -> true when the named object is shown
//   "text" NAME    -> the words of the named label, or null
//   "glyphs" NAME  -> true when every letter of the named label (or field) has a glyph in the faces the page
//                     holds by now (false while its script's face is still coming), or null
//   "center" NAME  -> [x, y] of the shown element on the 720 x 1280 canvas (origin bottom left), or null
//   "canvas"       -> [x, y, w, h] of the canvas's part the page shows, in the same points (the
//                     portrait canvas, or the wider one of the menus on a page wider than tall)
//   "store" KEY    -> {"type", "value"} of the profile key, or null
//   "overlay"      -> the overlay shown: "none", "rewarded", "interstitial" or "rating"
extern "C" EMSCRIPTEN_KEEPALIVE const char* dialbrawl_test_query(const char* what, const char* name) {
  static std::string answer;
  nlohmann::json result = nullptr;
  const std::string q = what ? what : "", n = name ? name : "";
  // The store from the start; what is shown only once a frame has been drawn (start-up runs
  // over several of the page's tasks, its scene built well before the first frame).
  pf::World* w = web::gWorld;
  const bool drawn = w && w->time().frameCount > 0;
  if (drawn && q == "active") {
    pf::Object* o = w->FindByName(n, true);
    result = o && o->activeInHierarchy();
  } else if (drawn && q == "text") {
    if (pf::Object* o = w->FindByName(n, true))
      if (auto* t = o->GetComponent<pf::Text>()) result = t->text();
  } else if (drawn && q == "glyphs") {
    // A font of its own over the same faces: asking it draws nothing and moves no frame's caches.
    static render::Font probe;
    static bool loaded = [] {
      std::string regular, bold, error;
      render::Font::DefaultPaths(regular, bold);
      return probe.Load(regular, bold, error);
    }();
    pf::Object* o = w->FindByName(n, true);
    const pf::Text* t = o ? o->GetComponent<pf::Text>() : nullptr;
    const pf::InputField* f = o ? o->GetComponent<pf::InputField>() : nullptr;
    if ((t || f) && loaded) {
      probe.Commit();  // takes in the faces that came since it was last asked
      result = probe.HasGlyphs(t ? t->text() : f->text());
    }
  } else if (drawn && q == "center") {
    for (const render::UiNode& node : render::CollectUi(*w))
      if (node.object && node.object->name() == n) {
        float x = 0, y = 0;
        node.m.Apply(node.r.x + node.r.w / 2, node.r.y + node.r.h / 2, x, y);
        result = {x, y};
      }
  } else if (drawn && q == "canvas") {
    pf::Object* root = w->FindByName("Canvas", true);
    const pf::UIRect* r = root ? root->GetComponent<pf::UIRect>() : nullptr;
    if (r) {
      const pf::UIRect::Rect shown = r->CanvasRect();
      result = {shown.x, shown.y, shown.w, shown.h};
    }
  } else if (w && q == "store") {
    pf::Store& store = w->store();
    if (store.HasKey(n)) {
      // The store answers by type; the key's own type is the one that reads back as stored.
      std::string s = store.GetString(n, "\x01");
      if (s != "\x01") result = {{"type", "string"}, {"value", s}};
      else if (int i = store.GetInt(n, 1); i == store.GetInt(n, 2)) result = {{"type", "int"}, {"value", i}};
      else result = {{"type", "float"}, {"value", store.GetFloat(n)}};
    }
  } else if (q == "overlay" && web::gOverlays) {
    using K = desktop::Overlays::Kind;
    K k = web::gOverlays->kind();
    result = k == K::Rewarded ? "rewarded" : k == K::Interstitial ? "interstitial" : k == K::Rating ? "rating" : "none";
  }
  answer = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return answer.c_str();
}
