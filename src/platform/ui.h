// The UI model: rectangles on a portrait reference canvas of 720 x 1280,
// texts, images with fill amounts, buttons, text inputs. Panels are objects.
// A Text on an object without a UIRect is a 3D label in the arena.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/catalog.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace pf {

inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

class UIRect : public Component {
  PF_COMPONENT(UIRect)
 public:
  PF_CLONABLE(UIRect)
  // Where the rectangle's centre sits in its parent, as a fraction of the parent's size
  // (0,0 bottom left; 1,1 top right), plus an offset in canvas pixels.
  Vec2 anchor{0.5f, 0.5f};
  Vec2 offset{};
  Vec2 size{100, 100};
  // Rectangle in canvas pixels (x, y of the bottom-left corner, width, height).
  struct Rect {
    float x, y, w, h;
    bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  };
  Rect CanvasRect() const;
};

class Text : public Component {
  PF_COMPONENT(Text)
 public:
  PF_CLONABLE(Text)
  enum class Align { Left, Center, Right };
  const std::string& text() const { return text_; }
  // Traced every time, also when the words do not change. Plain words (a name, a number) stay
  // as they are in every language; a message is said in the game's language, and again when
  // the language changes.
  void SetText(std::string value);
  void SetText(Message message);
  const Message* message() const { return message_ ? &*message_ : nullptr; }
  // Says the message again in the world's language; traced when the words change.
  void Retranslate();
  Color color = Color::White();
  float fontSize = 36;
  Align align = Align::Center;
  bool bold = false;
  bool outline = true;
  // False keeps the words on one line (a name): too long, they shrink and then end in "...".
  bool wrap = true;
  // Content sets the first words without a trace.
  void InitText(std::string value) {
    text_ = std::move(value);
    message_.reset();
  }
  void InitText(Message message);

 private:
  std::string text_;
  std::optional<Message> message_;
};

class Image : public Component {
  PF_COMPONENT(Image)
 public:
  PF_CLONABLE(Image)
  enum class Fill { None, Horizontal, Radial };
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  Fill fill = Fill::None;
  float cornerRadius = 12;
  // False lets taps pass through to what lies behind (decorations over buttons).
  bool raycastTarget = true;
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);  // clamped to 0..1; traced on change
  void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }

 private:
  float fillAmount_ = 1;
};

class Button : public Component {
  PF_COMPONENT(Button)
 public:
  PF_CLONABLE(Button)
  bool interactable = true;
  void SetInteractable(bool v) { interactable = v; }
  void AddListener(std::function<void()> fn) { listeners_.push_back({std::move(fn), {}, {}}); }
  // Content binding: a tap calls `handler` on `target`. The name is checked against the
  // target's handler table here, where the wiring is made: a name the target does not
  // have (or one that wants arguments a tap cannot give) logs a warning naming the button,
  // the handler and the target, and Bind returns false. The binding is kept all the same,
  // so a tap on it still warns instead of doing something else.
  bool Bind(Ref<Component> target, std::string handler);
  // Bindings made at run time look here first, so that binding again never stacks a second call.
  bool IsBound(const Component& target, std::string_view handler) const;
  void Unbind(const Component& target, std::string_view handler);
  void RemoveAllListeners() { listeners_.clear(); }
  // A behaviour may stand in front of what a tap does (a question before a big purchase): a tap
  // then calls gate(go) instead, and go() runs the listeners, then or later (while the button lives).
  void SetGate(std::function<void(const std::function<void()>& go)> gate) { gate_ = std::move(gate); }
  size_t listenerCount() const { return listeners_.size(); }
  // What a tap does: runs every listener in order, when the button is active and
  // interactable and its scene is not on its way out (a load is pending).
  bool Click();

 private:
  void RunListeners();
  struct Listener {
    std::function<void()> fn;
    Ref<Component> target;  // set by Bind only
    std::string handler;
  };
  std::vector<Listener> listeners_;
  std::function<void(const std::function<void()>&)> gate_;
};

// The first `count` characters of UTF-8 text, cut on a character boundary so it
// never ends in half a letter; shorter text is returned as it is.
std::string FirstCharacters(std::string text, size_t count);

class InputField : public Component {
  PF_COMPONENT(InputField)
 public:
  PF_CLONABLE(InputField)
  const std::string& text() const { return text_; }
  void SetText(std::string value);
  std::string placeholder;
  // The placeholder's words as a message, said again when the language changes.
  void SetPlaceholder(Message message);
  void Retranslate();
  int characterLimit = 0;  // 0: no limit
  std::function<void(const std::string&)> onValueChanged;

 private:
  std::string text_;
  std::optional<Message> placeholderMessage_;
};

}  // namespace pf
