/*
 * Each component looks up what it works on during its first frame. AICheck copies the fighter's
 * body list and then steps through it by key press, while InputManager turns key edges into
 * animator parameters. Test does all its work on that first frame, gathering the skinned meshes
 * below its object and logging one combined text.
 */
#include "devtools/developer_aids.h"

#include "fighters/character.h"
#include "platform/render.h"
#include "platform/world.h"

void AICheck::OnFirstFrame() {
  if (auto* fighter = object().GetComponent<Korvane::Character>()) Bodies = fighter->levelBodies;
}

void AICheck::OnFrame() {
  if (!world().input().GetKeyDown(pf::Key::Left)) return;
  auto count = static_cast<int32_t>(Bodies.size());
  // A fighter without bodies has nothing to step through.
  if (count == 0) return;
  // After the last body was shown, no equals count, so it is wrapped before use: with 3 bodies, 3
  // becomes 0.
  if (no >= count) no = no % count;
  for (int32_t i = 0; i < count; ++i)
    if (Bodies[static_cast<size_t>(i)]) Bodies[static_cast<size_t>(i)]->SetActive(i == no);
  auto* fighter = object().GetComponent<Korvane::Character>();
  auto* animator = object().GetComponent<pf::Animator>();
  // The avatar list may be shorter than the body list; the body then changes and the avatar stays.
  if (fighter && animator && no >= 0 && no < static_cast<int32_t>(fighter->levelAvatars.size()))
    animator->SetAvatar(fighter->levelAvatars[static_cast<size_t>(no)]);
  ++no;
}

namespace {
// Skinned meshes of the object and its active children, parents before children.
void CollectSkinned(const pf::Object& o, std::vector<const pf::SkinnedMeshRenderer*>& out) {
  for (const auto& c : o.components())
    if (auto* s = dynamic_cast<const pf::SkinnedMeshRenderer*>(c.get())) out.push_back(s);
  // An inactive child is skipped together with everything below it.
  for (const pf::Object* child : o.children())
    if (child->activeSelf() && !child->destroyed()) CollectSkinned(*child, out);
}
}  // namespace

void Test::OnFirstFrame() {
  pf::Log& log = world().log();
  log.Warning("hello");
  std::vector<const pf::SkinnedMeshRenderer*> skinned;
  CollectSkinned(object(), skinned);
  std::string text;
  for (const pf::SkinnedMeshRenderer* s : skinned) {
    text += s->object().name() + "\n";
    // A renderer without a mesh still gets its name listed.
    if (!s->sharedMesh) continue;
    for (const pf::BlendShape& shape : s->sharedMesh->blendShapes) text += "    " + shape.name + "\n";
  }
  log.Warning(text);
}

void InputManager::OnFirstFrame() { GolemAnimator = object().GetComponent<pf::Animator>(); }

void InputManager::OnFrame() {
  if (!GolemAnimator) return;
  const pf::Input& input = world().input();
  for (const KeyMap& map : KeyMapping) {
    if (input.GetKeyDown(map.key) && map.type == EventType::Boolean) GolemAnimator->SetBool(map.triggerName, true);
    // Tested apart from the press, so a press and release seen in one frame leave a Boolean
    // parameter false.
    if (input.GetKeyUp(map.key)) {
      if (map.type == EventType::Boolean) {
        GolemAnimator->SetBool(map.triggerName, false);
      } else {
        GolemAnimator->SetTrigger(map.triggerName);
      }
    }
  }
}
