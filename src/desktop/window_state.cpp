// Reading, placing and writing the window's remembered size, place and full-screen state.
#include "desktop/window_state.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/user_dirs.h"
#include "render/letterbox.h"

namespace desktop {

namespace {

// Desktops are never this wide; larger numbers are damage (and SDL's own markers for
// "centred" and "anywhere" lie far beyond).
constexpr long kMaxCoordinate = 65536;
// How much of the window must lie on a screen for its title bar to be grabbed and moved.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 48;

std::string Trimmed(const std::string& text) {
  size_t from = text.find_first_not_of(" \t"), to = text.find_last_not_of(" \t");
  return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

// Digits with an optional minus, nothing else: "6e2", "600px" and "+600" are not sizes.
bool WholeNumber(const std::string& text, long lo, long hi, int& out) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("-0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

int Overlap(int a, int aLength, int b, int bLength) {
  return std::max(0, std::min(a + aLength, b + bLength) - std::max(a, b));
}

}  // namespace

std::string WindowStatePath() {
  const std::string dir = pf::UserDir("XDG_CONFIG_HOME", ".config");
  return dir.empty() ? "" : dir + "/dialbrawl/window.ini";
}

WindowState ParseWindowState(const std::string& text) {
  bool w = false, h = false, x = false, y = false;
  WindowState s;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Spaces around the two sides are allowed, as a hand-edited ini file has them.
    const std::string key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
    if (key == "width") w = WholeNumber(value, 1, render::kMaxWindowSide, s.width);
    else if (key == "height") h = WholeNumber(value, 1, render::kMaxWindowSide, s.height);
    else if (key == "x") x = WholeNumber(value, -kMaxCoordinate, kMaxCoordinate, s.x);
    else if (key == "y") y = WholeNumber(value, -kMaxCoordinate, kMaxCoordinate, s.y);
    else if (key == "fullscreen" && (value == "0" || value == "1")) s.fullscreen = value == "1";
  }
  s.hasSize = w && h;
  s.hasPosition = x && y;
  if (!s.hasSize) s.width = s.height = 0;
  if (!s.hasPosition) s.x = s.y = 0;
  return s;
}

std::string FormatWindowState(const WindowState& s) {
  std::string out = "# Dial Brawl's window, as it was last closed\n";
  if (s.hasSize) out += "width=" + std::to_string(s.width) + "\nheight=" + std::to_string(s.height) + "\n";
  if (s.hasPosition) out += "x=" + std::to_string(s.x) + "\ny=" + std::to_string(s.y) + "\n";
  out += std::string("fullscreen=") + (s.fullscreen ? "1" : "0") + "\n";
  return out;
}

WindowState PlaceOnScreens(const WindowState& remembered, const std::vector<ScreenRect>& screens) {
  WindowState s = remembered;
  const ScreenRect* home = nullptr;  // the screen the window stands on
  if (s.hasPosition && s.hasSize) {
    for (const ScreenRect& r : screens) {
      int across = Overlap(s.x, s.width, r.x, r.w);
      bool topOnScreen = s.y >= r.y && s.y <= r.y + r.h - kGrabHeight;
      if (topOnScreen && across >= std::min(kGrabWidth, s.width)) {
        home = &r;
        break;
      }
    }
  }
  if (!home) {
    s.hasPosition = false;
    s.x = s.y = 0;
    if (!screens.empty()) home = &screens.front();
  }
  if (s.hasSize) {
    int maxW = home ? std::max(render::kMinWindowWidth, home->w) : render::kMaxWindowSide;
    int maxH = home ? std::max(render::kMinWindowHeight, home->h) : render::kMaxWindowSide;
    s.width = std::clamp(s.width, render::kMinWindowWidth, maxW);
    s.height = std::clamp(s.height, render::kMinWindowHeight, maxH);
  }
  return s;
}

void WindowMemory::Open(std::string path) {
  path_ = std::move(path);
  state_ = {};
  if (path_.empty()) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  // A config file is a few lines; anything far larger is not ours to read.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  state_ = ParseWindowState(text);
}

void WindowMemory::Recall(bool sizeGiven, bool modeGiven, int& x, int& y, int& width, int& height, bool& fullscreen) {
  if (path_.empty()) return;
  std::vector<ScreenRect> screens;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
    if (SDL_Rect r; SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) screens.push_back({r.x, r.y, r.w, r.h});
  // The size asked for (or the default, when none is remembered) is the one placed.
  WindowState wanted = state_;
  if (sizeGiven || !wanted.hasSize) {
    wanted.hasSize = true;
    wanted.width = width;
    wanted.height = height;
  }
  WindowState placed = PlaceOnScreens(wanted, screens);
  if (!sizeGiven) {
    width = placed.width;
    height = placed.height;
  }
  if (placed.hasPosition) {
    x = placed.x;
    y = placed.y;
  }
  if (!modeGiven) fullscreen = state_.fullscreen;
  state_ = placed;
  state_.hasSize = true;
  state_.width = width;
  state_.height = height;
  state_.fullscreen = fullscreen;
}

void WindowMemory::Observe(SDL_Window* window) {
  if (path_.empty() || !window) return;
  const Uint32 flags = SDL_GetWindowFlags(window);
  state_.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  // Full screen, minimised or maximised, the window's own size and place are those it
  // goes back to, which SDL does not report; the last ones seen as an ordinary window stay.
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_HIDDEN)) return;
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowPosition(window, &x, &y);
  if (w > 0 && h > 0) {
    state_.hasSize = true;
    state_.width = w;
    state_.height = h;
  }
  state_.hasPosition = true;
  state_.x = x;
  state_.y = y;
}

void WindowMemory::Save(SDL_Window* window) {
  if (path_.empty() || !window) return;
  Observe(window);
  // Written beside and renamed over: a game killed mid-write leaves the old file or the new one.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(path_), temp(path_ + ".new");
  fs::create_directories(path.parent_path(), ec);
  ec.clear();  // a folder that could not be made shows as a file that cannot be written
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << FormatWindowState(state_);
    out.flush();
    if (!out) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    std::cerr << "dialbrawl: the window's size and place could not be kept in " << path_ << "\n";
  }
}

}  // namespace desktop
