// The window in a browser page: the profile in IndexedDB, the page's services, frames run
// by the browser's animation loop, a hidden tab paused, and the replay of the game played
// so far downloaded by F9 or the link at the foot of the page while the settings panel is open.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <functional>
#include <iostream>
#include <string>

#include "desktop/desktop.h"
#include "desktop/host.h"
#include "platform/world.h"
#include "runner/replay.h"
#include "web/web_platform.h"

#ifndef DIALBRAWL_STORE_URL
#define DIALBRAWL_STORE_URL ""
#endif

// clang-format off
EM_JS(void, dialbrawl_replay_link, (int shown), { Module['dialbrawlReplay'].showLink(shown !== 0); });
EM_JS(void, dialbrawl_start_failed, (const char* text), {
  Module['showError']('Dial Brawl cannot start: ' + UTF8ToString(text));
});
EM_JS(void, dialbrawl_started, (), { if (Module['gameStarted']) Module['gameStarted'](); });
EM_JS(void, dialbrawl_game_ended, (), {
  Module['dialbrawlEnded'] = true;
  console.log('dialbrawl: the game ended');
});
// clang-format on

namespace web {

namespace {

const runner::ReplayRecorder* gRecorder = nullptr;

class WebHost : public desktop::Host {
 public:
  bool CanShow(std::string&) override { return true; }

  bool OpenProfile(pf::World& world, const desktop::Options&, std::string& error, int& status,
                   runner::ProfileNotice& notice) override {
    status = 1;
    return web::OpenProfile(world, error, &notice);
  }

  // IndexedDB keeps it (or the log said it cannot).
  bool KeepsProfile() const override { return true; }

  void InstallServices(pf::World& world, desktop::Overlays& overlays, runner::ReplayRecorder& recorder) override {
    world_ = &world;
    web::InstallServices(world, overlays, recorder, DIALBRAWL_STORE_URL);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
  }

  void KeepReplay(const runner::ReplayRecorder& recorder) override { gRecorder = &recorder; }

  // Not in the browser: there the index upload that goes with it stalls each frame until the
  // last one is drawn (measured: 17 frames a second instead of 58), while sending everything
  // again each frame does not.
  bool KeepStillOnGpu() const override { return false; }

  // The browser keeps no program binaries for a page.
  std::string WindowMemoryPath() override { return ""; }
  std::string ProgramCacheDir() override { return ""; }

  // One thread: the canvas first, then the scene.
  void Together(const std::function<void()>& beside, const std::function<void()>& here) override {
    here();
    beside();
  }

  // The browser counts any task past 50 ms as blocking the page (Lighthouse's phone runs its
  // tasks four times as slow): start-up goes a few steps a frame, the page's loader showing.
  double StartStepMilliseconds() const override { return 8; }

  // The canvas's drawing buffer is made with the context (25 ms at a phone's 721 x 1440) and
  // again at each new size: the context made for 1 x 1 and the buffer then made at its size
  // are two tasks of 10 and 15 ms instead of one long one.
  void BeforeContext() override {
    emscripten_get_canvas_element_size("#canvas", &canvasW_, &canvasH_);
    emscripten_set_canvas_element_size("#canvas", 1, 1);
  }
  void AfterContext() override {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    // Only if the page did not size it meanwhile (a turned phone).
    if (w == 1 && h == 1 && canvasW_ > 0 && canvasH_ > 0) emscripten_set_canvas_element_size("#canvas", canvasW_, canvasH_);
  }

  // The browser lets a page sound only after the player's first touch or key, and making its
  // sound output is one long call: made then, it holds up no part of the start.
  bool SoundAtFirstGesture() const override { return true; }

  void StartFailed(const std::string& error) override {
    std::cerr << "dialbrawl: " << error << "\n";
    dialbrawl_start_failed(error.c_str());
  }

  void WindowOpened() override {
    PageShown();
    dialbrawl_started();
  }

  // A write the browser did not keep takes the game back to what the profile holds. The replay
  // link shows while the settings panel does: where a player who wants to report what happened
  // looks, and out of the way of the match.
  void BeforeEvents(int) override {
    if (world_) ProfileBetweenFrames(*world_);
    pf::Object* panel = world_ ? world_->FindByName("settings", true) : nullptr;
    const bool shown = panel && panel->activeInHierarchy();
    if (shown != linkShown_) dialbrawl_replay_link(shown ? 1 : 0);
    linkShown_ = shown;
  }

  void Closing() override { gRecorder = nullptr; }

  // The browser calls each frame from its animation loop and paces them itself (a frame may
  // not wait for the GPU there). This call never returns, so the window, the world and the
  // frame's locals stay alive for the page's life.
  void RunFrames(const std::function<bool()>& frame) override {
    static std::function<bool()> browserFrame;
    static bool first = true;
    browserFrame = frame;
    emscripten_set_main_loop(
        [] {
          // Start-up's steps run back to back, each a task of its own that the page may paint
          // and take input between, rather than one a display frame: the game shows that much
          // sooner. Its end sets the swap interval, which paces the frames from then on.
          if (first) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
          first = false;
          if (browserFrame()) return;
          emscripten_cancel_main_loop();
          dialbrawl_game_ended();
        },
        0, 1);
  }

 private:
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    // The page's events never arrive inside a frame: the pause takes hold at once, in a
    // frame of no time, and the first frame back already runs at a standstill.
    if (e->hidden) static_cast<WebHost*>(self)->Pause();
    return EM_FALSE;
  }

  pf::World* world_ = nullptr;
  bool linkShown_ = false;
  int canvasW_ = 0, canvasH_ = 0;  // the canvas's size while its context is made at 1 x 1
};

}  // namespace

}  // namespace web

// The replay of the game played so far, closed with its end line ("" before the game starts).
extern "C" EMSCRIPTEN_KEEPALIVE const char* dialbrawl_replay() {
  static std::string text;
  text = web::gRecorder ? web::gRecorder->Finished() : std::string();
  return text.c_str();
}

namespace desktop {

// Returns only when the game could not start (web_main.cpp shows why on the page).
int Run(const Options& options, std::string& error) {
  // Kept for the page's life: the browser runs the frames after this call has unwound.
  static web::WebHost host;
  return RunWithHost(options, host, error);
}

}  // namespace desktop
