// Keys that went down or up in the current frame. Taps reach the game through buttons.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

enum class Key : unsigned char {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Left, Right, Up, Down, Space, Return, Escape,
  Count
};

std::optional<Key> ParseKey(std::string_view name);
std::string KeyName(Key key);

class Input {
 public:
  bool GetKeyDown(Key k) const { return down_[Index(k)]; }
  bool GetKeyUp(Key k) const { return up_[Index(k)]; }
  bool GetKey(Key k) const { return held_[Index(k)]; }

  void Press(Key k) {
    down_[Index(k)] = true;
    held_[Index(k)] = true;
  }
  void Release(Key k) {
    up_[Index(k)] = true;
    held_[Index(k)] = false;
  }
  // Called as each frame begins: "this frame" edges are forgotten.
  void BeginFrame() {
    down_.reset();
    up_.reset();
  }

 private:
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  static constexpr size_t kCount = static_cast<size_t>(Key::Count);
  std::bitset<kCount> down_, up_, held_;
};

}  // namespace pf
