// Named handlers: each behaviour lists its public operations by name once. The
// same table serves timed calls, button bindings in content, animation clip
// events and the headless script runner.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace pf {

class Component;

// The kind of value a handler's parameter takes; ints also fit float parameters.
enum class ParamKind { Bool, Int, Float, String };
const char* ParamKindName(ParamKind kind);

struct Handler {
  std::function<bool(Component&, std::span<const Value>)> call;  // false: arguments did not fit
  int arity = 0;
  std::vector<ParamKind> params;  // one per parameter, in order
  // Whether `value` fits parameter `index` (the same rule the call applies).
  bool Fits(size_t index, const Value& value) const;
};

namespace detail {
template <class A>
constexpr ParamKind KindOf() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, bool>) return ParamKind::Bool;
  else if constexpr (std::is_integral_v<D>) return ParamKind::Int;
  else if constexpr (std::is_floating_point_v<D>) return ParamKind::Float;
  else return ParamKind::String;
}

template <class A>
bool FromValue(const Value& v, A& out) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, bool>) {
    if (!v.IsBool()) return false;
    out = v.AsBool();
  } else if constexpr (std::is_integral_v<D>) {
    if (!v.IsInt()) return false;
    out = static_cast<D>(v.AsInt());
  } else if constexpr (std::is_floating_point_v<D>) {
    if (!v.IsNumber()) return false;
    out = static_cast<D>(v.AsFloat());
  } else if constexpr (std::is_same_v<D, std::string>) {
    if (!v.IsString()) return false;
    out = v.AsString();
  } else {
    static_assert(std::is_same_v<D, void>, "handler arguments are ints, floats, bools or strings");
  }
  return true;
}

template <class T, class R, class... A, size_t... I>
bool Apply(T& self, R (T::*fn)(A...), [[maybe_unused]] std::span<const Value> args, std::index_sequence<I...>) {
  std::tuple<std::decay_t<A>...> values;
  if (!(FromValue(args[I], std::get<I>(values)) && ...)) return false;
  (self.*fn)(std::get<I>(values)...);
  return true;
}
}  // namespace detail

class HandlerTable {
 public:
  HandlerTable() = default;

  template <class T, class R, class... A>
  HandlerTable& Add(std::string name, R (T::*fn)(A...)) {
    Handler h;
    h.arity = sizeof...(A);
    h.params = {detail::KindOf<A>()...};
    h.call = [fn](Component& c, std::span<const Value> args) {
      if (args.size() != sizeof...(A)) return false;
      return detail::Apply(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
    };
    entries_[std::move(name)] = std::move(h);
    return *this;
  }

  const Handler* Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Handler, std::less<>> entries_;
};

// The handler table of behaviour T: made once by `make`, and registered under
// T's name so scripts can be checked against it.
template <class T, class Make>
const HandlerTable* RegisteredTable(Make make);

// Type name to handler table, so a script can be checked before it runs.
class HandlerRegistry {
 public:
  static void Register(std::string_view type, const HandlerTable* table);
  static const HandlerTable* Find(std::string_view type);
};

template <class T, class Make>
const HandlerTable* RegisteredTable(Make make) {
  static const HandlerTable table = make();
  static const bool registered = (HandlerRegistry::Register(T::kTypeName, &table), true);
  (void)registered;
  return &table;
}

}  // namespace pf

// Registers a behaviour's handler table at start-up, so scripts can be checked
// before a scene exists. TYPE must be default-constructible.
#define PF_REGISTER_BEHAVIOUR(TYPE) \
  static const bool kRegistered##TYPE = (TYPE().Handlers(), true)
