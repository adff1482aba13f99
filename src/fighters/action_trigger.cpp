/*
 * Links a trigger volume to the first Character found climbing its parents, null if none.
 */
#include "fighters/action_trigger.h"

namespace Korvane {

void ActionTrigger::OnFirstFrame() {
  character = nullptr;
  for (pf::Object* o = &object(); o && !character; o = o->parent()) character = o->GetComponent<Character>();
  col = object().GetComponent<pf::Collider>();
}

}  // namespace Korvane
