// How numbers read on screen: the "00" format (rounded, at least two digits),
// plain decimal, and a fraction dropped toward zero.
#pragma once

#include <string>
#include <string_view>

namespace Korvane {

// Rounded to a whole number, a half away from zero, at least two digits: 7 -> "07", 48.5 -> "49".
std::string Format00(double value);
// The fraction dropped toward zero: 37.9 -> "37".
std::string Truncated(double value);
// Health as the bars show it: the "00" format, but "01" for a fighter who is
// still alive with less than half a point left; only the dead read "00".
std::string HealthText(float health);
// The damage number of a hit of `damage` on a fighter with `health` left: what
// it takes off the health as shown, so that the health shown before, less the
// number, is the health shown after. A killing blow shows its damage rounded,
// and never less than the health it takes.
long long ShownDamage(float health, float damage);
// A whole number in plain decimal, no separators.
inline std::string Decimal(long long value) { return std::to_string(value); }
// Parses a number as the game writes it; false when the text is not one.
bool ParseNumber(std::string_view text, float& out);
bool ParseInteger(std::string_view text, int& out);

}  // namespace Korvane
