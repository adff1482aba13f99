// The fighters' content: one animation controller per set of attack clips, and the fighter
// objects with every body of the pack's roster, their effects, projectiles and shield.
#include "scenes/fighter_content.h"

#include <map>
#include <mutex>

#include "content/pack.h"
#include "fighters/ai.h"
#include "fighters/player.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "scenes/art.h"
#include "scenes/effects.h"

namespace scenes {

namespace {

using Op = pf::Condition::Op;

struct ControllerBuilder {
  pf::AnimatorController c;

  int Param(const char* name, pf::ParamType type) {
    c.parameters.emplace_back(name, type);
    return pf::Animator::StringToHash(name);
  }
  std::vector<std::string> bodies;  // the roster's body names, keyed by every clip

  int State(std::string name, float length, bool loop, art::ClipKind kind, int variant,
            std::vector<pf::AnimationEvent> events = {}, pf::Vec3 rootMotion = {}) {
    auto clip = std::make_shared<pf::AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    clip->events = std::move(events);
    clip->rootMotion = rootMotion;
    art::Pose(*clip, kind, variant, bodies);
    c.states.push_back({std::move(name), clip, 1});
    return static_cast<int>(c.states.size()) - 1;
  }
  void Go(int from, int to, std::vector<pf::Condition> conds, float exitTime = -1, float duration = 0.12f) {
    pf::Transition t;
    t.from = from;
    t.to = to;
    t.conditions = std::move(conds);
    t.exitTime = exitTime;
    t.duration = duration;
    c.transitions.push_back(std::move(t));
  }
};

pf::AnimationEvent Event(float time, const char* handler, std::vector<pf::Value> args = {}) {
  return {time, handler, std::move(args)};
}

// The attack clips a character's row may name: what each shows and how long it lasts.
struct AttackClip {
  const char* name;
  art::ClipKind kind;
  int variant;
  float length;
};
const AttackClip kAttackClips[] = {
    {"Jab", art::ClipKind::AttackWeak, 0, 1.0f},       {"Hook", art::ClipKind::AttackWeak, 1, 1.1f},
    {"Body", art::ClipKind::AttackWeak, 2, 1.0f},      {"Cross", art::ClipKind::AttackGood, 3, 1.2f},
    {"Uppercut", art::ClipKind::AttackGood, 4, 1.3f},  {"Haymaker", art::ClipKind::AttackGood, 5, 1.3f},
};

const AttackClip& AttackClipNamed(const std::string& name) {
  for (const AttackClip& clip : kAttackClips)
    if (name == clip.name) return clip;
  return kAttackClips[0];  // a checked pack names one of them
}

std::shared_ptr<pf::AnimatorController> MakeController(const content::FighterDef& row, std::vector<std::string> bodies) {
  ControllerBuilder b;
  b.c.name = "Fighter";
  b.bodies = std::move(bodies);
  int attackId = b.Param("AttackID", pf::ParamType::Float);
  int idle = b.Param("Idle", pf::ParamType::Float);
  int attack = b.Param("Attack", pf::ParamType::Trigger);
  int hit = b.Param("Hit", pf::ParamType::Trigger);
  b.Param("OnAttack", pf::ParamType::Bool);
  int win = b.Param("Win", pf::ParamType::Trigger);
  b.Param("StartPositon", pf::ParamType::Bool);
  int dead = b.Param("Dead", pf::ParamType::Bool);
  int intro[3];
  for (int i = 0; i < 3; ++i) intro[i] = b.Param(("Intro" + std::to_string(i + 1)).c_str(), pf::ParamType::Bool);

  int ready = b.State("Ready", 0.2f, false, art::ClipKind::Idle, 0);
  b.c.defaultState = ready;
  int idles[7];
  for (int i = 0; i < 7; ++i) idles[i] = b.State("Idle" + std::to_string(i), kIdleLengths[i], true, art::ClipKind::Idle, i);
  // Three entrances; the third lands from a jump and thumps the ring.
  int intros[3] = {
      b.State("Intro1", 2.0f, false, art::ClipKind::Intro, 0),
      b.State("Intro2", 2.2f, false, art::ClipKind::Intro, 1),
      b.State("Intro3", 1.8f, false, art::ClipKind::Intro, 2, {Event(1.1f, "OnGroundSound")}),
  };
  // Well-timed taps (ids 0 to 14) throw the row's heavy clips, the rest (21 to 35) its light
  // ones, five ids to a clip.
  struct Family {
    const AttackClip& clip;
    int lo, hi;
  };
  const auto clip = [&](const std::vector<std::string>& names, size_t i) -> const AttackClip& {
    return AttackClipNamed(i < names.size() ? names[i] : std::string());
  };
  const Family attacks[] = {
      {clip(row.lightClips, 0), 21, 25}, {clip(row.lightClips, 1), 26, 30}, {clip(row.lightClips, 2), 31, 35},
      {clip(row.heavyClips, 0), 0, 4},   {clip(row.heavyClips, 1), 5, 9},   {clip(row.heavyClips, 2), 10, 14},
  };
  auto idRange = [&](float lo, float hi) {
    return std::vector<pf::Condition>{{attackId, Op::Greater, lo - 0.5f}, {attackId, Op::Less, hi + 0.5f}};
  };
  auto withTrigger = [&](int trig, std::vector<pf::Condition> conds) {
    conds.insert(conds.begin(), {trig, Op::If, 0});
    conds.push_back({dead, Op::IfNot, 0});
    return conds;
  };

  std::vector<int> returning;  // states that go back to the idle variant when they end
  for (int i = 0; i < 3; ++i) returning.push_back(intros[i]);
  returning.push_back(ready);

  int death = b.State("Death", 2.2f, false, art::ClipKind::Death, 0, {Event(0.9f, "OnGroundSound")}, {0, 0, -2.0f});
  b.Go(-1, death, {{hit, Op::If, 0}, {dead, Op::If, 0}}, -1, 0.08f);
  int victory = b.State("Victory", 2.0f, true, art::ClipKind::Victory, 0);
  b.Go(-1, victory, withTrigger(win, {}), -1, 0.2f);

  for (int f = 0; f < 6; ++f) {
    const Family& fam = attacks[f];
    const AttackClip& a = fam.clip;
    int s = b.State(a.name, a.length, false, a.kind, a.variant, {Event(a.length * 0.85f, "OnCurrentToStart")});
    b.Go(-1, s, withTrigger(attack, idRange(static_cast<float>(fam.lo), static_cast<float>(fam.hi))), -1, 0.08f);
    returning.push_back(s);
  }
  // The power punch freezes at full reach while the projectile grows.
  int power = b.State("PowerPunch", 1.4f, false, art::ClipKind::PowerPunch, 0,
                      {Event(0.45f, "OnPowerShow", {pf::Value(0)}), Event(1.2f, "OnCurrentToStart")});
  b.Go(-1, power, withTrigger(attack, idRange(41, 41)), -1, 0.08f);
  returning.push_back(power);

  // Reactions push the body back (root motion); the clip's end calls the glide home.
  int hitLight = b.State("HitLight", 0.9f, false, art::ClipKind::Hit, 0, {Event(0.75f, "OnCurrentToStart")}, {0, 0, -0.6f});
  int hitHeavy = b.State("HitHeavy", 1.3f, false, art::ClipKind::HitHeavy, 0, {Event(1.1f, "OnCurrentToStart")},
                         {0, 0, -1.4f});
  b.Go(-1, hitLight, withTrigger(hit, idRange(21, 35)), -1, 0.06f);
  b.Go(-1, hitHeavy, withTrigger(hit, {}), -1, 0.06f);  // heavy blows and the power punch
  returning.push_back(hitLight);
  returning.push_back(hitHeavy);

  for (int i = 0; i < 3; ++i) b.Go(ready, intros[i], {{intro[i], Op::If, 0}}, -1, 0.1f);
  for (int from : returning)
    for (int v = 0; v < 7; ++v) b.Go(from, idles[v], {{idle, Op::Equals, static_cast<float>(v)}}, from == ready ? 0.99f : 0.98f, 0.2f);
  return std::make_shared<pf::AnimatorController>(std::move(b.c));
}


}  // namespace

const std::vector<std::string>& AttackClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const AttackClip& clip : kAttackClips) out.push_back(clip.name);
    return out;
  }();
  return names;
}

std::shared_ptr<pf::AnimatorController> FighterController(const content::FighterDef& row,
                                                          const std::vector<std::string>& bodies) {
  // One controller for each set of clips and roster, made once a process and shared by every
  // fighter wearing such a body.
  static std::mutex guard;
  static std::map<std::vector<std::string>, std::shared_ptr<pf::AnimatorController>> made;
  std::vector<std::string> key = row.lightClips;
  key.insert(key.end(), row.heavyClips.begin(), row.heavyClips.end());
  key.push_back("|");
  key.insert(key.end(), bodies.begin(), bodies.end());
  std::lock_guard lock(guard);
  auto& controller = made[key];
  if (!controller) controller = MakeController(row, bodies);
  return controller;
}

std::shared_ptr<pf::AnimatorController> FighterController() {
  const content::Pack& pack = *content::BuiltInPack();
  std::vector<std::string> bodies;
  for (const content::FighterDef& row : pack.characters) bodies.push_back(row.name);
  return FighterController(pack.characters.front(), bodies);
}

Korvane::Character& BuildFighter(pf::World& w, bool isPlayer, pf::Vec3 position, float yaw) {
  pf::Object& o = w.CreateObject(isPlayer ? "Player" : "AI");
  if (isPlayer) o.SetTag("Player");
  o.transform().SetPosition(position);
  o.transform().SetRotation(pf::Quat::Euler(0, yaw, 0));

  Korvane::Character* c = nullptr;
  if (isPlayer) {
    auto& p = o.AddComponent<Korvane::Player>();
    p.myName = "Player";
    c = &p;
  } else {
    c = &o.AddComponent<Korvane::AI>();
    c->myName = "AI";
  }
  const std::vector<std::string> bodies = art::BodyNames(w);
  auto& anim = o.AddComponent<pf::Animator>();
  auto& box = o.AddComponent<pf::BoxCollider>();
  box.center = {0, 1.1f, 0};
  box.size = {1.0f, 2.2f, 0.8f};
  o.AddComponent<pf::AudioSource>();

  // Every body of the roster rides along, each with the moves of its clips; the first one is
  // worn until the fighter is dressed.
  constexpr size_t worn = 0;
  for (int i = 0; i < art::RosterSize(w); ++i) {
    const art::Fighter who{i};
    pf::Object& body = art::BuildBody(w, o, who);
    body.SetActive(i == worn);
    c->levelBodies.push_back(pf::Ref<pf::Object>(body));
    c->levelAvatars.push_back(art::MakeAvatar(w, who));
    c->levelControllers.push_back(FighterController(art::Row(w, who), bodies));
  }
  anim.controller = c->levelControllers[worn];
  anim.SetAvatar(c->levelAvatars[worn]);

  std::string side = isPlayer ? "Player" : "AI";
  for (int i = 0; i < 3; ++i)
    c->hitEffects.push_back(pf::Ref<pf::Object>(InactiveEffect(
        w, nullptr, side + "HitSpark" + std::to_string(i + 1),
        {.kind = pf::ParticleEffect::Kind::Sparks,
         .color = i == 1 ? pf::Color{1, 0.9f, 0.3f, 1} : pf::Color{1, 0.5f, 0.2f, 1},
         .count = 24, .size = 0.12f, .lifetime = 0.5f})));
  c->groundHitParticle = &InactiveEffect(w, &o, side + "GroundImpact",
                                         {.kind = pf::ParticleEffect::Kind::Dust, .color = {0.75f, 0.7f, 0.6f, 1},
                                          .count = 40, .size = 0.35f, .lifetime = 1.2f});
  pf::Object& spawn = w.CreateObject(side + "PowerSpawn", &o);
  spawn.transform().SetLocalPosition({0.3f, 1.5f, 0.9f});
  c->PowerParticlePosition = &spawn;

  for (int i = 0; i < art::RosterSize(w); ++i) {
    const content::FighterDef& row = art::Row(w, art::Fighter{i});
    const pf::Color colour = art::Colour(row.colours.projectile);
    pf::Object& t = w.CreateTemplate("Projectile_" + row.name);
    auto& r = t.AddComponent<pf::MeshRenderer>();
    r.mesh = art::SphereMesh();
    r.material = art::FlatMaterial(t.name(), colour);
    r.material->emission = colour;
    auto& glow = t.AddComponent<pf::ParticleEffect>();
    glow.kind = pf::ParticleEffect::Kind::Glow;
    glow.color = colour;
    glow.loop = true;
    t.transform().SetLocalScale({0.3f, 0.3f, 0.3f});
    c->powerProjectiles.push_back(pf::Ref<pf::Object>(t));
  }
  // The shield is raised 4 units over the fighter's feet; its bubble hangs from there down
  // around the fighter's body, so it reads as a guard, not a ball in the air.
  pf::Object& shield = w.CreateTemplate("Shield");
  pf::Object& bubble = w.CreateObject("ShieldBubble", &shield);
  auto& sr = bubble.AddComponent<pf::MeshRenderer>();
  sr.mesh = art::SphereMesh();
  sr.material = art::FlatMaterial("ShieldBubble", {0.3f, 0.7f, 1, 0.35f});
  sr.material->emission = {0.2f, 0.5f, 1, 1};
  bubble.transform().SetLocalPosition({0, -2.9f, 0});
  bubble.transform().SetLocalScale({3.2f, 3.2f, 3.2f});
  c->ShieldPrefab = &shield;
  return *c;
}

}  // namespace scenes
