// RagdollThrow: a developer's key that swaps the fighter it sits on for its
// ragdoll, thrown into the nearest crowd members, to watch the ragdoll and the
// crowd's reaction without waiting for a match to produce one.
#pragma once

#include "fighters/ragdoll_manager.h"
#include "platform/input.h"
#include "platform/scene.h"

class RagdollThrow : public pf::Component {
  PF_COMPONENT(RagdollThrow)
 public:
  PF_CLONABLE(RagdollThrow)
  pf::Ref<Korvane::RagdollManager> ragdoll;  // content: this fighter's ragdoll
  pf::Key key = pf::Key::R;
  float flightTime = 0.9f;  // seconds from the swap to the crowd

  void OnCloned(const pf::CloneMap& map) override { ragdoll = map.Map(ragdoll); }
  void OnFrame() override;
  const pf::HandlerTable* Handlers() const override;

  void Throw();
};
