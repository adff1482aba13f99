#include "fighters/ragdoll_manager.h"

#include <string>
#include <vector>

#include "match/game_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "presentation/camera_controller.h"

namespace Korvane {

namespace {
// The first direct child of that name; same-named siblings after it keep their own pose.
pf::Object* ChildNamed(const pf::Object& parent, const std::string& name) {
  for (pf::Object* c : parent.children())
    if (!c->destroyed() && c->name() == name) return c;
  return nullptr;
}

void PushAll(pf::Object& o, pf::Vec3 impulse) {
  if (auto* body = o.GetComponent<pf::Rigidbody>()) body->AddForce(impulse, pf::Rigidbody::ForceMode::Impulse);
  for (pf::Object* c : o.children())
    if (c->activeInHierarchy() && !c->destroyed()) PushAll(*c, impulse);
}
}  // namespace

void RagdollManager::MatchChildrenTransform(pf::Transform& source, pf::Transform& target) {
  // Activation hooks may touch the hierarchy; walk a copy of the child list.
  std::vector<pf::Object*> children = source.object().children();
  for (pf::Object* c : children) {
    pf::Object* t = ChildNamed(target.object(), c->name());
    if (!t) continue;
    t->transform().SetLocalPosition(c->transform().localPosition());
    t->transform().SetLocalRotation(c->transform().localRotation());
    MatchChildrenTransform(c->transform(), t->transform());
    t->SetActive(c->activeSelf());
  }
}

void RagdollManager::SetRagdoll(pf::Transform& parent, pf::Vec3 hitDirection) {
  pf::Object* body = parent.object().Child(0);
  if (!body) {
    world().log().Warning("\"" + parent.object().name() + "\" has no body for its ragdoll to take over");
    return;
  }
  pf::Transform& source = body->transform();
  // The body's pose of this very moment, also when no one draws it.
  if (auto* animator = parent.object().GetComponent<pf::Animator>()) animator->EvaluatePose();
  // The ragdoll waits at the top of the scene, not under the fighter: it has to stand
  // where the body stands now for the copied local pose to land in the same place.
  transform().SetPosition(source.position());
  transform().SetRotation(source.rotation());
  MatchChildrenTransform(source, transform());
  object().SetActive(true);
  parent.object().SetActive(false);
  PushAll(object(), hitDirection * hitForce);
  GameManager* gm = GameManager::Instance.Get();
  if (gm && gm->cameraController && cameraFollow) gm->cameraController->FollowCamera(*cameraFollow);
}

}  // namespace Korvane
