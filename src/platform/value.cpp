/*
 * Turns a Value into readable text by testing its kinds in turn; quotes inside a string are not
 * escaped.
 */
#include "platform/value.h"

namespace pf {

std::string Value::Describe() const {
  if (IsInt()) return "int " + std::to_string(AsInt());
  if (IsFloat()) return "float " + std::to_string(AsFloat());
  if (IsBool()) return AsBool() ? "true" : "false";
  if (IsString()) return "\"" + AsString() + "\"";
  return "nothing";
}

}  // namespace pf
