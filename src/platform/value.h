// A small tagged value: arguments of named handlers, tween parameters and trace fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace pf {

class Value {
 public:
  Value() = default;
  Value(int v) : v_(v) {}
  Value(float v) : v_(v) {}
  // Narrowed to float, so a double argument loses precision and then reports IsFloat().
  Value(double v) : v_(static_cast<float>(v)) {}
  Value(bool v) : v_(v) {}
  // Without this overload a string literal would become a bool, since pointer to bool is a
  // built-in conversion and is preferred to building a std::string.
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}

  bool IsNone() const { return v_.index() == 0; }
  bool IsInt() const { return std::holds_alternative<int>(v_); }
  bool IsFloat() const { return std::holds_alternative<float>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsNumber() const { return IsInt() || IsFloat(); }

  // A float is cut toward zero: 2.9f gives 2 and -2.9f gives -2.
  int AsInt() const { return IsInt() ? std::get<int>(v_) : IsFloat() ? static_cast<int>(std::get<float>(v_)) : 0; }
  float AsFloat() const { return IsFloat() ? std::get<float>(v_) : IsInt() ? static_cast<float>(std::get<int>(v_)) : 0.0f; }
  bool AsBool() const { return IsBool() && std::get<bool>(v_); }
  // Returns a reference, so a held string must not be used after its Value is gone or reassigned.
  const std::string& AsString() const {
    static const std::string kEmpty;
    return IsString() ? std::get<std::string>(v_) : kEmpty;
  }
  std::string Describe() const;

 private:
  std::variant<std::monostate, int, float, bool, std::string> v_;
};

}  // namespace pf
