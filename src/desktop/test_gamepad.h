// A gamepad made of code, for tests: SDL's virtual joystick, its buttons pressed on a
// schedule of frames, and the rumbles the game asks of it written to the log.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct _SDL_Joystick;

namespace desktop {

class TestGamepad {
 public:
  ~TestGamepad();
  // `schedule` is "FRAME:BUTTON ..." with BUTTON one of a, b, start (DIALBRAWL_TEST_GAMEPAD);
  // false, with the reason, when it cannot be read or the joystick cannot be made.
  bool Attach(const std::string& schedule, std::string& error);
  // Presses the buttons due at `frame` and lets go of them two frames later.
  void Frame(int frame);

 private:
  _SDL_Joystick* joystick_ = nullptr;
  std::vector<std::pair<int, int>> presses_;  // frame, SDL game controller button
};

}  // namespace desktop
