/*
 * Turns health, damage and meter values into the whole numbers shown on screen and reads such text
 * back. Damage is derived from health as displayed, so bar and number agree, and values that are
 * not finite come out as zero.
 */
#include "match/number_format.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/parse.h"

namespace Korvane {

std::string Format00(double value) {
  if (!std::isfinite(value)) return "00";
  double r = std::round(value);  // halves away from zero
  bool negative = r < 0;
  auto whole = static_cast<long long>(std::fabs(r));
  std::string digits = std::to_string(whole);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string Truncated(double value) {
  if (!std::isfinite(value)) return "0";
  return std::to_string(static_cast<long long>(std::trunc(value)));
}

namespace {
// The whole number HealthText shows.
long long ShownHealth(float health) {
  if (!std::isfinite(health)) return 0;
  long long shown = std::llround(health);
  return health > 0 && shown < 1 ? 1 : shown;
}
}  // namespace

std::string HealthText(float health) {
  if (std::isfinite(health) && health > 0 && std::round(health) < 1) return "01";
  return Format00(health);
}

long long ShownDamage(float health, float damage) {
  if (!std::isfinite(damage)) return 0;
  long long rounded = std::llround(damage);
  if (!std::isfinite(health) || health <= 0) return rounded;
  // The same subtraction, in floats, as the fighter makes when the hit lands.
  float left = health - damage;
  // A blow of 0.4 on 0.3 health rounds to 0, but the bar showed 1, so 1 is returned.
  if (left <= 0) return std::max(rounded, ShownHealth(health));
  // With 50.4 health and 10.6 damage, 39.8 is left: the bar goes from 50 to 40, so the number is
  // 10, not 11.
  return ShownHealth(health) - ShownHealth(left);
}

bool ParseNumber(std::string_view text, float& out) {
  std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  // Rejects trailing text such as "12x" and values out of range, leaving out untouched.
  if (errno != 0 || end != s.c_str() + s.size()) return false;
  out = static_cast<float>(d);
  return true;
}

bool ParseInteger(std::string_view text, int& out) { return pf::ParseInt(text, out); }

}  // namespace Korvane
