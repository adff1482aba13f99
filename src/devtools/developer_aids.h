// Helpers for content work, placed by hand and never part of a match: stepping
// a fighter through its bodies, listing a model's blend shapes, and driving
// animation parameters from the keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/scene.h"

// Shows the fighter's next body, with its avatar, at every press of the left-arrow key.
class AICheck : public pf::Component {
  PF_COMPONENT(AICheck)
 public:
  PF_CLONABLE(AICheck)
  std::vector<pf::Ref<pf::Object>> Bodies;  // the fighter's levelBodies, taken on the first frame
  int32_t no = 0;                           // the body the next press shows

  void OnFirstFrame() override;
  void OnFrame() override;
};

// Writes the blend-shape names of the model it sits on to the log.
class Test : public pf::Component {
  PF_COMPONENT(Test)
 public:
  PF_CLONABLE(Test)
  void OnFirstFrame() override;
};

enum class EventType : int32_t { Trigger = 0, Boolean = 1 };

struct KeyMap {
  pf::Key key = pf::Key::Space;
  std::string triggerName;  // an animation parameter of the controller
  EventType type = EventType::Trigger;
};

// Drives the model's animation controller from the keyboard: a Boolean mapping holds
// its parameter true while the key is held, a Trigger mapping fires on release.
class InputManager : public pf::Component {
  PF_COMPONENT(InputManager)
 public:
  PF_CLONABLE(InputManager)
  std::vector<KeyMap> KeyMapping;      // content, examined in order
  pf::Ref<pf::Animator> GolemAnimator;  // taken on the first frame

  void OnFirstFrame() override;
  void OnFrame() override;
};
