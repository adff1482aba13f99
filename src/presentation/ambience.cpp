/*
 * Drives background figures and props from engine hooks, with no calls between the classes. Crowd
 * and Prisoners share the two helpers below: OnEnable finds the animator and schedules a repeating
 * call by name, and each call may set a random trigger. Spectators use the same kind of timer but
 * switch clips on a ClipPlayer. The remaining behaviours do their whole work in a single hook.
 */
#include "presentation/ambience.h"

#include <string>

#include "fighters/ragdoll_manager.h"
#include "platform/audio.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace {

// One in six draws sets nothing; the other five pick one of the reactions.
void RandomReaction(pf::World& w, pf::Animator* animator) {
  static const int kReactions[5] = {pf::Animator::StringToHash("first"), pf::Animator::StringToHash("second"),
                                    pf::Animator::StringToHash("third"), pf::Animator::StringToHash("fourth"),
                                    pf::Animator::StringToHash("fifth")};
  // The upper bound is left out of the draw, so r runs from 0 to 5; r = 3 sets kReactions[2],
  // "third".
  int r = w.random().Range(0, 6);
  if (r > 0 && animator) animator->SetTrigger(kReactions[r - 1]);
}

// The first delay and the repeat interval are whole seconds from 0 to 4; an interval of 0 acts once.
void ScheduleActing(pf::Component& c) {
  pf::Random& rnd = c.world().random();
  int delay = rnd.Range(0, 5);
  int interval = rnd.Range(0, 5);
  // Draws of 3 and 2 act after 3 seconds and then every 2. The string must match the name under
  // which each class adds its private Act to its handler table.
  c.InvokeRepeating("Act", static_cast<float>(delay), static_cast<float>(interval));
}

}  // namespace

namespace Korvane {

const pf::HandlerTable* Crowd::Handlers() const {
  return pf::RegisteredTable<Crowd>([] {
    pf::HandlerTable t;
    t.Add("Act", &Crowd::Act).Add("OnGroundSound", &Crowd::OnGroundSound);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(Crowd);

void Crowd::OnEnable() {
  animator = object().GetComponent<pf::Animator>();
  ScheduleActing(*this);
}

void Crowd::Act() {
  if (IsDeath) return;
  RandomReaction(world(), animator.Get());
}

void Crowd::OnTriggerEnter(pf::Collider& other) {
  if (IsDeath) return;
  // The collider may sit on a limb deep in a hierarchy, while RagdollManager is looked for on the
  // topmost object alone.
  pf::Object* root = &other.object();
  while (root->parent()) root = root->parent();
  if (!root->GetComponent<RagdollManager>()) return;
  static const int kDeath = pf::Animator::StringToHash("Death");
  if (animator) animator->SetTrigger(kDeath);
}

}  // namespace Korvane

const pf::HandlerTable* Prisoners::Handlers() const {
  return pf::RegisteredTable<Prisoners>([] {
    pf::HandlerTable t;
    t.Add("Act", &Prisoners::Act).Add("OffMusic", &Prisoners::OffMusic);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(Prisoners);

void Prisoners::OnEnable() {
  animator = object().GetComponent<pf::Animator>();
  if (!player) player = world().FindWithTag("Player");
  ScheduleActing(*this);
}

void Prisoners::Act() { RandomReaction(world(), animator.Get()); }

void Prisoners::OnFrame() {
  // A player found by the lookup below is faced from the next frame on; a failed lookup is tried
  // again every frame.
  if (player) transform().LookAt(player->transform().position());
  if (!player) player = world().FindWithTag("Player");
}

void Prisoners::OffMusic(bool status) {
  if (auto* source = object().GetComponent<pf::AudioSource>()) source->SetEnabled(status);
}

const pf::HandlerTable* Spectators::Handlers() const {
  return pf::RegisteredTable<Spectators>([] {
    pf::HandlerTable t;
    t.Add("ChangeAnimation", &Spectators::ChangeAnimation);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(Spectators);

void Spectators::OnFirstFrame() {
  anim = object().GetComponent<pf::ClipPlayer>();
  // The pace is the length of the clip held now, and stays so whatever plays later.
  float length = 0;
  if (anim) {
    for (const auto& clip : anim->clips)
      if (clip && clip->name == anim->playing()) length = clip->length;
    // With nothing playing, the first clip sets the pace: a length of 2.5 switches at 0, 2.5 and 5
    // seconds.
    if (anim->playing().empty() && !anim->clips.empty() && anim->clips.front()) length = anim->clips.front()->length;
  }
  InvokeRepeating("ChangeAnimation", 0, length);
}

void Spectators::ChangeAnimation() {
  if (!anim) return;
  int index = world().random().Range(0, static_cast<int>(anim->clips.size()));
  // The index comes from the player's own list; a shorter Clips list has nothing to give.
  if (index >= static_cast<int>(Clips.size()) || !Clips[static_cast<size_t>(index)]) return;
  anim->Play(Clips[static_cast<size_t>(index)]->name);
}

void SkullMovement::OnFirstFrame() {
  world().tweens().MoveBy(object(), {{"y", 8}, {"easeType", "easeInQuad"}, {"loopType", "pingPong"}, {"time", 3}});
}

// No delta time enters here, so the speed follows the physics rate: 2 degrees at 50 steps a second
// make 100 degrees a second.
void RotateOverTime::OnPhysicsStep() { transform().Rotate(DegreesPerFrame); }

void SelfDestruct::OnFirstFrame() {
  if (selfdestruct_in != 0) world().Destroy(object(), selfdestruct_in);
}

// Unlike SelfDestruct, a lifetime of 0 is not exempt here and goes straight to the world.
void Destroy::OnCreate() { world().Destroy(object(), lifetime); }
