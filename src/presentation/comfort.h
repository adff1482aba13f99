// The player's comfort switches from the settings panel, kept in keys of their
// own beside the profile: "Vibration" (1 on, 0 off; on when never stored) and
// "ReducedMotion" (1 on, 0 off; off when never stored).
#pragma once

#include "platform/store.h"

namespace comfort {

inline constexpr const char* kVibrationKey = "Vibration";
inline constexpr const char* kReducedMotionKey = "ReducedMotion";

// Any stored value but 0 keeps the pad and the phone buzzing: the switch only ever stores 0 or 1.
inline bool Vibration(pf::Store& store) { return store.GetInt(kVibrationKey, 1) != 0; }
inline bool ReducedMotion(pf::Store& store) { return store.GetInt(kReducedMotionKey, 0) == 1; }

}  // namespace comfort
