// Small helpers that build UI content on the portrait reference canvas.
#pragma once

#include <string>

#include "platform/ui.h"
#include "platform/world.h"

namespace scenes {

// The canvas's shared colours.
inline constexpr pf::Color kGold{1, 0.8f, 0.2f, 1};
inline constexpr pf::Color kGreen{0.25f, 0.8f, 0.35f, 1};
inline constexpr pf::Color kClear{0, 0, 0, 0};

struct Box {
  pf::Vec2 anchor{0.5f, 0.5f};  // where the centre sits in the parent, 0..1
  pf::Vec2 offset{};            // canvas pixels from there
  pf::Vec2 size{100, 100};
};

// A rectangle with an image: a panel, a backdrop or a bar.
pf::Object& Panel(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color color);
// A text label; its first words are content and are not traced.
pf::Text& Label(pf::World& w, pf::Object& parent, std::string name, Box box, std::string words, float fontSize,
                pf::Color color = pf::Color::White());
// A label whose words are the game's own, said in the player's language.
pf::Text& Label(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Message words, float fontSize,
                pf::Color color = pf::Color::White());
// A button with a backdrop and an optional caption (a child named name + "Caption").
pf::Button& MakeButton(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color color,
                       std::string caption = {}, float fontSize = 34);
pf::Button& MakeButton(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color color,
                       pf::Message caption, float fontSize = 34);
// A bar that fills from the left.
pf::Image& FillBar(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color back, pf::Color fill);
// Lays `panel`'s content out mirrored while the language spoken is written right to left, and
// back when it is not: what stands left of the middle stands right of it, and texts set to one
// side go to the other. For the menus a player reads along a line (the upgrades, the
// settings); never for the arena or the dial, whose sides are the fighters'.
void MirrorForRightToLeft(pf::Object& panel);
// Makes the pictures of a decoration (a plate, the dial, a banner) let taps through to what lies
// under them; buttons inside it, and the pictures on those buttons, keep taking their own taps.
void PassTaps(pf::Object& decoration);

}  // namespace scenes
