// CameraController: the match camera glides between the two turn stations,
// widens its view on every hit and chases a ragdoll when one takes over.
#pragma once

#include "platform/render.h"
#include "platform/scene.h"

class CameraController : public pf::Component {
  PF_COMPONENT(CameraController)
 public:
  float speed = 2;
  pf::Ref<pf::Object> PlayerTarget;  // content: the station of the player's turns
  pf::Ref<pf::Object> AITarget;      // content: the station of the opponent's turns
  pf::Vec3 currentOffeset{};
  pf::Ref<pf::Object> target;
  bool IsFollow = false;
  pf::Ref<pf::Camera> myCamera;
  float currentFOV = 60;
  // With reduced motion on: the share of a hit's widening that is shown, and how much quicker the glides are.
  static constexpr float kCalmWidening = 0.15f;
  static constexpr float kCalmGlide = 3;

  void OnFirstFrame() override;
  void OnAfterFrame() override;
  const pf::HandlerTable* Handlers() const override;

  void SetTarget(bool player);
  void FollowCamera(pf::Object& temp);
  void SetCameraFOV(float fov) { currentFOV = fov; }
  void SetHitFOV() { currentFOV = 100; }
  void SetNoramlFOV() { currentFOV = 60; }

 private:
  void GlideAroundTheRing(const pf::Transform& station, float glide);
};

// CutSceneCamera: the intro shot zooms in steadily and switches an effect on after a second.
class CutSceneCamera : public pf::Component {
  PF_COMPONENT(CutSceneCamera)
 public:
  pf::Ref<pf::Object> effect;  // content, may be absent
  float speed = 10;

  void OnFirstFrame() override;
  void OnFrame() override;
  const pf::HandlerTable* Handlers() const override;

 private:
  void ActivateEffect();
};
