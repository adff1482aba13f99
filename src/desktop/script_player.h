// Timed commands for the window, in the headless runner's script format: lets
// tests and screenshots drive a real window (clicks, handler calls, keys, typing).
#pragma once

#include <string>

#include "app/script.h"

namespace pf {
class World;
}

namespace desktop {

class ScriptPlayer {
 public:
  bool Load(const std::string& path, std::string& error);
  // Store settings at time 0 hold before the first scene is built.
  void RunSetup(pf::World& world);
  // Runs the commands due by `clock` seconds; true when one asked to quit.
  bool Run(pf::World& world, double clock);
  bool empty() const { return script_.commands.empty(); }

 private:
  app::ParsedScript script_;
  app::ScriptCursor cursor_;  // walks script_
};

}  // namespace desktop
