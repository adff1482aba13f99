// The debug log: messages and warnings, mirrored into the trace.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pf {

class Trace;

class Log {
 public:
  enum class Level { Info, Warning };
  explicit Log(Trace& trace) : trace_(trace) {}

  void Info(std::string_view message) { Write(Level::Info, message); }
  void Warning(std::string_view message) { Write(Level::Warning, message); }
  void Write(Level level, std::string_view message);

  // Where lines go besides the trace (the desktop prints them; headless stays quiet).
  void SetEcho(std::function<void(Level, std::string_view)> echo) { echo_ = std::move(echo); }

 private:
  Trace& trace_;
  std::function<void(Level, std::string_view)> echo_;
};

}  // namespace pf
