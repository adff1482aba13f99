// The window's remembered size, place and full-screen state between runs, kept in
// the user's config folder (dialbrawl/window.ini), never in the profile.
#pragma once

#include <string>
#include <vector>

struct SDL_Window;

namespace desktop {

struct WindowState {
  bool hasSize = false;  // width and height, a pair
  int width = 0, height = 0;
  bool hasPosition = false;  // x and y of the window's inside, in desktop points, a pair
  int x = 0, y = 0;
  bool fullscreen = false;
};

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// $XDG_CONFIG_HOME/dialbrawl/window.ini, else ~/.config/dialbrawl/window.ini; "" when neither
// is known (and in the browser, which has no such folder).
std::string WindowStatePath();

// Lines "width=N", "height=N", "x=N", "y=N", "fullscreen=0|1". A line that is not one of
// them, a number that is not whole or lies beyond any screen, and a pair with one half
// missing are ignored: a damaged file gives a default window, never a broken one.
WindowState ParseWindowState(const std::string& text);
std::string FormatWindowState(const WindowState& state);

// Where the remembered window goes on today's screens (their usable areas): the size held
// between the smallest window and the largest screen, the position dropped (the window is
// centred) when not enough of the window would be on a screen to grab and move it.
WindowState PlaceOnScreens(const WindowState& remembered, const std::vector<ScreenRect>& screens);

// Remembers the window of a person's run. Off (does nothing) with an empty path: test-driven
// runs neither read nor write the file, so they play the same on every machine.
class WindowMemory {
 public:
  void Open(std::string path);
  // Before the window is made: the remembered size unless one was asked for, the place, and
  // full screen unless --fullscreen or --windowed chose already. Needs the video subsystem.
  void Recall(bool sizeGiven, bool modeGiven, int& x, int& y, int& width, int& height, bool& fullscreen);
  // After each window event: keeps the last size and place it had as an ordinary window.
  void Observe(SDL_Window* window);
  // On closing; a file that cannot be written is reported once on stderr and the game ends as usual.
  void Save(SDL_Window* window);

 private:
  std::string path_;
  WindowState state_;
};

}  // namespace desktop
