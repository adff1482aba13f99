// The animator model: a content-defined state machine over clips, driven by
// float, bool, int and trigger parameters addressed by id. Clips carry pose
// tracks for named bones and events that call named handlers on the
// animator's object at set moments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene.h"
#include "platform/value.h"

namespace pf {

struct AnimationEvent {
  float time = 0;  // seconds into the clip
  std::string handler;
  std::vector<Value> args;
};

// Keyframes of one bone's local rotation (Euler degrees) and, optionally, offset.
struct BoneKey {
  float time = 0;
  Vec3 euler{};
  Vec3 offset{};
};
struct BoneTrack {
  std::string bone;
  std::vector<BoneKey> keys;
  bool hasOffset = false;
  // The keys' rotations, made once on first use: poses are sampled every frame.
  mutable std::vector<Quat> keyRotations;
};

struct AnimationClip {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<AnimationEvent> events;
  std::vector<BoneTrack> tracks;
  // Displacement of the whole body over one play, in its own axes, applied with root motion on.
  Vec3 rootMotion{};

  // Pose of one track at time t (clamped or wrapped by loop).
  BoneKey Sample(const BoneTrack& track, float t) const;
  // The same pose's rotation, blended between the keys' rotations.
  Quat SampleRotation(const BoneTrack& track, float t) const;
};

enum class ParamType { Float, Bool, Int, Trigger };

struct Condition {
  enum class Op { If, IfNot, Greater, Less, Equals, NotEqual };
  int param = 0;
  Op op = Op::If;
  float threshold = 0;
};

struct Transition {
  int from = -1;  // -1: from any state
  int to = 0;
  std::vector<Condition> conditions;
  float exitTime = -1;  // normalized time after which it may fire; < 0: no exit time
  float duration = 0.1f;  // cross-fade, seconds
  bool canTransitionToSelf = false;
};

struct AnimState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1;
};

struct AnimatorController {
  std::string name;
  std::vector<std::pair<std::string, ParamType>> parameters;
  std::vector<AnimState> states;
  std::vector<Transition> transitions;
  int defaultState = 0;
  int StateIndex(std::string_view name) const;
  // The transitions that can leave `state` (its own and the any-state ones), in
  // list order. Built on first use: add no transitions after a controller plays.
  const std::vector<int>& CandidatesFor(int state) const;
  // Of those, the ones with an exit time, in the same order: the only ones that
  // can start to match while the state and the parameters stay as they were.
  const std::vector<int>& TimedCandidatesFor(int state) const;

 private:
  void BuildCandidates() const;
  mutable std::vector<std::vector<int>> candidates_;
  mutable std::vector<std::vector<int>> timedCandidates_;
};

// The skeleton mapping of one body: which bones a pose drives.
struct Avatar {
  std::string name;
  std::vector<std::string> bones;
};

class Animator : public Component {
  PF_COMPONENT(Animator)
 public:
  PF_CLONABLE(Animator)
  static int StringToHash(std::string_view name);
  static const std::string& NameOfHash(int id);

  std::shared_ptr<AnimatorController> controller;
  float speed = 1;             // playback speed; 0 freezes
  bool applyRootMotion = false;

  void SetAvatar(std::shared_ptr<Avatar> avatar);
  const std::shared_ptr<Avatar>& avatar() const { return avatar_; }

  void SetFloat(int id, float v);
  void SetBool(int id, bool v);
  void SetInteger(int id, int v);
  void SetTrigger(int id);
  void ResetTrigger(int id);
  void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
  void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
  void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  float GetFloat(int id) const;
  bool GetBool(int id) const;
  int GetInteger(int id) const;
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }

  // The state playing on the first layer.
  int currentState() const { return state_; }
  const std::string& currentStateName() const;
  // Length in seconds of that state (its clip at its own speed); NaN without a clip.
  float CurrentStateLength() const;
  float stateTime() const { return time_; }

  // The previous state and how far the cross-fade into the current one is (front-ends blend by it).
  int previousState() const { return prevState_; }
  float previousTime() const { return prevTime_; }
  float blend() const { return blend_; }

  void Play(std::string_view stateName);
  // Writes the bones' pose of this moment (each frame does so only while poses are drawn).
  void EvaluatePose() {
    if (controller && state_ >= 0) ApplyPose();
  }
  void Advance(float dt);

  void OnCreate() override;
  // A copy finds its own bones: the original's, cached, are not the copy's.
  void OnCloned(const CloneMap&) override {
    bones_.clear();
    bindings_.clear();
  }

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  struct Param {
    ParamType type = ParamType::Float;
    float f = 0;
    bool b = false;
    int i = 0;
  };
  Param& At(int id, ParamType type);
  void TraceSet(int id, const char* type, const Value& v);
  bool Matches(const Transition& t) const;
  void Enter(int state, float duration);
  void ApplyPose();
  Object* Bone(const std::string& name);

  std::shared_ptr<Avatar> avatar_;
  // A handful of parameters: a flat list searched by id beats hashing.
  std::vector<std::pair<int, Param>> params_;
  // Bumped by every write to params_. A frame whose look through the transitions
  // found none to take, for the same state, parameters and controller, lets the
  // next frame look at the timed transitions only: the others depend on nothing else.
  uint32_t paramsVersion_ = 0;
  struct QuietScan {
    bool valid = false;
    int state = -1;
    uint32_t version = 0;
    const AnimatorController* controller = nullptr;
  } quiet_;
  Param* FindParam(int id);
  const Param* FindParam(int id) const;
  int state_ = -1;
  float time_ = 0;
  int prevState_ = -1;
  float prevTime_ = 0;
  float blend_ = 1;
  float blendDuration_ = 0;
  std::unordered_map<std::string, Ref<Object>> bones_;
  // Per state, per track: the bone it drives, looked up once (also when there is none).
  struct Binding {
    Ref<Object> bone;
    bool searched = false;
  };
  std::vector<std::vector<Binding>> bindings_;
};

// A simple clip player for props that only ever play one clip at a time.
class ClipPlayer : public Component {
  PF_COMPONENT(ClipPlayer)
 public:
  PF_CLONABLE(ClipPlayer)
  std::vector<std::shared_ptr<AnimationClip>> clips;
  void Play(std::string_view clipName);
  void CrossFade(std::string_view clipName, float duration = 0.3f);
  const std::string& playing() const { return playing_; }
  float time() const { return time_; }
  void OnFrame() override { time_ += world_dt(); }

 private:
  float world_dt() const;
  std::string playing_;
  float time_ = 0;
};

}  // namespace pf
