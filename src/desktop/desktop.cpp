// The window's main loop: SDL events become taps, keys, text and gamepad
// presses delivered in the world's input step; the draw step renders the
// arena, the canvas and the overlays; between frames the mixer feeds the
// audio device.
//
// Every input that reaches the game is kept in a replay as it is applied (taps as the
// button they hit, keys, typed text, the settings panel opened, the overlays' outcomes),
// with every frame's step; the host keeps it for a crash or the player's download.
//
// What differs between a desktop and the browser page (the profile, the services, the
// pacing of frames) is the host's (host.h), chosen by the build.
//
// Landed blows rumble the gamepad: while a controller is connected the window hears the
// game's Buzz event (a blow landed while the player's Vibration setting is on).
#include "desktop/desktop.h"

#include <SDL.h>
#include <GLES3/gl3.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "desktop/host.h"
#include "desktop/host_probes.h"
#include "desktop/mixer.h"
#include "desktop/overlays.h"
#include "desktop/pacing.h"
#include "desktop/start_steps.h"
#include "desktop/window_state.h"
#include "game_events.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/font.h"
#include "render/gl_util.h"
#include "render/letterbox.h"
#include "render/luminance_log.h"
#include "render/pixels.h"
#include "render/portraits.h"
#include "render/renderer3d.h"
#include "render/ui_hit.h"
#include "render/ui_renderer.h"
#include "runner/match_watch.h"
#include "runner/replay.h"
#include "runner/scene_resolver.h"
#include "runner/system_language.h"
#include "runner/script_player.h"
#include "scenes/art.h"
#include "scenes/scenes.h"
#include "scenes/window_layout.h"

namespace desktop {

namespace {

// DIALBRAWL_PROFILE_START=NS prints when each step of start-up ended, for the benchmark's
// first frame: NS is when the process was launched (date +%s%N); in the page, where
// `?profile-start` sets it, the times count from the page's navigation. Each line gives the
// time since the launch and since the step before it on the same thread.
void StartMark(const char* what) {
  static const char* launchText = std::getenv("DIALBRAWL_PROFILE_START");
  if (!launchText) return;
  const double now = MillisecondsSinceLaunch(launchText);
  thread_local double last = 0;
  std::fprintf(stderr, "start: %-24s at %6.1f ms, %6.1f ms\n", what, now, now - last);
  last = now;
}

// The step of a fixed-step run (--frames, --seconds): the headless runner's default,
// so a script plays here frame for frame as it does headless.
constexpr double kFixedStep = 1.0 / 60.0;

// What the player asked of the game since the last input step, in the order it came: a key
// pressed after Escape in the same frame must meet the pause panel that Escape opened.
// What the player did, in the order it was done: a key typed right after the tap that gives
// the name field the keyboard goes to the field even when both arrive before the next frame.
struct Control {
  enum class Kind { Tap, Attack, Confirm, Back, Settings, KeyDown, KeyUp, Text } kind;
  float x = 0, y = 0;  // a tap's window point
  SDL_Keycode key = 0;
  bool repeat = false;
  std::string text{};  // what a key typed
};

std::optional<pf::Key> MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<pf::Key>(static_cast<int>(pf::Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<pf::Key>(static_cast<int>(pf::Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_LEFT: return pf::Key::Left;
    case SDLK_RIGHT: return pf::Key::Right;
    case SDLK_UP: return pf::Key::Up;
    case SDLK_DOWN: return pf::Key::Down;
    case SDLK_SPACE: return pf::Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return pf::Key::Return;
    case SDLK_ESCAPE: return pf::Key::Escape;
    default: return std::nullopt;
  }
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The dial and its needle are drawn big; the other icons at button size.
int IconSize(std::string_view name) {
  return name.find("Dial") != std::string_view::npos || name.find("Needle") != std::string_view::npos ? 512 : 192;
}

// An icon's texture from its pixels (0 for none).
GLuint IconTexture(int size, const std::vector<uint8_t>& px) {
  if (px.empty()) return 0;
  const GLuint id = render::MakeTexture(size, size, px, false, true);
  // Icons are shown at about the size they are drawn: the nearest mip level is sharp
  // enough, and blending two levels would double the texture work of every icon pixel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  return id;
}

bool ParseSize(const std::string& s, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0;
  char rest = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &rest) != 3 || (x != 'x' && x != 'X') || a < render::kMinWindowWidth ||
      b < render::kMinWindowHeight || a > render::kMaxWindowSide || b > render::kMaxWindowSide)
    return false;
  w = a, h = b;
  return true;
}

// SDL falls back to drawing off screen when the display it was given cannot be reached, and the
// game would then play to no window at all. An X server that has just lost its last client
// drops connections while it resets, and SDL opens the display twice in a row, so a refusal
// is tried twice more, 0.1 s apart, before the player is told. A driver named on purpose is kept.
bool StartVideo(std::string& error) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool named = asked && *asked;
  for (int attempt = 0;; ++attempt) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("no window can be opened: ") + SDL_GetError();
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view d = driver ? driver : "";
    if (named || (d != "offscreen" && d != "dummy")) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (attempt == 2) break;
    SDL_Delay(100);
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* shown = display && *display ? display : wayland ? wayland : "";
  error = std::string("no window can be opened: the display \"") + shown + "\" cannot be reached; to play without one, use --headless";
  return false;
}

void RemoveLastCharacter(std::string& s) {
  while (!s.empty()) {
    bool continuation = (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80;
    s.pop_back();
    if (!continuation) break;
  }
}

// Everything the window holds; one per run.
class App {
 public:
  App(const Options& o, Host& host) : options_(o), host_(host), world_(o.seed) {
    renderer_.keepStill = host.KeepStillOnGpu();
    // --seconds counts frames of the same fixed 1/60 s step.
    if (o.seconds > 0) options_.frames = std::max(options_.frames, static_cast<int>(std::lround(o.seconds * 60)));
  }
  ~App();
  int Run(std::string& error);

 private:
  using Clock = std::chrono::steady_clock;
  // Run's steps, in order.
  int CheckRequest(int& sceneIndex, std::string& error);
  void EchoLog();
  int OpenProfileAndOutputs(std::string& error);
  int StartReplay(int sceneIndex, std::string& error);
  void RunFrames(std::string& error);
  int Finish(std::string& error);
  // One frame's steps: the window's events (false on a quit), the step of time, the pace of
  // the swaps, the devices opened after the first frames, what the renderer holds.
  bool Frame(std::string& error);
  bool TakeEvents(bool& gesture);
  void PlayToStill();
  double NextStep();
  void KeepPace();
  void OpenDevices(int framesRun);
  void ReportHeld();
  bool OpenWindow(std::string& error);
  bool OpenContext(std::string& error);
  // The part of the window the arena is framed for, in GL's upward rows: the portrait canvas's
  // letterbox (the match is laid out for it whatever the window's shape).
  render::Viewport ArenaFrame() const;
  // Reads the window's drawable size, lays the canvas out for its shape and fits it in it.
  render::Letterbox WindowBox();
  // Draws the arena or the canvas as the first frame will, on a window not yet shown: what a
  // first draw makes on its way (uniform tables, glyphs, buffers, and in a browser's software
  // GPU every shader's compiled form) is then made in a start step of its own.
  void Rehearse(bool arena);
  // Start-up's steps into startContent_, startWindow_ and startLast_: the fonts, the scene and
  // its meshes; the window, its context and programs; the programs' links; and where start-up
  // is cut into frames, the scene's parts made ahead and the first frame's pictures and draws.
  void PlanStart(int sceneIndex);
  void PlanContent(int sceneIndex);
  void PlanContentAhead();
  void PlanWindow();
  void PlanLinks();
  void PlanFirstFrameAhead();
  // The canvas's pictures, listed once and then painted as many a step as the budget allows.
  struct StartPictures {
    bool listed = false;
    std::vector<std::shared_ptr<pf::Sprite>> left;  // the next one last
    std::unique_ptr<render::IconPainting> icon;     // the next one's icon, when it is being painted
  };
  StartSteps::Result PaintPictures(StartPictures& p);
  // Done once the GPU has drawn the rehearsals, or two seconds on.
  StartSteps::Result AwaitRehearsals(GLsync& fence, double& since);
  // Runs start-up's steps, as many as the host lets a frame have; false once it failed.
  bool RunStart(std::string& error);
  // The sound card: its driver first, then the device (a host that cuts start-up into its
  // frames gives each a frame of its own).
  void OpenAudioDriver();
  void OpenAudio();
  void OpenController(int index);
  void HandleEvent(const SDL_Event& e, bool& quit);
  void InputPhase(pf::World& w);
  void Draw(pf::World& w);
  void FeedAudio(float seconds);
  void TapCanvas(float cx, float cy);
  // The name field lets go of the keyboard; the keys' text still comes, to keep its place
  // among the taps (a tap may give the field the keyboard again).
  void LeaveField();
  // Presses the named button as a tap at its middle would; false when something covers it.
  bool PressAsTap(std::string_view name);
  void OpenSettings();
  // The host's pause: the settings panel, in the input step of a frame.
  void PauseFromHost();
  render::SpriteTexture SpriteFor(const pf::Sprite& s);
  GLuint IconFor(std::string_view name);
  bool WriteScreenshot(const std::string& path, std::string& error);

  Options options_;
  Host& host_;
  pf::World world_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool audioDriver_ = false;
  SDL_GameController* pad_ = nullptr;
  int drawableW_ = 1, drawableH_ = 1, windowW_ = 1, windowH_ = 1;

  render::Font font_;
  render::Renderer3D renderer_;
  int pace_ = 1;  // display frames per drawn frame, as last asked of the swap
  // Whether the driver took the last swap interval asked of it: where it cannot (Mesa's
  // software GL under X, for one), the swaps return at once and the loop keeps the pace itself.
  bool swapPaces_ = true;
  int displayHz_ = 60;  // the window's display's refresh rate (60 where it does not say)
  render::UiRenderer ui_;
  render::Portraits portraits_;
  Overlays overlays_;
  std::unique_ptr<Mixer> mixer_;
  std::vector<float> mixBuffer_;
  runner::ScriptPlayer script_;
  runner::ReplayRecorder recorder_;
  std::ofstream recordFile_;
  std::unordered_map<std::string, GLuint> icons_;
  WindowMemory windowMemory_;
  scenes::WindowLayout layout_;
  pf::UIRect::Rect shown_{0, 0, pf::kCanvasWidth, pf::kCanvasHeight};  // the canvas's part the last frame showed
  render::LuminanceLog luminance_;

  std::vector<Control> controls_;
  bool hadFocus_ = false;
  pf::Ref<pf::InputField> focused_;
  // In a match or paused, told by the game's events: the pace of drawing, and QUIT under the
  // pause panel's card.
  std::unique_ptr<runner::MatchWatch> matchWatch_;
  bool QuitOffered() const { return matchWatch_ && matchWatch_->Paused() && host_.CanQuit() && !overlays_.active(); }
  pf::UIRect::Rect QuitButton() const;
  pf::Subscription buzz_;
  bool rumble_ = false;
  std::ofstream traceFile_;
  // One frame (set while the game runs); false once the game is to stop.
  std::function<bool()> step_;
  bool inFrame_ = false;
  bool standstill_ = false;  // the next frame's step is 0
  bool stopped_ = false;
  // Start-up: what needs no window (the fonts, the scene), what opens it and sends the
  // programs to the compiler, then what needs both; the first frame comes after the last.
  StartSteps startContent_, startWindow_, startLast_;
  std::unique_ptr<render::ProgramBatch> programs_;
  bool started_ = false;
  bool startFailed_ = false;
  // The frames' own count and clock.
  struct Loop {
    bool fixedStep = false;  // --frames or --seconds: a fixed step, as fast as it goes
    Clock::time_point last;  // when the last step of time was taken
    double frameSeconds = 0;  // simulate and draw, over every frame
    int frames = 0;
    bool quit = false;
    bool soundOpened = false;  // at the first gesture, where the host waits for one
    int rc = 0;                // a frame's failure, for the run's exit status
    std::FILE* frameLog = nullptr;
  } loop_;
};

App::~App() {
  host_.SetPause(nullptr);
  host_.Closing();
  if (pad_) SDL_GameControllerClose(pad_);
  if (audio_) SDL_CloseAudioDevice(audio_);
  for (auto& [n, t] : icons_) glDeleteTextures(1, &t);
  if (gl_) SDL_GL_DeleteContext(gl_);
  windowMemory_.Save(window_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool App::OpenWindow(std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // Touches come as finger events only; mouse clicks as mouse events: no tap arrives twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  StartMark("process to window");
  if (!StartVideo(error)) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  int w = 540, h = 960;
  if (!options_.size.empty()) {
    ParseSize(options_.size, w, h);  // checked before anything started
  } else {
    // A phone-shaped window that fits the screen it opens on.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200 && usable.h < h + 80) {
      h = usable.h - 80;
      w = h * 9 / 16;
    }
  }
  // A person's window opens as they left it; test-driven runs keep to the sizes they ask for.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  bool full = options_.fullscreen;
  if (options_.frames == 0 && options_.script.empty()) windowMemory_.Open(host_.WindowMemoryPath());
  windowMemory_.Recall(!options_.size.empty(), options_.fullscreen || options_.windowed, x, y, w, h, full);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (full) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Dial Brawl", x, y, w, h, flags);
  if (!window_) {
    error = std::string("no window can be opened: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, render::kMinWindowWidth, render::kMinWindowHeight);
  return true;
}

bool App::OpenContext(std::string& error) {
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  LeaveField();
  return true;
}

void App::OpenAudioDriver() { audioDriver_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

void App::OpenAudio() {
  if (audioDriver_) {
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_) {
      mixer_ = std::make_unique<Mixer>(have.freq);
      SDL_PauseAudioDevice(audio_, 0);
      return;
    }
  }
  std::cerr << "dialbrawl: no audio device (" << SDL_GetError() << "); the game runs silent\n";
}

void App::OpenController(int index) {
  if (pad_ || !SDL_IsGameController(index)) return;
  pad_ = SDL_GameControllerOpen(index);
  if (!pad_) return;
  rumble_ = true;
  // A landed blow (while the player's Vibration setting is on, which the game minds).
  buzz_ = world_.events().Subscribe<game::Buzz>([this](const game::Buzz&) {
    if (pad_) SDL_GameControllerRumble(pad_, 0x6000, 0xC000, 180);
  });
}

render::SpriteTexture App::SpriteFor(const pf::Sprite& s) {
  render::SpriteTexture t;
  if (!s.portraitOf.empty()) {
    t.id = portraits_.Get(renderer_, content::PackOf(world_), s.portraitOf);
    t.keepAspect = t.rounded = t.id != 0;
    if (t.id) return t;
  }
  if (GLuint icon = IconFor(s.name)) {
    t.id = icon;
    t.keepAspect = true;
    return t;
  }
  if (s.texture) t.id = renderer_.TextureFor(s.texture);
  return t;
}

GLuint App::IconFor(std::string_view name) {
  std::string key(name);
  auto it = icons_.find(key);
  if (it != icons_.end()) return it->second;
  const int size = IconSize(key);
  return icons_[key] = IconTexture(size, render::IconPixels(key, size));
}

// Start-up's lists, in the order they run: the content (needs no window), the window and its
// programs, then what needs both.
void App::PlanStart(int sceneIndex) {
  for (StartSteps* steps : {&startContent_, &startWindow_, &startLast_})
    steps->OnEnded([](const std::string& name) { StartMark(name.c_str()); });
  PlanContent(sceneIndex);
  PlanWindow();
  PlanLinks();
  if (host_.StartStepMilliseconds() > 0) PlanFirstFrameAhead();
}

void App::PlanContent(int sceneIndex) {
  using R = StartSteps::Result;
  // Neither side needs the other, and each takes a good part of start-up: a host with a thread
  // for it runs them side by side. Nothing else touches the world, the font or the renderer's
  // caches meanwhile.
  startContent_.Add("fonts", [this](bool, std::string& error) {
    std::string regular, bold;
    render::Font::DefaultPaths(regular, bold);
    return font_.Load(regular, bold, error) ? R::Done : R::Failed;
  });
  // Where start-up is cut into frames, what the scene's build would make first (every body's
  // meshes, every sound) is made ahead, a piece a step; elsewhere the build makes it, the sounds
  // side by side on the cores. Either way the scene gets the same, made once per process.
  if (host_.StartStepMilliseconds() > 0) PlanContentAhead();
  startContent_.Add(
      "scene build",
      [this, sceneIndex](bool, std::string&) {
        world_.LoadSceneNow(sceneIndex);
        return R::Done;
      },
      StartSteps::Company::Alone);
  // Where start-up is cut into frames, a few meshes or textures a step, so no step of the page
  // holds it up for all of them.
  startContent_.Add("meshes and textures", [this](bool mayWait, std::string&) {
    const double budget = host_.StartStepMilliseconds();
    if (mayWait || budget <= 0) {
      renderer_.Prepare(world_);
      return R::Done;
    }
    const double until = startContent_.Now() + budget;
    return renderer_.Prepare(world_, [&] { return startContent_.Now() >= until; }) ? R::Done : R::Again;
  });
}

void App::PlanContentAhead() {
  using R = StartSteps::Result;
  startContent_.Add(
      "bodies",
      [](bool, std::string&) {
        art::PrepareBodies(art::Detail::Near);
        return R::Done;
      },
      StartSteps::Company::Alone);
  startContent_.Add("crowd bodies", [](bool, std::string&) {
    art::PrepareBodies(art::Detail::Far);
    return R::Done;
  });
  for (const scenes::Preparation& piece : scenes::Preparations())
    startContent_.Add(piece.name, [make = piece.make](bool, std::string&) {
      make();
      return R::Done;
    });
  // A sound a slice at a time: the longest take a good part of a frame each.
  for (std::string_view name : art::SoundNames())
    startContent_.Add("sound " + std::string(name),
                      [this, making = std::make_shared<art::SoundMaking>(name)](bool, std::string&) {
                        const double until = startContent_.Now() + host_.StartStepMilliseconds();
                        return making->Make([&] { return startContent_.Now() >= until; }) ? R::Done : R::Again;
                      });
}

void App::PlanWindow() {
  using R = StartSteps::Result;
  // Two steps: making the GL context is the page's longest single call, best in a task of its own.
  startWindow_.Add("window", [this](bool, std::string& error) { return OpenWindow(error) ? R::Done : R::Failed; });
  startWindow_.Add(
      "GL context",
      [this](bool, std::string& error) {
        host_.BeforeContext();
        return OpenContext(error) ? R::Done : R::Failed;
      },
      StartSteps::Company::Alone);
  startWindow_.Add(
      "drawing surface",
      [this](bool, std::string&) {
        host_.AfterContext();
        return R::Done;
      },
      StartSteps::Company::Alone);
  // The programs are named first and made later (ProgramBatch): where start-up is cut into
  // frames, all are handed to the driver at once, compiled beside the content's steps, and their
  // links asked a few a step after those, so that no frame of the page waits for all of them.
  startWindow_.Add(
      "arena target",
      [this](bool mayWait, std::string&) {
        render::SetProgramCacheDir(host_.ProgramCacheDir());
        programs_ = std::make_unique<render::ProgramBatch>(DriverCompilesInParallel());
        // Where start-up is cut into frames, the arena's target is made now: its check waits on
        // the driver for all that was sent before it, and nothing much has been yet.
        if (!mayWait) {
          WindowBox();
          renderer_.ReserveTarget(drawableW_, drawableH_);
        }
        return R::Done;
      },
      StartSteps::Company::Alone);
  startWindow_.Add("programs sent", [this](bool mayWait, std::string& error) {
    const bool sent = renderer_.Init(error) && ui_.Init(font_, error);
    programs_->Close();
    // Every program at once, for the GPU process to compile while the content is made.
    if (!mayWait) programs_->SendAll();
    ui_.spriteTexture = [this](const pf::Sprite& s) { return SpriteFor(s); };
    ui_.iconTexture = [this](std::string_view n) { return IconFor(n); };
    return sent ? R::Done : R::Failed;
  });
}

void App::PlanLinks() {
  using R = StartSteps::Result;
  // Where start-up is cut into frames, a few links are asked after a step: asking one waits on
  // the driver, all of them together held the page up for a long task.
  startLast_.Add("programs linked", [this](bool mayWait, std::string& error) {
    if (!mayWait && !programs_->Advance()) return R::Again;
    bool done = true, linked = true;
    if (mayWait) {
      linked = programs_->Finish(error);
    } else {
      const double until = startLast_.Now() + host_.StartStepMilliseconds();
      linked = programs_->FinishSome([&] { return startLast_.Now() >= until; }, done, error);
    }
    if (!done) return R::Again;
    programs_.reset();
    return linked ? R::Done : R::Failed;
  });
}

void App::PlanFirstFrameAhead() {
  using R = StartSteps::Result;
  // The first frame's draws are rehearsed before it, the arena's as soon as its programs are
  // linked, so that the GPU makes what it needs for them while the pictures are painted: made
  // by the first frame itself, what they make on the way (each program's uniform table, the
  // glyphs, the buffers, and in a browser's software GPU each shader's machine code) held it up.
  auto rehearse = [this](const char* name, bool arena) {
    startLast_.Add(
        name,
        [this, arena](bool, std::string&) {
          Rehearse(arena);
          return R::Done;
        },
        StartSteps::Company::Alone);
  };
  rehearse("arena rehearsed", true);
  startLast_.Add("pictures", [this, p = std::make_shared<StartPictures>()](bool, std::string&) { return PaintPictures(*p); });
  // Then the canvas's first draws, once its pictures are made.
  rehearse("canvas rehearsed", false);
  // The first frame waits, without holding the page, for the GPU to have done the rehearsals:
  // shown at once, it would wait for them itself, and so would the page's next frame.
  startLast_.Add("rehearsals drawn", [this, fence = GLsync{}, since = 0.0](bool, std::string&) mutable {
    return AwaitRehearsals(fence, since);
  });
}

// The pictures the canvas shows (icons, portraits, textures), made ahead, as many a frame as
// the host's budget allows, a big icon a band of rows at a time: made by the frame that first
// shows them, they would hold it up all together (the first frame most). Those shown first
// come first, then those of the panels shown later. Each is kept by its name, so the frame
// that draws it finds it made. Only where start-up is cut into frames: elsewhere the first
// frame makes what it shows, sooner than all of them.
StartSteps::Result App::PaintPictures(StartPictures& p) {
  using R = StartSteps::Result;
  if (!p.listed) {
    p.listed = true;
    for (const render::UiNode& n : render::CollectUi(world_))
      if (auto* img = n.object->GetComponent<pf::Image>(); img && img->sprite) p.left.push_back(img->sprite);
    for (pf::Component* c : world_.components())
      if (auto* img = dynamic_cast<pf::Image*>(c); img && img->sprite) p.left.push_back(img->sprite);
    std::reverse(p.left.begin(), p.left.end());
  }
  const double until = startLast_.Now() + host_.StartStepMilliseconds();
  while (!p.left.empty() && startLast_.Now() < until) {
    const pf::Sprite& s = *p.left.back();
    if (s.portraitOf.empty() && !icons_.contains(s.name)) {
      const int size = IconSize(s.name);
      if (!p.icon) p.icon = std::make_unique<render::IconPainting>(s.name, size);
      if (!p.icon->Paint(16)) continue;
      icons_[s.name] = IconTexture(size, p.icon->Take());
      p.icon.reset();
    }
    SpriteFor(s);
    p.left.pop_back();
  }
  return p.left.empty() ? R::Done : R::Again;
}

StartSteps::Result App::AwaitRehearsals(GLsync& fence, double& since) {
  using R = StartSteps::Result;
  if (!fence) {
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    since = startLast_.Now();
  }
  GLint status = GL_SIGNALED;
  if (fence) glGetSynciv(fence, GL_SYNC_STATUS, 1, nullptr, &status);
  // Asked once a display frame meanwhile, not in a loop of empty tasks (the end of start-up
  // sets the pace of play); a driver that never says is not waited for past two seconds.
  if (status != GL_SIGNALED && startLast_.Now() - since < 2000) {
    SDL_GL_SetSwapInterval(1);
    return R::Again;
  }
  if (fence) glDeleteSync(fence);
  fence = nullptr;
  return R::Done;
}

bool App::RunStart(std::string& error) {
  using R = StartSteps::Result;
  R r = R::Done;
  if (const double budget = host_.StartStepMilliseconds(); budget > 0) {
    // One after the other, the page given back to its browser once a step ends past the budget.
    const double until = startWindow_.Now() + budget;
    bool ranInFrame = false;
    for (StartSteps* steps : {&startWindow_, &startContent_, &startLast_})
      if (r == R::Done) r = steps->Run(until, error, &ranInFrame);
  } else {
    std::string contentError;
    R content = R::Failed;
    host_.Together([&] { content = startContent_.Run(StartSteps::kNoLimit, contentError); },
                   [&] { r = startWindow_.Run(StartSteps::kNoLimit, error); });
    if (r == R::Done && content != R::Done) {
      error = contentError;
      r = R::Failed;
    }
    if (r == R::Done) r = startLast_.Run(StartSteps::kNoLimit, error);
  }
  if (r == R::Failed) {
    startFailed_ = true;
    host_.StartFailed(error);
    return false;
  }
  if (r == R::Done) {
    started_ = true;
    // Fixed-step runs for tests go as fast as they can; play follows the display. Set once
    // start-up is done: in the page this paces the browser's calls, which start-up has its own way.
    swapPaces_ = SDL_GL_SetSwapInterval(options_.frames > 0 ? 0 : 1) == 0;
    if (SDL_DisplayMode mode; SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) displayHz_ = mode.refresh_rate;
    host_.WindowOpened();
  }
  return true;
}

void App::OpenSettings() {
  recorder_.Record(world_, runner::ScriptCommand::Kind::Settings);
  runner::ShowSettingsOnce(world_);
}

void App::PauseFromHost() {
  // A fixed-step run plays the same whatever happens to its window or page.
  if (options_.frames > 0 || stopped_) return;
  controls_.push_back({Control::Kind::Settings});
  // Between frames (a page's events): the pause takes hold at once, in a frame that lets no
  // time pass, so the replay meets it in an input step as it does every other input.
  if (inFrame_ || !step_ || !started_) return;
  standstill_ = true;
  if (!step_()) stopped_ = true;
}

bool App::PressAsTap(std::string_view name) {
  pf::Button* b = render::ReachableButton(render::CollectUi(world_), name);
  if (!b) return false;
  recorder_.Record(world_, runner::ScriptCommand::Kind::Tap, b->object().name());
  return b->Click();
}

void App::LeaveField() {
  focused_ = {};
  SDL_StopTextInput();
  SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
}

// QUIT, under the pause panel's card, wherever the window's shape puts the card.
pf::UIRect::Rect App::QuitButton() const {
  const pf::Object* card = world_.FindByName("SettingsCard", true);
  const pf::UIRect* r = card ? card->GetComponent<pf::UIRect>() : nullptr;
  const pf::UIRect::Rect c = r ? r->CanvasRect() : pf::UIRect::Rect{100, 360, 520, 560};
  return {c.x + (c.w - 320) / 2, c.y - 95, 320, 80};
}

void App::TapCanvas(float cx, float cy) {
  if (overlays_.Tap(cx, cy)) return;
  if (QuitOffered() && QuitButton().Contains(cx, cy)) {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    return;
  }
  std::vector<render::UiNode> nodes = render::CollectUi(world_);
  render::UiHit hit = render::HitTest(nodes, cx, cy);
  if (hit.field) {
    if (focused_.Get() != hit.field) {
      focused_ = pf::Ref<pf::InputField>(hit.field);
      SDL_StartTextInput();
    }
  } else if (focused_.Get()) {
    LeaveField();
  }
  if (hit.button) {
    recorder_.Record(world_, runner::ScriptCommand::Kind::Tap, hit.button->object().name());
    hit.button->Click();
  }
}

void App::InputPhase(pf::World& w) {
  recorder_.InputStep(w);
  // The script first, as the headless runner plays it: its commands land on the same frame.
  if (!script_.empty() && !script_.quit() && script_.InputStep(w)) {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
  }
  using RK = runner::ScriptCommand::Kind;
  // The field's text as the keys leave it, set on the field (and recorded) before anything
  // else acts on it: a tap, the field letting go of the keyboard, the end of the frame's input.
  pf::InputField* field = nullptr;
  std::string draft;
  auto setField = [&] {
    if (field && draft != field->text()) {
      runner::ScriptCommand typed;
      typed.kind = RK::Type;
      typed.target = field->object().name();
      typed.args.emplace_back(draft);
      recorder_.Record(w, typed);
      field->SetText(draft);
    }
    // A field whose panel closed has no keyboard.
    if (pf::InputField* f = focused_.Get(); f && !f->object().activeInHierarchy()) LeaveField();
    field = focused_.Get();
    draft = field ? field->text() : std::string();
  };
  setField();
  auto act = [&](Control::Kind kind) {
    switch (kind) {
      // Escape closes an ad or the rating dialog, else toggles the pause panel.
      case Control::Kind::Back:
        if (overlays_.active()) overlays_.Back();
        else if (pf::Object* panel = world_.FindByName("settings", true); panel && panel->activeInHierarchy())
          PressAsTap("ResumeButton");
        else OpenSettings();
        break;
      // Enter confirms the name panel where it shows; Space, Enter and the gamepad's A are the
      // attack tap. Each acts only where a tap would reach, so nothing happens behind a panel.
      case Control::Kind::Confirm:
        if (!overlays_.active() && !PressAsTap("NameConfirm")) PressAsTap("TapArea");
        break;
      case Control::Kind::Attack:
        if (!overlays_.active()) PressAsTap("TapArea");
        break;
      case Control::Kind::Settings:
        OpenSettings();
        break;
      default:
        break;
    }
  };
  // Taps meet the canvas as the last frame showed it.
  render::Letterbox box = render::FitRegion(static_cast<float>(windowW_), static_cast<float>(windowH_), shown_.x, shown_.y, shown_.w, shown_.h);
  // Taken out first: what they do may ask for more (a tap that opens an ad).
  std::vector<Control> controls;
  controls.swap(controls_);
  for (const Control& c : controls) {
    switch (c.kind) {
      case Control::Kind::Tap: {
        float cx, cy;
        setField();
        if (box.WindowToCanvas(c.x, c.y, cx, cy)) TapCanvas(cx, cy);
        setField();
        break;
      }
      case Control::Kind::Text:
        if (field) draft += c.text;
        break;
      case Control::Kind::KeyDown:
        if (field) {
          // The name field has the keyboard: Enter and Escape leave it (Enter also confirms the
          // name), nothing else reaches the game.
          if (c.key == SDLK_BACKSPACE) RemoveLastCharacter(draft);
          if (c.key == SDLK_RETURN || c.key == SDLK_KP_ENTER || c.key == SDLK_ESCAPE) {
            setField();
            LeaveField();
            field = nullptr;
            if (c.key != SDLK_ESCAPE) act(Control::Kind::Confirm);
          }
          break;
        }
        if (c.repeat) break;
        if (auto key = MapKey(c.key)) {
          recorder_.Record(w, RK::KeyDown, pf::KeyName(*key));
          w.input().Press(*key);
        }
        if (c.key == SDLK_SPACE) act(Control::Kind::Attack);
        if (c.key == SDLK_RETURN || c.key == SDLK_KP_ENTER) act(Control::Kind::Confirm);
        if (c.key == SDLK_ESCAPE) act(Control::Kind::Back);
        break;
      case Control::Kind::KeyUp:
        if (field) break;
        if (auto key = MapKey(c.key)) {
          recorder_.Record(w, RK::KeyUp, pf::KeyName(*key));
          w.input().Release(*key);
        }
        break;
      default:
        act(c.kind);
        break;
    }
  }
  setField();
}

void App::HandleEvent(const SDL_Event& e, bool& quit) {
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      break;
    case SDL_WINDOWEVENT:
      windowMemory_.Observe(window_);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) hadFocus_ = true;
      // Coming back finds the game paused on its settings panel. Not in a fixed-step run
      // (--frames, --seconds): it plays the same whatever the desktop does with the focus.
      if (((e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && hadFocus_) || e.window.event == SDL_WINDOWEVENT_MINIMIZED) &&
          options_.frames == 0)
        controls_.push_back({Control::Kind::Settings});
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        controls_.push_back({Control::Kind::Tap, static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      break;
    case SDL_FINGERDOWN:
      controls_.push_back(
          {Control::Kind::Tap, e.tfinger.x * static_cast<float>(windowW_), e.tfinger.y * static_cast<float>(windowH_)});
      break;
    case SDL_TEXTINPUT: {
      Control typed{Control::Kind::Text};
      typed.text = e.text.text;
      controls_.push_back(std::move(typed));
      break;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_F11 && !e.key.repeat) {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      Control key{Control::Kind::KeyDown};
      key.key = k;
      key.repeat = e.key.repeat != 0;
      controls_.push_back(key);
      break;
    }
    case SDL_KEYUP: {
      Control key{Control::Kind::KeyUp};
      key.key = e.key.keysym.sym;
      controls_.push_back(key);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && SDL_GameControllerGetJoystick(pad_) &&
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        buzz_.Reset();
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) {
        controls_.push_back({overlays_.active() ? Control::Kind::Back : Control::Kind::Attack});
      }
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B && overlays_.active()) controls_.push_back({Control::Kind::Back});
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) controls_.push_back({Control::Kind::Settings});
      break;
    default:
      break;
  }
}

render::Viewport App::ArenaFrame() const {
  const render::Letterbox box = render::FitCanvas(static_cast<float>(drawableW_), static_cast<float>(drawableH_));
  render::Viewport v;
  v.x = static_cast<int>(box.x + 0.5f), v.w = static_cast<int>(box.w + 0.5f), v.h = static_cast<int>(box.h + 0.5f);
  v.y = drawableH_ - static_cast<int>(box.y + 0.5f) - v.h;
  return v;
}

render::Letterbox App::WindowBox() {
  SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
  // Menus in a window wider than tall are laid out along its width; an ad keeps the portrait canvas.
  shown_ = layout_.Arrange(world_, static_cast<float>(drawableW_), static_cast<float>(drawableH_), !overlays_.active());
  return render::FitRegion(static_cast<float>(drawableW_), static_cast<float>(drawableH_), shown_.x, shown_.y, shown_.w, shown_.h);
}

void App::Rehearse(bool arena) {
  render::Letterbox box = WindowBox();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableW_, drawableH_);
  std::vector<render::Label> labels;
  if (arena) {
    renderer_.DrawScene(world_, {0, 0, drawableW_, drawableH_}, ArenaFrame(), labels);
    renderer_.StretchArena();
  } else {
    ui_.Begin(drawableW_, drawableH_, box);
    std::vector<render::UiNode> nodes = render::CollectUi(world_);
    ui_.DrawCanvas(nodes, focused_.Get(), world_.time().unscaledTime);
    ui_.End();
  }
}

void App::Draw(pf::World& w) {
  render::Letterbox box = WindowBox();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableW_, drawableH_);
  std::vector<render::Label> labels;
  static const bool profile = std::getenv("DIALBRAWL_PROFILE_DRAW") != nullptr;
  static bool first = true;
  if (first) StartMark("first simulate");
  auto t0 = std::chrono::steady_clock::now();
  // The arena covers the whole window (and clears its own depth): where the canvas leaves
  // bars, they show more of the arena, not black.
  renderer_.DrawScene(w, {0, 0, drawableW_, drawableH_}, ArenaFrame(), labels);
  if (first) StartMark("first arena sent");
  if (profile) {
    glFinish();
    static double total = 0;
    static int n = 0;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (++n % 100 == 0) std::cerr << "arena " << total / n * 1000 << " ms\n";
  }
  ui_.Begin(drawableW_, drawableH_, box);
  ui_.DrawLabels(labels);
  std::vector<render::UiNode> nodes = render::CollectUi(w);
  ui_.DrawCanvas(nodes, focused_.Get(), w.time().unscaledTime);
  ui_.DrawItems(overlays_.Items());
  if (QuitOffered()) {
    render::DrawItem back;
    back.r = QuitButton();
    back.color = {0.45f, 0.18f, 0.2f, 1};
    back.radius = 18;
    render::DrawItem words;
    words.kind = render::DrawItem::Kind::Text;
    words.r = back.r;
    words.text = world_.language().Say(pf::Tr("QUIT"));
    words.fontSize = 38;
    ui_.DrawItems({back, words});
  }
  // The canvas is laid out (its letters, icons and portraits made) while the arena is shaded.
  renderer_.StretchArena();
  ui_.End();
  if (first) StartMark("first canvas sent");
  first = false;
}

void App::FeedAudio(float seconds) {
  if (!audio_ || !mixer_) return;
  // Keep a little ahead of the device: enough for a slow frame, little enough to feel instant.
  const auto rate = static_cast<float>(mixer_->outputRate());
  const auto queued = static_cast<float>(SDL_GetQueuedAudioSize(audio_) / sizeof(float));
  const float target = rate * (0.05f + std::min(seconds, 0.1f));
  if (queued >= target) return;
  auto frames = static_cast<size_t>(target - queued);
  mixBuffer_.assign(frames, 0.0f);
  mixer_->Mix(world_.audioSources(), world_.audio(), mixBuffer_.data(), frames);
  SDL_QueueAudio(audio_, mixBuffer_.data(), static_cast<Uint32>(frames * sizeof(float)));
}

bool App::WriteScreenshot(const std::string& path, std::string& error) {
  std::vector<uint8_t> px(static_cast<size_t>(drawableW_) * static_cast<size_t>(drawableH_) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, drawableW_, drawableH_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom up; the picture's run top down.
  const size_t row = static_cast<size_t>(drawableW_) * 4;
  for (int y = 0; y < drawableH_ / 2; ++y)
    std::swap_ranges(px.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * row),
                     px.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                     px.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(drawableH_ - 1 - y) * row));
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  if (!stbi_write_png(path.c_str(), drawableW_, drawableH_, 4, px.data(), static_cast<int>(row))) {
    error = "cannot write the screenshot " + path;
    return false;
  }
  return true;
}

// Start-up, the frames and the end, as named steps: each returns 0 to go on, else the run's
// exit status (2 for what the command line asked wrongly, 1 for what failed), with `error` set.
int App::Run(std::string& error) {
  int sceneIndex = 0;
  if (int status = CheckRequest(sceneIndex, error)) return status;
  EchoLog();
  if (int status = OpenProfileAndOutputs(error)) return status;
  if (int status = StartReplay(sceneIndex, error)) return status;
  world_.SetInputPhase([this](pf::World& w) { InputPhase(w); });
  world_.SetDrawHook([this](pf::World& w) { Draw(w); });
  world_.render().posesDrawn = true;
  StartMark("profile and services");
  PlanStart(sceneIndex);
  RunFrames(error);
  return Finish(error);
}

int App::CheckRequest(int& sceneIndex, std::string& error) {
  if (int w, h; !options_.size.empty() && !ParseSize(options_.size, w, h)) {
    // The command line checks it first; this guards other callers.
    error = "--size wants WIDTHxHEIGHT from " + std::to_string(render::kMinWindowWidth) + "x" + std::to_string(render::kMinWindowHeight) +
            " to " + std::to_string(render::kMaxWindowSide) + "x" + std::to_string(render::kMaxWindowSide) + ", not \"" + options_.size + "\"";
    return 2;
  }
  StartMark("game called");
  // The scene named is checked before anything is written or opened.
  scenes::Register(world_, {options_.dev});
  matchWatch_ = std::make_unique<runner::MatchWatch>(world_);
  StartMark("scene registry");
  if (!runner::ResolveScene(world_, options_.scene, sceneIndex, error)) return 2;
  // After the usage errors, before the profile is opened: a game that cannot show itself
  // writes nothing.
  if (!host_.CanShow(error)) return 1;
  return 0;
}

void App::EchoLog() {
  // The terminal shows warnings; the game's own diagnostic lines ("Meter Speed: 2.3") only when
  // asked for with DIALBRAWL_LOG=debug. The trace keeps them all either way.
  const char* logLevel = std::getenv("DIALBRAWL_LOG");
  const bool debugLines = logLevel && std::string_view(logLevel) == "debug";
  world_.log().SetEcho([debugLines](pf::Log::Level level, std::string_view m) {
    if (level == pf::Log::Level::Warning) std::cerr << "dialbrawl: warning: " << m << "\n";
    else if (debugLines) std::cerr << "dialbrawl: " << m << "\n";
  });
}

int App::OpenProfileAndOutputs(std::string& error) {
  // The outputs are opened once the profile is open and locked, and none may be the profile:
  // a game refused its profile cuts nothing, and a trace or replay aimed at it is refused. What
  // is traced meanwhile is kept for the trace.
  std::ostringstream early;
  if (!options_.trace.empty()) world_.trace().SetSink(&early);
  if (options_.pack) content::UsePack(world_, options_.pack);
  runner::ProfileNotice notice;
  if (int status = 1; !host_.OpenProfile(world_, options_, error, status, notice)) return status;
  // The system's language until the player picks one on the pause card (platform/language.h).
  world_.language().SetFolder(runner::LocaleFolder());
  world_.language().SetSystemPreference(runner::SystemLanguages());
  world_.language().Follow(world_);
  overlays_.SetLanguage(&world_.language());
  if (!options_.trace.empty()) {
    if (!host_.OutputAllowed(options_.trace, "trace", error)) return 2;
    std::ostream* trace = &std::cout;
    if (options_.trace != "-") {
      traceFile_.open(options_.trace, std::ios::binary | std::ios::trunc);
      if (!traceFile_) {
        error = "cannot write the trace to " + options_.trace;
        return 2;
      }
      trace = &traceFile_;
    }
    *trace << early.str();
    world_.trace().SetSink(trace);
  }
  if (!options_.record.empty()) {
    if (!host_.OutputAllowed(options_.record, "replay", error)) return 2;
    if (options_.record != "-") {
      recordFile_.open(options_.record, std::ios::binary | std::ios::trunc);
      if (!recordFile_) {
        error = "cannot write the replay to " + options_.record;
        return 2;
      }
    }
  }
  if (!options_.screenshot.empty() && !host_.OutputAllowed(options_.screenshot, "screenshot", error)) return 2;
  if (options_.services && !options_.services(world_, error)) return 2;
  // Said once, in the game: the log is not where a player looks.
  if (!notice.empty()) {
    overlays_.ShowNotice(world_.language().Say(notice.message));
    if (world_.trace().wanted()) world_.trace().Emit("notice", {{"value", notice.words}});
  }
  return 0;
}

int App::StartReplay(int sceneIndex, std::string& error) {
  host_.InstallServices(world_, overlays_, recorder_);
  // The replay starts with what the game starts from. Script lines that steer the local
  // services only are left out: the window's own services answer, and the replay keeps
  // their answers; the end line stands for a quit.
  recorder_.Start(options_.seed, sceneIndex, options_.dev, host_.KeepsProfile(), content::PackOf(world_).hash);
  host_.KeepReplay(recorder_);
  overlays_.SetRecorder(&recorder_, &world_);
  script_.OnRun([this](const runner::ScriptCommand& c) {
    using SK = runner::ScriptCommand::Kind;
    if (c.kind != SK::Ad && c.kind != SK::Net && c.kind != SK::Quit) recorder_.Record(world_, c);
  });
  if (!options_.script.empty()) {
    runner::ParsedScript script;
    if (!runner::ReadScript(options_.script, script, error)) return 2;
    // A fixed-step run counts the runner's clock as headless does; play follows the wall clock.
    script_.Play(std::move(script), options_.frames > 0 ? kFixedStep : 0);
    script_.RunSetup(world_);
  }
  return 0;
}

void App::RunFrames(std::string& error) {
  loop_.fixedStep = options_.frames > 0;
  // DIALBRAWL_FRAME_LOG=FILE writes, a line a frame for the benchmark, the frame's simulate-and-draw
  // milliseconds and the CPU milliseconds this thread spent on them (without the waits for the rasteriser).
  if (const char* path = std::getenv("DIALBRAWL_FRAME_LOG")) loop_.frameLog = std::fopen(path, "w");
  // A line a frame as it ends, so a watcher (a test waiting for the first frames) reads it live.
  if (loop_.frameLog) std::setvbuf(loop_.frameLog, nullptr, _IOLBF, 0);
  loop_.last = Clock::now();
  // A host may run a frame between its own (a page's pause): it must know whether one is running.
  // Start-up's steps come first, in the host's frames; the first frame's step counts from their end.
  step_ = [this, &error]() -> bool {
    if (stopped_) return false;
    inFrame_ = true;
    bool more = true;
    // A host that cuts start-up into its frames gets the one that ended it back, too.
    const bool startFrame = !started_ && host_.StartStepMilliseconds() > 0;
    if (!started_) {
      more = RunStart(error);
      loop_.last = Clock::now();
    }
    if (started_ && more && !startFrame) more = Frame(error);
    inFrame_ = false;
    stopped_ = !more;
    return more;
  };
  host_.SetPause([this] { PauseFromHost(); });
  host_.RunFrames(step_);
  host_.SetPause(nullptr);
  step_ = nullptr;
  if (loop_.frameLog) std::fclose(loop_.frameLog);
  loop_.frameLog = nullptr;
}

bool App::Frame(std::string& error) {
  const auto frameStart = Clock::now();
  bool gesture = false;
  if (!TakeEvents(gesture)) return false;
  if (options_.still && loop_.frames == 0) PlayToStill();
  const double dt = options_.still ? 0 : NextStep();
  if (!options_.still) {
    recorder_.Step(world_.time().frameCount + 1, dt);
    overlays_.Advance(static_cast<float>(dt));
  }
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  if (options_.still) Draw(world_);
  else world_.Frame(dt);
  // After the frame took the touch in (a tapped name field takes the keys typed next) and
  // before its sound is mixed, so the sound of what the touch pressed is heard.
  if (host_.SoundAtFirstGesture() && gesture && !loop_.soundOpened) {
    loop_.soundOpened = true;
    OpenAudioDriver();
    OpenAudio();
    StartMark("audio at first gesture");
  }
  luminance_.Frame(drawableW_, drawableH_);
  ++loop_.frames;
  if (!options_.still) FeedAudio(static_cast<float>(dt));
  KeepPace();
  const bool lastFrame = loop_.fixedStep && loop_.frames >= options_.frames;
  if (lastFrame && !options_.screenshot.empty() && !WriteScreenshot(options_.screenshot, error)) {
    loop_.rc = 1;
    return false;
  }
  SDL_GL_SwapWindow(window_);
  if (loop_.frames == 1) StartMark("first swap");
  host_.FrameSent();
  OpenDevices(loop_.frames);
  ReportHeld();
  const double spent = std::chrono::duration<double>(Clock::now() - start).count();
  loop_.frameSeconds += spent;
  if (loop_.frameLog) std::fprintf(loop_.frameLog, "%.3f %.3f\n", spent * 1000, (ThreadCpuSeconds() - cpuStart) * 1000);
  // Swaps that do not wait for the display: the frame is held to its pace here, after its work.
  if (!loop_.fixedStep && !swapPaces_)
    host_.HoldUntil(frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(pace_) / displayHz_)));
  return !lastFrame;
}

bool App::TakeEvents(bool& gesture) {
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  host_.BeforeEvents(loop_.frames);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    gesture = gesture || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN || e.type == SDL_KEYDOWN;
    HandleEvent(e, loop_.quit);
  }
  return !loop_.quit;
}

// The scene played to its moment as the headless export plays it: the same fixed step, the
// same count of frames, nothing drawn on the way; the frames drawn after show that moment held.
void App::PlayToStill() {
  const auto frames = static_cast<int64_t>(options_.stillAt / kFixedStep + 0.5);
  // The particles' bursts are kept by the renderer from the frames it meets: it meets these
  // undrawn, so the held picture shows them as aged as play would.
  world_.SetDrawHook([this](pf::World& w) { renderer_.FrameNotDrawn(w); });
  while (world_.time().frameCount < frames && !script_.quit()) {
    recorder_.Step(world_.time().frameCount + 1, kFixedStep);
    overlays_.Advance(static_cast<float>(kFixedStep));
    world_.Frame(kFixedStep);
  }
  world_.SetDrawHook([this](pf::World& w) { Draw(w); });
  StartMark("played to the still");
}

double App::NextStep() {
  const auto now = Clock::now();
  double dt = loop_.fixedStep ? kFixedStep : std::chrono::duration<double>(now - loop_.last).count();
  loop_.last = now;
  // A stalled frame (a dragged window) must not leap the fight forward.
  dt = std::clamp(dt, 0.0, 0.1);
  // Whole microseconds: the replay writes each step in a few digits and reads back the same one.
  if (!loop_.fixedStep) dt = std::round(dt * 1e6) / 1e6;
  if (standstill_) dt = 0;
  standstill_ = false;
  return dt;
}

void App::KeepPace() {
  // Play follows the display: every frame in a match, every other one in the idle menus.
  if (loop_.fixedStep) return;
  const int pace = DisplayFramesPerDraw(world_, overlays_.active(), *matchWatch_);
  if (pace != pace_) swapPaces_ = SDL_GL_SetSwapInterval(pace_ = pace) == 0;
}

// The sound card and the gamepads open once the first frame is on its way: the menu shows
// that much sooner, and nothing sounds or rumbles before it anyway. A host that cuts start-up
// into its frames gets them in frames of their own, after the first. A host whose sound may
// only start at the player's first touch or key opens it then (Frame).
void App::OpenDevices(int framesRun) {
  const bool cutStart = host_.StartStepMilliseconds() > 0;
  const bool soundAtGesture = host_.SoundAtFirstGesture();
  if (!soundAtGesture && framesRun == (cutStart ? 2 : 1)) {
    OpenAudioDriver();
    StartMark("audio driver");
  }
  if (!soundAtGesture && framesRun == (cutStart ? 3 : 1)) {
    OpenAudio();
    StartMark("audio");
  }
  if (framesRun == (cutStart ? 4 : 1)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      host_.DevicesOpened();
      for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
    }
    StartMark("gamepads");
  }
}

void App::ReportHeld() {
  // DIALBRAWL_RENDER_HELD=N prints, every N frames, what the renderer holds on the GPU: a long
  // session must not keep every match's meshes and textures (the tests read it).
  static const int every = std::getenv("DIALBRAWL_RENDER_HELD") ? std::atoi(std::getenv("DIALBRAWL_RENDER_HELD")) : 0;
  if (every <= 0 || loop_.frames % every != 0) return;
  const render::Renderer3D::Held h = renderer_.held();
  std::cerr << "render held at frame " << loop_.frames << ": " << h.meshes << " meshes, " << h.textures << " textures, "
            << h.batches << " batches, " << h.gone << " gone\n";
}

int App::Finish(std::string& error) {
  if (startFailed_) return 1;
  int rc = loop_.rc;
  if (!options_.record.empty()) {
    std::ostream& out = options_.record == "-" ? std::cout : recordFile_;
    out << recorder_.Finished();
    out.flush();
    if (!out && rc == 0) {
      error = "cannot write the replay to " + options_.record;
      rc = 1;
    }
  }
  if (loop_.fixedStep) {
    glFinish();
    StartMark("last frame drawn");
  }
  if (rc != 0) return rc;
  // A trace that could not be written (a full disk, /dev/full) is a failed run, not a success.
  if (traceFile_.is_open() && !traceFile_.flush()) {
    error = "cannot write the trace to " + options_.trace;
    return 1;
  }
  if (loop_.fixedStep)
    std::cout << "frames " << loop_.frames << ", " << (loop_.frameSeconds / std::max(1, loop_.frames) * 1000)
              << " ms a frame (simulate and draw)\n";
  return 0;
}

}  // namespace

int RunWithHost(const Options& options, Host& host, std::string& error) {
  App app(options, host);
  return app.Run(error);
}

}  // namespace desktop
