// What the window's game loop asks of the machine it runs on: the profile, the services
// and the pacing of frames. The build picks one host, which also defines desktop::Run:
// native_host.cpp on a desktop, web/web_host.cpp in the browser page.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "runner/profile.h"

namespace pf {
class World;
}

namespace runner {
class ReplayRecorder;
}

namespace desktop {

class Overlays;
struct Options;

class Host {
 public:
  virtual ~Host() = default;

  // After the usage errors, before anything is written: false, and why, when the game
  // cannot show itself here.
  virtual bool CanShow(std::string& error) = 0;
  // The player's profile into the world's store. On failure `status` is the exit status.
  // `notice` is what the player should be told once, in the game ("" for nothing).
  virtual bool OpenProfile(pf::World& world, const Options& options, std::string& error, int& status,
                           runner::ProfileNotice& notice) = 0;
  // Whether the output `path` ("-": standard output), named `what`, may be written: false,
  // and why, when it is the open profile or its journal.
  virtual bool OutputAllowed(const std::string& path, const std::string& what, std::string& error) {
    (void)path, (void)what, (void)error;
    return true;
  }
  // Whether the profile outlives the game (the replay's header says so).
  virtual bool KeepsProfile() const = 0;
  // The services the game calls; their outcomes the player chose go into `recorder`.
  virtual void InstallServices(pf::World& world, Overlays& overlays, runner::ReplayRecorder& recorder) = 0;
  // The replay being recorded, for a crash report or the player's download.
  virtual void KeepReplay(const runner::ReplayRecorder& recorder) = 0;

  // Whether the renderer keeps what stands still on the GPU between frames.
  virtual bool KeepStillOnGpu() const { return true; }
  // Whether the pause panel offers QUIT: a window can end the game, a page cannot.
  virtual bool CanQuit() const { return false; }
  // Where a person's window size, place and full screen are kept ("" where the page sizes the window).
  virtual std::string WindowMemoryPath() = 0;
  // Where linked shader programs are kept between runs ("" for nowhere).
  virtual std::string ProgramCacheDir() = 0;
  // Runs `beside` while `here` runs, where the machine has a thread for it; else one after the other.
  virtual void Together(const std::function<void()>& beside, const std::function<void()>& here) = 0;
  // 0: start-up runs whole in the first frame, its window and content sides Together. More:
  // its steps run one after the other in the host's frames, each frame's ending with the first
  // step past that many milliseconds (a page whose browser counts every long task).
  virtual double StartStepMilliseconds() const { return 0; }
  // Around the making of the GL context: a host may size the window's drawing surface down
  // for it (a browser makes a context for a canvas of 1 x 1 in half the time) and give the
  // surface back its size once it is made, the two in separate steps of start-up.
  virtual void BeforeContext() {}
  virtual void AfterContext() {}
  // True: the sound device opens at the player's first touch, click or key, not at start-up
  // (where sound may only start after one anyway, and opening it is a long call).
  virtual bool SoundAtFirstGesture() const { return false; }
  // Start-up failed for `error`; RunFrames's frame then returns false.
  virtual void StartFailed(const std::string& error) { (void)error; }
  // Start-up is done: the window is open, its GL context current and its programs linked.
  virtual void WindowOpened() {}
  // The gamepads have opened (test devices attach here).
  virtual void DevicesOpened() {}
  // First thing in every frame, before its events are read.
  virtual void BeforeEvents(int framesRun) { (void)framesRun; }
  // A frame has been swapped: the host bounds how many the GPU may queue.
  virtual void FrameSent() {}
  // The swaps do not wait for the display (a software GL, a display without vertical sync):
  // the host holds the game until `until`, the next frame's time, or it would draw flat out.
  // A host whose frames are paced by someone else (the browser) ignores it.
  virtual void HoldUntil(std::chrono::steady_clock::time_point until) { (void)until; }
  // The window, its GL context and the recorder are about to go.
  virtual void Closing() {}
  // Plays `frame` until it returns false. A host whose frames are run by someone else
  // (the browser) may never return.
  virtual void RunFrames(const std::function<bool()>& frame) = 0;
  // Called by the game loop: `pause` opens the settings panel as a focus loss does, in a
  // frame of its own at a standstill when the host's events come between frames.
  void SetPause(std::function<void()> pause) { pause_ = std::move(pause); }

 protected:
  void Pause() {
    if (pause_) pause_();
  }

 private:
  std::function<void()> pause_;
};

// Opens the window over `host` and plays until it is closed (the host's desktop::Run calls
// this). Returns the exit status and, when it is not 0, why in `error`.
int RunWithHost(const Options& options, Host& host, std::string& error);

}  // namespace desktop
