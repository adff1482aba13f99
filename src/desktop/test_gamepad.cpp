// The tests' gamepad: a virtual joystick that SDL reports as a game controller.
#include "desktop/test_gamepad.h"

#include <SDL.h>

#include <cstdio>
#include <sstream>

namespace desktop {

namespace {

// SDL calls this when a rumble is asked of the virtual joystick; returning 0 reports success.
int SDLCALL Rumble(void*, Uint16 low, Uint16 high) {
  std::fprintf(stderr, "dialbrawl: gamepad rumble %u %u\n", static_cast<unsigned>(low), static_cast<unsigned>(high));
  return 0;
}

}  // namespace

TestGamepad::~TestGamepad() {
  if (joystick_) SDL_JoystickClose(joystick_);
}

bool TestGamepad::Attach(const std::string& schedule, std::string& error) {
  std::istringstream in(schedule);
  std::string item;
  // Items are split at white space, so an empty schedule adds no presses and the gamepad is still
  // attached.
  while (in >> item) {
    size_t colon = item.find(':');
    // "12:a" gives frame 12 and name "a". An item without a colon gets frame -1 and is refused
    // below.
    int frame = colon == std::string::npos ? -1 : std::atoi(item.substr(0, colon).c_str());
    std::string name = colon == std::string::npos ? "" : item.substr(colon + 1);
    int button = name == "a" ? SDL_CONTROLLER_BUTTON_A : name == "b" ? SDL_CONTROLLER_BUTTON_B
                 : name == "start" ? SDL_CONTROLLER_BUTTON_START : -1;
    if (frame < 0 || button < 0) {
      error = "DIALBRAWL_TEST_GAMEPAD wants FRAME:a|b|start items, not \"" + item + "\"";
      return false;
    }
    presses_.push_back({frame, button});
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // One bit for each button, from 0 to the last: with 6 axes, the same sum in the next line gives
  // 63, six bits set.
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Dial Brawl test gamepad";
  // A test's window may never have the focus (no display, or one without a window manager).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  desc.Rumble = Rumble;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  // The joystick is opened only when attaching gave a valid index, and is kept in the member so
  // that the destructor closes it.
  if (index < 0 || !(joystick_ = SDL_JoystickOpen(index))) {
    error = std::string("no virtual gamepad: ") + SDL_GetError();
    return false;
  }
  return true;
}

void TestGamepad::Frame(int frame) {
  if (!joystick_) return;
  for (auto [at, button] : presses_) {
    // Frames are compared for equality, so this must be called for each frame number in turn: a
    // press at 10 is released at 12, and a skipped number loses its event.
    if (frame == at) SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
    if (frame == at + 2) SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
  }
}

}  // namespace desktop
