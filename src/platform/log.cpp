/*
 * Passes each message to the trace when wanted, then to the echo if set.
 */
#include "platform/log.h"

#include "platform/trace.h"

namespace pf {

void Log::Write(Level level, std::string_view message) {
  if (trace_.wanted())
    trace_.Emit("log", {{"level", level == Level::Info ? "info" : "warning"}, {"message", message}});
  if (echo_) echo_(level, message);
}

}  // namespace pf
