// The game's events: what happened in a match and around it, told once where it happens to
// everything that watches (world.events(), platform/events.h). Plain structs; a host may include
// this header, never the game's classes.
//
//   pf::Subscription s = world.events().Subscribe<game::HitLanded>([](const game::HitLanded& h) { ... });
#pragma once

namespace game {

enum class Side { Player, Opponent };

// A blow reached its target with `damage` as it was thrown (a fatal one may take less health
// than that; a blocked one takes none).
struct HitLanded {
  Side attacker;
  float damage;
  int attackId;
  bool blocked;  // the shield was up: nothing was taken
};

// A new turn begins: the fighter named is about to attack.
struct TurnChanged {
  bool toPlayer;
};

// The fighter named raised its arm for its attack: the player may tap now, or the opponent's
// swing is on its way.
struct AttackReady {
  Side fighter;
};

// The dial took the player's tap (or the countdown's, when it ran out): how close the needle
// stood to the middle, 0 at either end to 90 in the middle.
struct DialTapped {
  float closeness;
};

// A swing thrown, a tap's punch or a Magic Punch; its blow lands later (HitLanded).
struct SwingThrown {
  Side attacker;
};

// A match began: the start tap, or the versus scene's own start.
struct MatchStarted {
  bool versus;
};

// The pause (the settings panel) opened or closed.
struct Paused {
  bool on;
};

// What a purchase bought, and how: a price in cash, or a watched video (price 0).
enum class Item { Health, Power, SpecialAttack, Shield, Fighter };
enum class PaidBy { Cash, Video };
struct Purchased {
  Item item;
  int price;
  PaidBy paidBy;
};

// A stocked Magic Punch thrown or a shield raised.
struct ItemUsed {
  Item item;
};

// The fighter the player plays with changed.
struct FighterSelected {
  int index;
};

// A new player level reached.
struct LevelUp {
  int level;
};

// The versus countdown shows a new number (5 down to 0; at 0 the punch goes by itself).
struct CountdownTicked {
  int value;
};

// A landed blow the player should feel: the gamepad rumbles, the phone buzzes. Told only while
// the player's "Vibration" setting is on.
struct Buzz {};

// The first end of a match: the fighter's health that reached 0 decides it.
struct MatchEnded {
  bool won;
};

}  // namespace game
