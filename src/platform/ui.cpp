#include "platform/ui.h"

#include <algorithm>

#include "platform/world.h"

namespace pf {

UIRect::Rect UIRect::CanvasRect() const {
  Rect parent{0, 0, kCanvasWidth, kCanvasHeight};
  for (Object* p = object().parent(); p; p = p->parent())
    if (auto* r = p->GetComponent<UIRect>()) {
      parent = r->CanvasRect();
      break;
    }
  float cx = parent.x + parent.w * anchor.x + offset.x;
  float cy = parent.y + parent.h * anchor.y + offset.y;
  return {cx - size.x / 2, cy - size.y / 2, size.x, size.y};
}

void Text::SetText(std::string value) {
  text_ = std::move(value);
  message_.reset();
  Trace& tr = world().trace();
  if (tr.wanted()) tr.Emit("text", {{"object", object().name()}, {"value", text_}});
}

void Text::SetText(Message message) {
  std::string words = world().language().Say(message);
  message_ = std::move(message);
  text_ = std::move(words);
  Trace& tr = world().trace();
  if (tr.wanted()) tr.Emit("text", {{"object", object().name()}, {"value", text_}});
}

void Text::InitText(Message message) {
  text_ = world().language().Say(message);
  message_ = std::move(message);
}

void Text::Retranslate() {
  if (!message_) return;
  std::string words = world().language().Say(*message_);
  if (words == text_) return;
  text_ = std::move(words);
  Trace& tr = world().trace();
  if (tr.wanted()) tr.Emit("text", {{"object", object().name()}, {"value", text_}});
}

void Image::SetFillAmount(float v) {
  v = Clamp01(v);
  if (v == fillAmount_) return;
  fillAmount_ = v;
  Trace& tr = world().trace();
  if (tr.wanted()) tr.Emit("fill", {{"object", object().name()}, {"value", Trace::Float(v)}});
}

bool Button::Bind(Ref<Component> target, std::string handler) {
  // Content binds while its scene is built, so a misspelt name shows up in that
  // scene's test, and in a player's log, before anyone taps the button.
  std::string problem;
  if (const Component* c = target.Get()) {
    const HandlerTable* table = c->Handlers();
    const Handler* h = table ? table->Find(handler) : nullptr;
    if (!h)
      problem = ", which " + std::string(c->TypeName()) + " does not have";
    else if (h->arity != 0)
      problem = " on " + std::string(c->TypeName()) + ", which takes " + std::to_string(h->arity) +
                (h->arity == 1 ? " argument" : " arguments") + " and a tap gives none";
  } else {
    problem = " on nothing";
  }
  if (!problem.empty()) world().log().Warning("button \"" + object().name() + "\" is bound to \"" + handler + "\"" + problem);

  // Captures no pointer to this button: cloned buttons carry their listeners along.
  auto fn = [target, handler] {
    Component* c = target.Get();
    if (!c) return;
    if (!c->CallHandler(handler))
      c->world().log().Warning("a button's handler \"" + handler + "\" does not exist on " + std::string(c->TypeName()));
  };
  listeners_.push_back({std::move(fn), std::move(target), std::move(handler)});
  return problem.empty();
}

bool Button::IsBound(const Component& target, std::string_view handler) const {
  for (const Listener& l : listeners_)
    if (l.target.Get() == &target && l.handler == handler) return true;
  return false;
}

void Button::Unbind(const Component& target, std::string_view handler) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [&](const Listener& l) { return l.target.Get() == &target && l.handler == handler; }),
                   listeners_.end());
}

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // Every tap of every front-end comes through here. Once the scene is asked to
  // load, what its buttons did is done: a second tap on a button that pays and
  // reloads (two fingers, or two clicks before the frame ends) would pay again.
  if (world().LeavingWithScene(object())) {
    world().log().Info("tap on \"" + object().name() + "\" dropped: the scene is being left");
    return false;
  }
  if (gate_) {
    Ref<Button> self(this);
    gate_([self] {
      if (self) self->RunListeners();
    });
  } else {
    RunListeners();
  }
  return true;
}

void Button::RunListeners() {
  // Listeners may add listeners; run the ones present now.
  size_t n = listeners_.size();
  for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
    std::function<void()> fn = listeners_[i].fn;
    fn();
  }
}

std::string FirstCharacters(std::string text, size_t count) {
  size_t seen = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
  }
  text.resize(i);
  return text;
}

void InputField::SetPlaceholder(Message message) {
  placeholder = world().language().Say(message);
  placeholderMessage_ = std::move(message);
}

void InputField::Retranslate() {
  if (placeholderMessage_) placeholder = world().language().Say(*placeholderMessage_);
}

void InputField::SetText(std::string value) {
  if (characterLimit > 0) value = FirstCharacters(std::move(value), static_cast<size_t>(characterLimit));
  text_ = std::move(value);
  if (onValueChanged) onValueChanged(text_);
}

}  // namespace pf
