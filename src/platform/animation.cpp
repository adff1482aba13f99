/*
 * Plays a state machine of clips on an object's bones. Setters write parameters by hashed name;
 * Advance then takes at most one transition, moves the clip time, sends the events it crossed,
 * applies root motion and, when poses are drawn, blends the tracks onto the bones. The quiet mark
 * lets Advance skip transitions that cannot have become true, which works only while parameter
 * writes raise paramsVersion_. Candidate lists, key rotations and bone bindings are built on first
 * use and then kept.
 */
#include "platform/animation.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/trace.h"
#include "platform/world.h"

namespace pf {

namespace {
// Built on the first call, so names hashed while other globals are still being initialised find it
// ready.
std::unordered_map<int, std::string>& HashNames() {
  static std::unordered_map<int, std::string> names;
  return names;
}
}  // namespace

int Animator::StringToHash(std::string_view name) {
  // FNV-1a: stable across runs and platforms.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  int id = static_cast<int>(h);
  auto& names = HashNames();
  // Remembers the text so that NameOfHash can turn the id back into a name for the trace; the
  // first name seen for an id keeps it.
  if (names.find(id) == names.end()) names.emplace(id, std::string(name));
  return id;
}

const std::string& Animator::NameOfHash(int id) {
  static const std::string kUnknown = "?";
  auto& names = HashNames();
  auto it = names.find(id);
  return it == names.end() ? kUnknown : it->second;
}

// The first state of that name wins; -1 means there is none.
int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

Animator::Param* Animator::FindParam(int id) {
  for (auto& [key, p] : params_)
    if (key == id) return &p;
  return nullptr;
}

const Animator::Param* Animator::FindParam(int id) const {
  for (auto& [key, p] : params_)
    if (key == id) return &p;
  return nullptr;
}

// Lists for each state the transitions that can leave it, in the controller's order. That order is
// their priority, because Advance takes the first that matches.
void AnimatorController::BuildCandidates() const {
  candidates_.assign(states.size(), {});
  timedCandidates_.assign(states.size(), {});
  for (size_t s = 0; s < states.size(); ++s)
    for (size_t i = 0; i < transitions.size(); ++i) {
      const Transition& t = transitions[i];
      bool fromHere = t.from == static_cast<int>(s);
      // A negative from stands for any state. Such a transition to state 2 is listed for states 0
      // and 1, but for 2 itself only if it may go to itself.
      bool fromAny = t.from < 0 && (t.to != static_cast<int>(s) || t.canTransitionToSelf);
      if (!fromHere && !fromAny) continue;
      candidates_[s].push_back(static_cast<int>(i));
      // Transitions with an exit time are kept apart because they can become true through time
      // alone, with no parameter changed.
      if (t.exitTime >= 0) timedCandidates_[s].push_back(static_cast<int>(i));
    }
}

const std::vector<int>& AnimatorController::CandidatesFor(int state) const {
  assert(state >= 0 && static_cast<size_t>(state) < states.size());
  // Only the number of states is compared, so the transitions must be complete before the first
  // call: one added later would not be seen.
  if (candidates_.size() != states.size()) BuildCandidates();
  return candidates_[static_cast<size_t>(state)];
}

const std::vector<int>& AnimatorController::TimedCandidatesFor(int state) const {
  assert(state >= 0 && static_cast<size_t>(state) < states.size());
  if (candidates_.size() != states.size()) BuildCandidates();
  return timedCandidates_[static_cast<size_t>(state)];
}

// Expects keys in order of time. Times before the first key or after the last hold that key, and
// an empty track gives a default key.
BoneKey AnimationClip::Sample(const BoneTrack& track, float t) const {
  if (track.keys.empty()) return {};
  if (loop && length > 0) {
    t = std::fmod(t, length);
    // fmod keeps the sign: in a clip 2 long, -0.5 stays -0.5 and is moved to 1.5.
    if (t < 0) t += length;
  }
  if (t <= track.keys.front().time) return track.keys.front();
  if (t >= track.keys.back().time) return track.keys.back();
  for (size_t i = 1; i < track.keys.size(); ++i) {
    const BoneKey& b = track.keys[i];
    if (t <= b.time) {
      const BoneKey& a = track.keys[i - 1];
      // The lower limit prevents a division by zero when two keys share a time. The easing below
      // then turns a quarter of the way into about 0.16.
      float u = (t - a.time) / std::max(1e-6f, b.time - a.time);
      u = u * u * (3 - 2 * u);  // smooth in and out between keys
      return {t, Lerp(a.euler, b.euler, u), Lerp(a.offset, b.offset, u)};
    }
  }
  return track.keys.back();
}

Quat AnimationClip::SampleRotation(const BoneTrack& track, float t) const {
  const auto& keys = track.keys;
  if (keys.empty()) return {};
  // Converted once per track and kept. Only the count of keys is compared, so a key edited in
  // place would keep its old rotation.
  if (track.keyRotations.size() != keys.size()) {
    track.keyRotations.clear();
    for (const BoneKey& k : keys) track.keyRotations.push_back(Quat::Euler(k.euler));
  }
  if (loop && length > 0) {
    t = std::fmod(t, length);
    if (t < 0) t += length;
  }
  if (t <= keys.front().time) return track.keyRotations.front();
  if (t >= keys.back().time) return track.keyRotations.back();
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t > keys[i].time) continue;
    float u = (t - keys[i - 1].time) / std::max(1e-6f, keys[i].time - keys[i - 1].time);
    u = u * u * (3 - 2 * u);  // smooth in and out between keys
    Quat a = track.keyRotations[i - 1], b = track.keyRotations[i];
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation; flipping the sign when the dot product
    // is negative makes the blend take the shorter way round.
    float sb = d < 0 ? -u : u, sa = 1 - u;
    Quat q{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
    // The weighted sum of two unit quaternions is shorter than one and must be scaled back to be a
    // rotation. After the flip above it stays at least about 0.7 long, so n does not come near
    // zero.
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
  }
  return track.keyRotations.back();
}

void Animator::OnAttached() { world().RegisterAnimator(this, true); }
void Animator::OnDetached() { world().RegisterAnimator(this, false); }

void Animator::OnCreate() {
  // A state entered before creation, for instance by Play, is left running.
  if (controller && state_ < 0 && !controller->states.empty()) {
    // Declared before Enter, whose clip events may run handlers that use the parameters, and so
    // that each gets the controller's type rather than that of the first setter.
    for (auto& [name, type] : controller->parameters) At(StringToHash(name), type);
    Enter(controller->defaultState, 0);
  }
}

void Animator::SetAvatar(std::shared_ptr<Avatar> avatar) {
  avatar_ = std::move(avatar);
  // The cached bones belong to the old body; kept, they would go on receiving the pose.
  bones_.clear();
  bindings_.clear();
}

Animator::Param& Animator::At(int id, ParamType type) {
  // Every caller writes through the reference.
  ++paramsVersion_;
  // The type argument counts only for a new parameter; an existing one keeps its own.
  if (Param* found = FindParam(id)) return *found;
  Param p;
  p.type = type;
  params_.emplace_back(id, p);
  return params_.back().second;
}

void Animator::TraceSet(int id, const char* type, const Value& v) {
  Trace& tr = world().trace();
  // Leaves before any field is built, so setters stay cheap while no trace is wanted.
  if (!tr.wanted()) return;
  Trace::Fields f = {{"object", object().name()}, {"param", NameOfHash(id)}, {"type", type}};
  if (v.IsFloat()) f["value"] = Trace::Float(v.AsFloat());
  if (v.IsBool()) f["value"] = v.AsBool();
  if (v.IsInt()) f["value"] = v.AsInt();
  tr.Emit("anim", std::move(f));
}

void Animator::SetFloat(int id, float v) {
  At(id, ParamType::Float).f = v;
  TraceSet(id, "float", v);
}
void Animator::SetBool(int id, bool v) {
  At(id, ParamType::Bool).b = v;
  TraceSet(id, "bool", v);
}
void Animator::SetInteger(int id, int v) {
  At(id, ParamType::Int).i = v;
  TraceSet(id, "int", v);
}
// Stays raised until a transition that has it as a condition is taken, or ResetTrigger lowers it.
void Animator::SetTrigger(int id) {
  At(id, ParamType::Trigger).b = true;
  TraceSet(id, "trigger", Value());
}
void Animator::ResetTrigger(int id) { At(id, ParamType::Trigger).b = false; }

float Animator::GetFloat(int id) const {
  const Param* p = FindParam(id);
  return p ? p->f : 0.0f;
}
bool Animator::GetBool(int id) const {
  const Param* p = FindParam(id);
  return p && p->b;
}
int Animator::GetInteger(int id) const {
  const Param* p = FindParam(id);
  return p ? p->i : 0;
}

const std::string& Animator::currentStateName() const {
  static const std::string kNone;
  if (!controller || state_ < 0) return kNone;
  return controller->states[static_cast<size_t>(state_)].name;
}

// How long one pass of the state takes at its own speed: a clip of 2 seconds at speed 0.5 gives 4.
// Without a state or clip the answer is NaN, and at speed 0 it is infinite, so callers must be
// ready for both.
float Animator::CurrentStateLength() const {
  if (!controller || state_ < 0) return std::numeric_limits<float>::quiet_NaN();
  const AnimState& s = controller->states[static_cast<size_t>(state_)];
  if (!s.clip) return std::numeric_limits<float>::quiet_NaN();
  float sp = std::fabs(s.speed);
  return sp > 0 ? s.clip->length / sp : std::numeric_limits<float>::infinity();
}

// Cuts to the state without a blend and restarts it if it is already playing. An unknown name
// changes nothing.
void Animator::Play(std::string_view stateName) {
  if (!controller) return;
  int i = controller->StateIndex(stateName);
  if (i >= 0) Enter(i, 0);
}

bool Animator::Matches(const Transition& t) const {
  if (t.from >= 0 && t.from != state_) return false;
  if (t.from < 0 && t.to == state_ && !t.canTransitionToSelf) return false;
  if (t.exitTime >= 0) {
    const AnimState& s = controller->states[static_cast<size_t>(state_)];
    float len = s.clip ? s.clip->length : 1;
    // exitTime is a share of the clip's length: 0.9 of a clip 2 long is reached at 1.8. time_ is
    // not wrapped for loops, so a value above 1 asks for more than one pass. A state without a
    // clip counts as 1 long.
    if (len <= 0 || time_ / len < t.exitTime) return false;
  }
  for (const Condition& c : t.conditions) {
    const Param* found = FindParam(c.param);
    Param p = found ? *found : Param{};
    float value = p.type == ParamType::Int ? static_cast<float>(p.i) : p.f;
    switch (c.op) {
      case Condition::Op::If:
        if (!p.b) return false;
        break;
      case Condition::Op::IfNot:
        if (p.b) return false;
        break;
      case Condition::Op::Greater:
        if (!(value > c.threshold)) return false;
        break;
      case Condition::Op::Less:
        if (!(value < c.threshold)) return false;
        break;
      case Condition::Op::Equals:
        // Compared with a small tolerance, since floats that should be equal may differ in their
        // last digits.
        if (std::fabs(value - c.threshold) > 1e-4f) return false;
        break;
      case Condition::Op::NotEqual:
        if (std::fabs(value - c.threshold) <= 1e-4f) return false;
        break;
    }
  }
  return true;
}

void Animator::Enter(int state, float duration) {
  // The controller's own indices (its default state, a transition's target) name its states.
  assert(controller && state >= 0 && static_cast<size_t>(state) < controller->states.size() &&
         "an animator entered a state its controller does not have");
  // The state being left is kept with its time, so that ApplyPose can go on sampling it during the
  // blend.
  prevState_ = state_;
  prevTime_ = time_;
  state_ = state;
  time_ = 0;
  blendDuration_ = duration;
  // 1 means no blending, used when there is no duration or nothing to blend from; 0 starts fully
  // on the old pose.
  blend_ = duration > 0 && prevState_ >= 0 ? 0.0f : 1.0f;
  // Events placed at the very start of the clip fire on entry.
  const AnimState& s = controller->states[static_cast<size_t>(state_)];
  if (s.clip)
    for (const AnimationEvent& e : s.clip->events)
      if (e.time <= 0) object().SendMessage(e.handler, e.args);
}

void Animator::Advance(float dt) {
  if (!controller || controller->states.empty()) return;
  if (state_ < 0) Enter(controller->defaultState, 0);
  // Holds when the last Advance found no transition and the state, parameters and controller are
  // unchanged since. Only transitions with an exit time can have become true, so the others are
  // not tested again.
  bool quiet = quiet_.valid && quiet_.state == state_ && quiet_.version == paramsVersion_ &&
               quiet_.controller == controller.get();
  bool taken = false;
  for (int index : quiet ? controller->TimedCandidatesFor(state_) : controller->CandidatesFor(state_)) {
    const Transition& t = controller->transitions[static_cast<size_t>(index)];
    if (!Matches(t)) continue;
    for (const Condition& c : t.conditions) {
      Param* p = FindParam(c.param);
      // A trigger is used up by the transition it let through. It is lowered before Enter, so one
      // raised again by an entry event survives.
      if (p && p->type == ParamType::Trigger) p->b = false;
    }
    // The triggers were lowered without going through At, so the version has to be raised here.
    ++paramsVersion_;
    Enter(t.to, t.duration);
    taken = true;
    break;
  }
  quiet_ = {!taken, state_, paramsVersion_, controller.get()};
  // Looked up only now, since the transition or a handler it ran may have changed the state.
  const AnimState& s = controller->states[static_cast<size_t>(state_)];
  float step = dt * speed * s.speed;
  float before = time_;
  time_ += step;
  prevTime_ += dt * speed;
  if (blend_ < 1) blend_ = blendDuration_ > 0 ? std::min(1.0f, blend_ + dt * speed / blendDuration_) : 1.0f;
  if (s.clip && step > 0) {
    const AnimationClip& clip = *s.clip;
    float len = clip.length;
    int stateAtStart = state_;
    for (const AnimationEvent& e : clip.events) {
      if (state_ != stateAtStart) break;  // an event handler changed the state
      if (e.time <= 0 && before <= 0) continue;  // fired on entry
      bool crossed;
      if (clip.loop && len > 0) {
        // Brings the start into the clip and lets the end run past it. With length 2, a start of
        // 1.9 and a step of 0.3, b is 2.2: an event at 1.95 passes the first test, and one at 0.1
        // passes the second, being within the 0.2 after the wrap.
        float a = std::fmod(before, len), b = a + step;
        crossed = (e.time > a && e.time <= b) || (b > len && e.time <= b - len && e.time > 0);
      } else {
        crossed = e.time > before && e.time <= time_;
      }
      if (crossed) object().SendMessage(e.handler, e.args);
    }
    if (applyRootMotion && len > 0 && (clip.loop || before < len)) {
      // A clip that does not loop stops moving the object at its end: with length 1, going from
      // 0.9 to 1.2 counts as 0.1, a tenth of rootMotion. The result is turned by the object's
      // rotation, so the motion follows its facing.
      float moved = std::min(time_, clip.loop ? time_ : len) - std::min(before, clip.loop ? before : len);
      Vec3 delta = transform().rotation() * (clip.rootMotion * (moved / len));
      transform().SetPosition(transform().position() + delta);
    }
  }
  // Only the bones are skipped when poses are not drawn; transitions, events and root motion have
  // already run, so the game plays out the same.
  if (world().render().posesDrawn) ApplyPose();
}

Object* Animator::Bone(const std::string& name) {
  auto it = bones_.find(name);
  // A cached bone counts only while it is active. After a change of body, or when nothing was
  // found before, the search runs again.
  if (it != bones_.end()) {
    if (Object* o = it->second.Get(); o && o->activeInHierarchy()) return o;
  }
  // The active body's bone: inactive bodies share the names and are skipped.
  std::vector<Object*> stack{&object()};
  Object* found = nullptr;
  while (!stack.empty() && !found) {
    Object* o = stack.back();
    stack.pop_back();
    for (Object* c : o->children()) {
      // Skips the whole branch below an inactive object, not just the object itself.
      if (!c->activeSelf()) continue;
      if (c->name() == name) {
        found = c;
        break;
      }
      stack.push_back(c);
    }
  }
  bones_[name] = Ref<Object>(found);
  return found;
}

void Animator::ApplyPose() {
  const AnimState& s = controller->states[static_cast<size_t>(state_)];
  // A state without tracks leaves the bones as the last pose set them.
  if (!s.clip || s.clip->tracks.empty()) return;
  const AnimationClip* prev = nullptr;
  if (blend_ < 1 && prevState_ >= 0) prev = controller->states[static_cast<size_t>(prevState_)].clip.get();
  // One binding for each track of each state, so a bone is found by name once rather than on every
  // frame.
  if (bindings_.size() != controller->states.size()) bindings_.assign(controller->states.size(), {});
  std::vector<Binding>& bound = bindings_[static_cast<size_t>(state_)];
  if (bound.size() != s.clip->tracks.size()) bound.assign(s.clip->tracks.size(), {});
  for (size_t i = 0; i < s.clip->tracks.size(); ++i) {
    const BoneTrack& track = s.clip->tracks[i];
    Binding& b = bound[i];
    Object* bone = b.bone.Get();
    // Look again when the bone was never looked up, or its body was switched off.
    if (!b.searched || (bone && !bone->activeInHierarchy())) {
      bone = Bone(track.bone);
      b.bone = Ref<Object>(bone);
      b.searched = true;
    }
    // A bone that was not found stays marked as searched, so it costs no search on later frames;
    // SetAvatar clears the mark.
    if (!bone) continue;
    Quat q = s.clip->SampleRotation(track, time_);
    Vec3 off = track.hasOffset ? s.clip->Sample(track, time_).offset : Vec3{};
    if (prev) {
      // Tracks are paired by bone name. A bone the previous clip does not move takes the new
      // clip's pose at once, without a blend.
      for (const BoneTrack& pt : prev->tracks)
        if (pt.bone == track.bone) {
          q = Slerp(prev->SampleRotation(pt, prevTime_), q, blend_);
          if (track.hasOffset) off = Lerp(prev->Sample(pt, prevTime_).offset, off, blend_);
          break;
        }
    }
    bone->transform().SetLocalRotation(q);
    // Without an offset in the track, the bone keeps the position it has.
    if (track.hasOffset) bone->transform().SetLocalPosition(off);
  }
}

void ClipPlayer::Play(std::string_view clipName) {
  playing_ = std::string(clipName);
  // Starts from the beginning even when the same clip is already playing.
  time_ = 0;
}
void ClipPlayer::CrossFade(std::string_view clipName, float) { Play(clipName); }
float ClipPlayer::world_dt() const { return world().time().deltaTime; }

}  // namespace pf
