// What only the host can answer for the window's code: a clock for the start-up marks and the
// driver's parallel compiling. The build picks the answer: desktop/native_probes.cpp for the
// desktop, web/web_probes.cpp for the page, one interface with no switch inside it.
#pragma once

namespace desktop {

// Milliseconds since the launch that DIALBRAWL_PROFILE_START names (`launchText`: nanoseconds
// since the epoch, as `date +%s%N` gives them; the page counts from its navigation instead).
double MillisecondsSinceLaunch(const char* launchText);

// Whether the driver compiles and links programs beside the game and says when it is done.
bool DriverCompilesInParallel();

}  // namespace desktop
