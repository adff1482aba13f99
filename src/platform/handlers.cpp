#include "platform/handlers.h"

#include <map>
#include <string>

namespace pf {

namespace {
std::map<std::string, const HandlerTable*, std::less<>>& Registry() {
  static std::map<std::string, const HandlerTable*, std::less<>> r;
  return r;
}
}  // namespace

void HandlerRegistry::Register(std::string_view type, const HandlerTable* table) {
  Registry()[std::string(type)] = table;
}

const HandlerTable* HandlerRegistry::Find(std::string_view type) {
  auto it = Registry().find(type);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace pf
