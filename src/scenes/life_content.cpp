// The life around the fight: the audience of the arena and its props, the
// fighters' ragdolls, and the developer aids that only a developer flag places.
#include "scenes/life_content.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/pack.h"
#include "devtools/developer_aids.h"
#include "devtools/ragdoll_throw.h"
#include "fighters/action_trigger.h"
#include "fighters/character.h"
#include "fighters/ragdoll_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "presentation/ambience.h"
#include "scenes/art.h"

namespace scenes {

namespace {

using Op = pf::Condition::Op;


const char* const kReactions[5] = {"first", "second", "third", "fourth", "fifth"};
// What each reaction looks like: arms up, a flinch, a sway, a stomp, a recoil.
const art::ClipKind kReactionLooks[5] = {art::ClipKind::Victory, art::ClipKind::Hit, art::ClipKind::Intro,
                                         art::ClipKind::Walk, art::ClipKind::HitHeavy};

// The audience sits and waves: its clips drive the chest, the head and the arms
// only. Every track costs a pose per figure per frame, and a headless frame has
// to stay cheap.
const char* const kAudienceBones[] = {"Chest", "Head", "UpperArm.L", "UpperArm.R"};

// A clip for a figure of one character: it keys that body's root alone, as a track with no
// bone to drive would send the animator looking for it every frame.
std::shared_ptr<pf::AnimationClip> Clip(std::string name, float length, bool loop, art::ClipKind kind, int variant,
                                        const std::string& body) {
  auto clip = std::make_shared<pf::AnimationClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->loop = loop;
  art::Pose(*clip, kind, variant, {body});
  std::vector<pf::BoneTrack> kept;
  for (pf::BoneTrack& t : clip->tracks) {
    bool own = t.bone == body;
    for (const char* b : kAudienceBones) own = own || t.bone == b;
    if (own) kept.push_back(std::move(t));
  }
  clip->tracks = std::move(kept);
  return clip;
}

// Idle, one state per reaction trigger, and for the crowd a "Death" that stays down
// until the next reaction picks the member up again.
std::shared_ptr<pf::AnimatorController> MakeAudienceController(bool withDeath, const std::string& character) {
  auto c = std::make_shared<pf::AnimatorController>();
  c->name = withDeath ? "Crowd" : "Prisoner";
  c->states.push_back({"Idle", Clip("AudienceIdle", 2.4f, true, art::ClipKind::Idle, 2, character), 1});
  c->defaultState = 0;
  for (int i = 0; i < 5; ++i) {
    c->parameters.emplace_back(kReactions[i], pf::ParamType::Trigger);
    c->states.push_back({kReactions[i], Clip(std::string("Cheer_") + kReactions[i], 1.2f, false, kReactionLooks[i], i, character), 1});
    int state = static_cast<int>(c->states.size()) - 1;
    pf::Transition in;
    in.to = state;
    in.conditions = {{pf::Animator::StringToHash(kReactions[i]), Op::If, 0}};
    in.duration = 0.15f;
    in.canTransitionToSelf = true;
    c->transitions.push_back(in);
    pf::Transition back;
    back.from = state;
    back.to = 0;
    back.exitTime = 0.95f;
    back.duration = 0.2f;
    c->transitions.push_back(back);
  }
  if (withDeath) {
    c->parameters.emplace_back("Death", pf::ParamType::Trigger);
    c->states.push_back({"Death", Clip("CrowdDeath", 1.5f, false, art::ClipKind::Death, 0, character), 1});
    pf::Transition die;
    die.to = static_cast<int>(c->states.size()) - 1;
    die.conditions = {{pf::Animator::StringToHash("Death"), Op::If, 0}};
    die.duration = 0.08f;
    c->transitions.push_back(die);
  }
  return c;
}

// One controller per kind of figure and body, made once and shared.
std::shared_ptr<pf::AnimatorController> AudienceController(bool withDeath, const std::string& character) {
  static std::map<std::pair<bool, std::string>, std::shared_ptr<pf::AnimatorController>> made;
  auto& c = made[{withDeath, character}];
  if (!c) c = MakeAudienceController(withDeath, character);
  return c;
}

// A block of the stands: drawn, and when solid something a thrown body lands on.
pf::Object& Block(pf::World& w, pf::Object& parent, std::string name, pf::Vec3 centre, pf::Vec3 size, pf::Color color,
                  bool solid = true) {
  pf::Object& o = art::Prop(w, &parent, std::move(name), art::BoxMesh(), color, size);
  o.transform().SetLocalPosition(centre);
  if (solid) o.AddComponent<pf::BoxCollider>();
  return o;
}

// A seated figure facing the ring (yaw), with a body of the given character.
pf::Object& Figure(pf::World& w, pf::Object& parent, std::string name, art::Fighter character, pf::Vec3 at, float yaw,
                   float scale) {
  pf::Object& o = w.CreateObject(std::move(name), &parent);
  o.transform().SetLocalPosition(at);
  o.transform().SetLocalEulerAngles({0, yaw, 0});
  o.transform().SetLocalScale({scale, scale, scale});
  art::BuildBody(w, o, character, art::Detail::Far);
  return o;
}

// The bodies of the crowd's members and of the prisoners, by their numbers, in a roster of `count`.
art::Fighter CrowdCharacter(int index, int count) { return art::Fighter{index % count}; }
art::Fighter PrisonerCharacter(int index, int count) { return art::Fighter{(2 + index) % count}; }
// As many as BuildAudience seats: PrepareAudience makes their moves ahead.
constexpr int kCrowdMembers = 6, kPrisoners = 2;

void AddCrowdMember(pf::World& w, pf::Object& parent, int index, pf::Vec3 at, float yaw) {
  const art::Fighter character = CrowdCharacter(index, art::RosterSize(w));
  pf::Object& o = Figure(w, parent, "CrowdMember" + std::to_string(index), character, at, yaw, 0.8f);
  o.AddComponent<pf::Animator>().controller = AudienceController(true, art::Row(w, character).name);
  o.AddComponent<Korvane::Crowd>();
  // The volume a flying body has to enter: the member's whole height and a little around it.
  auto& volume = o.AddComponent<pf::BoxCollider>();
  volume.isTrigger = true;
  volume.center = {0, 1.1f, 0};
  volume.size = {1.4f, 2.4f, 1.4f};
}

void AddPrisoner(pf::World& w, pf::Object& parent, int index, pf::Vec3 at) {
  pf::Object& cage = w.CreateObject("Cage" + std::to_string(index), &parent);
  cage.transform().SetLocalPosition(at);
  const pf::Color iron{0.25f, 0.25f, 0.28f, 1};
  for (int bar = 0; bar < 4; ++bar) {
    float x = bar < 2 ? -0.8f : 0.8f, z = bar % 2 == 0 ? -0.8f : 0.8f;
    art::Prop(w, &cage, "CageBar" + std::to_string(bar + 1), art::CylinderMesh(), iron, {0.08f, 2.6f, 0.08f})
        .transform()
        .SetLocalPosition({x, 1.3f, z});
  }
  art::Prop(w, &cage, "CageRoof", art::BoxMesh(), iron, {1.8f, 0.1f, 1.8f}).transform().SetLocalPosition({0, 2.6f, 0});
  const art::Fighter character = PrisonerCharacter(index, art::RosterSize(w));
  pf::Object& o = Figure(w, cage, "Prisoner" + std::to_string(index), character, {}, 0, 0.85f);
  o.AddComponent<pf::Animator>().controller = AudienceController(false, art::Row(w, character).name);
  o.AddComponent<Prisoners>();
}

// The skeletons' moves for the body standing in for them, made once and shared.
const std::vector<std::shared_ptr<pf::AnimationClip>>& SkeletonClips(const std::string& body) {
  static std::map<std::string, std::vector<std::shared_ptr<pf::AnimationClip>>> made;
  auto& clips = made[body];
  if (clips.empty())
    clips = {
        Clip("SkeletonIdle1", 2.0f, true, art::ClipKind::Idle, 0, body),
        Clip("SkeletonIdle2", 2.6f, true, art::ClipKind::Idle, 3, body),
        Clip("SkeletonSway", 3.2f, true, art::ClipKind::Walk, 1, body),
    };
  return clips;
}

void AddSpectator(pf::World& w, pf::Object& parent, int index, pf::Vec3 at, float yaw) {
  // The palest body stands in for the skeletons.
  const art::Fighter skeleton = art::Palest(content::PackOf(w));
  pf::Object& o = Figure(w, parent, "Skeleton" + std::to_string(index), skeleton, at, yaw, 0.75f);
  const auto& clips = SkeletonClips(art::Row(w, skeleton).name);
  auto& player = o.AddComponent<pf::ClipPlayer>();
  player.clips = clips;
  player.Play(clips[static_cast<size_t>(index) % clips.size()]->name);
  o.AddComponent<Spectators>().Clips = clips;
}

void AddSkull(pf::World& w, pf::Object& parent) {
  // High over the ring and small, so that it watches from above the fighters rather than
  // hanging in the view between them and the camera.
  pf::Object& skull = art::Prop(w, &parent, "SkullUmpire", art::SphereMesh(), {0.92f, 0.9f, 0.82f, 1}, {0.8f, 0.87f, 0.8f});
  skull.transform().SetLocalPosition({0, 6.5f, 0});
  for (float x : {-0.22f, 0.22f})
    art::Prop(w, &skull, x < 0 ? "SkullEye.L" : "SkullEye.R", art::SphereMesh(), {0.05f, 0.05f, 0.05f, 1},
              {0.22f, 0.22f, 0.1f})
        .transform()
        .SetLocalPosition({x, 0.08f, 0.48f});
  art::Prop(w, &skull, "SkullNose", art::BoxMesh(), {0.05f, 0.05f, 0.05f, 1}, {0.1f, 0.14f, 0.1f})
      .transform()
      .SetLocalPosition({0, -0.16f, 0.47f});
  art::Prop(w, &skull, "SkullJaw", art::BoxMesh(), {0.85f, 0.83f, 0.75f, 1}, {0.6f, 0.2f, 0.5f})
      .transform()
      .SetLocalPosition({0, -0.55f, 0.1f});
  skull.AddComponent<SkullMovement>();
  // The umpire looks about the hall as it bobs: with its face to one side only, the player's
  // side saw the back of its head, a plain grey ball over the ring.
  skull.AddComponent<RotateOverTime>().DegreesPerFrame = {0, 1.2f, 0};
}

void AddSpinner(pf::World& w, pf::Object& parent, std::string name, pf::Vec3 at, pf::Vec3 degrees, pf::Color color) {
  pf::Object& o = art::Prop(w, &parent, std::move(name), art::BoxMesh(), color, {0.9f, 0.9f, 0.9f});
  o.transform().SetLocalPosition(at);
  o.AddComponent<RotateOverTime>().DegreesPerFrame = degrees;
}

pf::Object& Burst(pf::World& w, pf::Object& parent, std::string name, pf::ParticleEffect::Kind kind, pf::Color color,
                  pf::Vec3 at) {
  pf::Object& o = w.CreateObject(std::move(name), &parent);
  o.transform().SetLocalPosition(at);
  auto& p = o.AddComponent<pf::ParticleEffect>();
  p.kind = kind;
  p.color = color;
  p.color2 = pf::Color::White();
  p.count = 40;
  p.lifetime = 1.5f;
  return o;
}

}  // namespace

void PrepareAudience() {
  // The built-in roster's; another pack's are made by the scene's build.
  const content::Pack& pack = *content::BuiltInPack();
  const auto name = [&](art::Fighter who) { return pack.characters[static_cast<size_t>(art::Number(who))].name; };
  const int count = static_cast<int>(pack.characters.size());
  for (int n = 1; n <= kCrowdMembers; ++n) AudienceController(true, name(CrowdCharacter(n, count)));
  for (int n = 1; n <= kPrisoners; ++n) AudienceController(false, name(PrisonerCharacter(n, count)));
  SkeletonClips(name(art::Palest(pack)));
}

void BuildAudience(pf::World& w, pf::Object& arena) {
  pf::Object& audience = w.CreateObject("Audience", &arena);
  const pf::Color wood{0.45f, 0.32f, 0.2f, 1};

  // Thrown bodies come down on the ring rather than through it.
  pf::Object& floor = w.CreateObject("RingFloor", &audience);
  floor.transform().SetLocalPosition({0, -0.5f, 0});
  floor.AddComponent<pf::BoxCollider>().size = {12, 1, 12};

  // The stands: two tiers behind each end of the ring. Only the far end, where the
  // opponent's ragdoll is thrown, is solid; every solid block costs each physics step.
  Block(w, audience, "StandNorth1", {0, 0.5f, 9.5f}, {14, 1, 2}, wood);
  Block(w, audience, "StandNorth2", {0, 1.0f, 11.5f}, {14, 2, 2}, wood);
  Block(w, audience, "StandSouth1", {0, 0.5f, -10.5f}, {14, 1, 2}, wood, false);
  Block(w, audience, "StandSouth2", {0, 1.0f, -12.5f}, {14, 2, 2}, wood, false);

  int n = 0;
  for (float x : {-4.5f, -1.5f, 1.5f, 4.5f}) AddCrowdMember(w, audience, ++n, {x, 1, 9.5f}, 180);
  for (float x : {-3.0f, 3.0f}) AddCrowdMember(w, audience, ++n, {x, 1, -10.5f}, 0);

  AddPrisoner(w, audience, 1, {-8.5f, 0, 1.5f});
  AddPrisoner(w, audience, 2, {8.5f, 0, -1.5f});

  AddSpectator(w, audience, 1, {-6, 2, 11.5f}, 180);
  AddSpectator(w, audience, 2, {6, 2, 11.5f}, 180);
  AddSpectator(w, audience, 3, {0, 2, -12.5f}, 0);

  AddSkull(w, audience);

  // Lanterns turning on the ring posts.
  int lantern = 0;
  for (float x : {-6.0f, 6.0f})
    for (float z : {-6.0f, 6.0f})
      AddSpinner(w, audience, "Lantern" + std::to_string(++lantern), {x, 3.2f, z}, {0, 3, 0}, {1, 0.8f, 0.35f, 1});

  // Flashes from the stands as the scene opens; each clears itself away.
  Burst(w, audience, "OpeningConfetti", pf::ParticleEffect::Kind::Confetti, {1, 0.85f, 0.3f, 1}, {0, 5, 9.5f})
      .AddComponent<SelfDestruct>()
      .selfdestruct_in = 4;
  Burst(w, audience, "CameraFlashNorth", pf::ParticleEffect::Kind::Glow, pf::Color::White(), {2, 2.5f, 10})
      .AddComponent<Destroy>()
      .lifetime = 1.5f;
  Burst(w, audience, "CameraFlashSouth", pf::ParticleEffect::Kind::Glow, pf::Color::White(), {-2, 2.5f, -11})
      .AddComponent<Destroy>()
      .lifetime = 2.5f;
}

namespace {

pf::Object& BuildRagdoll(pf::World& w, Korvane::Character& fighter, const std::string& name, art::Fighter character) {
  // Built on the fighter so that it starts where the fighter stands, then lifted to
  // the top of the scene: the crowd knows a ragdoll by the root of what touches it.
  pf::Object& root = art::BuildBody(w, fighter.object(), character);
  root.SetParent(nullptr, true);
  root.SetName(name);
  auto& manager = root.AddComponent<Korvane::RagdollManager>();
  manager.hitForce = 100;
  for (const art::BoneDef& bone : art::Bones()) {
    pf::Object* part = root.FindDescendant(bone.name);
    if (!part) continue;
    pf::Vec3 size{0.2f, 0.2f, 0.2f}, centre{};
    for (pf::Object* look : part->children())
      if (look->GetComponent<pf::MeshRenderer>()) {
        size = look->transform().localScale();
        centre = look->transform().localPosition();
        break;
      }
    auto& box = part->AddComponent<pf::BoxCollider>();
    box.size = size;
    box.center = centre;
    auto& body = part->AddComponent<pf::Rigidbody>();
    body.mass = 5;
    body.drag = 0;
  }
  pf::Object* hips = root.FindDescendant(art::Bones().front().name);
  pf::Object& follow = w.CreateObject("CameraFollow", hips ? hips : &root);
  follow.transform().SetLocalPosition({0, 0.3f, 0});
  manager.cameraFollow = &follow;
  root.SetActive(false);
  return root;
}

// A trigger volume in front of the fighter, owned by it.
void AddHitZone(pf::World& w, Korvane::Character& fighter) {
  pf::Object& zone = w.CreateObject("HitZone", &fighter.object());
  zone.transform().SetLocalPosition({0, 1.3f, 0.7f});
  auto& box = zone.AddComponent<pf::BoxCollider>();
  box.isTrigger = true;
  box.size = {1.0f, 1.0f, 0.8f};
  zone.AddComponent<Korvane::ActionTrigger>();
}

}  // namespace

void BuildRagdolls(pf::World& w, Korvane::Character& player, Korvane::Character& enemy) {
  // Each ragdoll looks like the body its fighter will most likely wear.
  int selected = w.store().GetInt("SelectedPlayer", 0);
  int stage = w.store().GetInt("GameLevel", 1);
  BuildRagdoll(w, player, "PlayerRagdoll", art::Fighter{selected < 0 ? 0 : selected});
  BuildRagdoll(w, enemy, "AIRagdoll", art::Fighter{stage < 0 ? 0 : stage});
  AddHitZone(w, player);
  AddHitZone(w, enemy);
}

void PlaceDeveloperAids(pf::World& w, Korvane::Character& player, Korvane::Character& enemy) {
  player.object().AddComponent<Test>();
  auto& keys = player.object().AddComponent<InputManager>();
  keys.KeyMapping = {{pf::Key::W, "Win", EventType::Trigger},
                     {pf::Key::H, "Hit", EventType::Trigger},
                     {pf::Key::A, "Attack", EventType::Trigger},
                     {pf::Key::D, "Dead", EventType::Boolean},
                     {pf::Key::Num1, "Intro1", EventType::Boolean},
                     {pf::Key::Num2, "Intro2", EventType::Boolean},
                     {pf::Key::Num3, "Intro3", EventType::Boolean}};
  enemy.object().AddComponent<AICheck>();
  auto& thrower = enemy.object().AddComponent<RagdollThrow>();
  if (pf::Object* ragdoll = w.FindByName("AIRagdoll", true))
    thrower.ragdoll = ragdoll->GetComponent<Korvane::RagdollManager>();
}

}  // namespace scenes
