/*
 * Turns events into JSON lines and hands each to the observer, then the watchers, then the stream,
 * so all three see the same fields in the same order. The copying Emit forwards to the moving one,
 * which builds the line; both return at once when nobody wants it.
 */
#include "platform/trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pf {

double Trace::Float(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buf[32];
  // Nine significant digits tell every finite 32-bit float apart, so a match comes by then: 0.5 at
  // precision 1, 8/9 at 7.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) return std::strtod(buf, nullptr);
  }
  return static_cast<double>(value);
}

int Trace::AddWatcher(std::function<void(const Fields&)> watcher) {
  watchers_.emplace_back(nextWatcher_, std::move(watcher));
  return nextWatcher_++;
}

void Trace::RemoveWatcher(int id) {
  std::erase_if(watchers_, [id](const auto& w) { return w.first == id; });
}

void Trace::Emit(std::string_view kind, const Fields& fields) {
  if (!wanted()) return;
  Emit(kind, Fields(fields));
}

void Trace::Emit(std::string_view kind, Fields&& fields) {
  if (!wanted()) return;
  Fields line = Fields::object();
  // Rounded to the microsecond so that 1/60 s steps read as 0.016667, not 0.016666666666666666.
  line["t"] = std::round(seconds_ * 1e6) / 1e6;
  line["frame"] = frame_;
  line["kind"] = kind;
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = std::move(it.value());
  if (observer_) observer_(line);
  for (const auto& w : watchers_) w.second(line);
  if (out_) *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace pf
