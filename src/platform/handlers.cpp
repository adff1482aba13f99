/*
 * Maps type names to handler tables and checks values against a handler's parameter kinds.
 */
#include "platform/handlers.h"

#include <map>
#include <string>

namespace pf {

namespace {
// A function-local static is built on first use, so behaviours can register during static
// initialisation, whichever source file is initialised first.
std::map<std::string, const HandlerTable*, std::less<>>& Registry() {
  static std::map<std::string, const HandlerTable*, std::less<>> r;
  return r;
}
}  // namespace

const char* ParamKindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::Bool:
      return "true/false";
    case ParamKind::Int:
      return "an int";
    case ParamKind::Float:
      return "a float";
    case ParamKind::String:
      return "a quoted string";
  }
  return "?";
}

bool Handler::Fits(size_t index, const Value& value) const {
  if (index >= params.size()) return false;
  switch (params[index]) {
    case ParamKind::Bool:
      return value.IsBool();
    case ParamKind::Int:
      return value.IsInt();
    case ParamKind::Float:
      return value.IsNumber();
    case ParamKind::String:
      return value.IsString();
  }
  return false;
}

// Only the pointer is kept, so the table must outlive its entry; registering the same name again
// replaces the earlier table.
void HandlerRegistry::Register(std::string_view type, const HandlerTable* table) {
  Registry()[std::string(type)] = table;
}

const HandlerTable* HandlerRegistry::Find(std::string_view type) {
  auto it = Registry().find(type);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace pf
