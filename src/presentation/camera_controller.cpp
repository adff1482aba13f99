/*
 * Moves the match camera towards a target a little each frame, and zooms the cutscene camera in.
 * Callers only change the target, offset, speed or field of view; OnAfterFrame turns that state
 * into motion. SetTarget and FollowCamera switch between copying a station's rotation and looking
 * at a moving object.
 */
#include "presentation/camera_controller.h"

#include <algorithm>

#include "platform/world.h"
#include "presentation/comfort.h"

const pf::HandlerTable* CameraController::Handlers() const {
  return pf::RegisteredTable<CameraController>([] {
    pf::HandlerTable t;
    t.Add("SetTarget", &CameraController::SetTarget)
        .Add("SetHitFOV", &CameraController::SetHitFOV)
        .Add("SetNoramlFOV", &CameraController::SetNoramlFOV)
        .Add("SetCameraFOV", &CameraController::SetCameraFOV);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(CameraController);

void CameraController::OnFirstFrame() { myCamera = object().GetComponent<pf::Camera>(); }

void CameraController::SetTarget(bool player) {
  IsFollow = false;
  currentOffeset = {};
  target = player ? PlayerTarget : AITarget;
}

void CameraController::FollowCamera(pf::Object& temp) {
  target = &temp;
  IsFollow = true;
  speed = 3;
  // The offset is added in world axes, so the camera keeps to the same side however the followed
  // object turns.
  currentOffeset = {-10, 10, 0};
}

void CameraController::OnAfterFrame() {
  pf::Object* goal = target.Get();
  if (!goal) return;
  float dt = world().time().deltaTime;
  // Reduced motion: the view barely widens on a hit and the glides between
  // stations take a third of the time, so the scene sways far less.
  bool calm = comfort::ReducedMotion(world().store());
  // A hit's 100 becomes 60 + 40 * 0.15 = 66 in calm mode.
  float fov = calm ? 60 + (currentFOV - 60) * kCalmWidening : currentFOV;
  // The tripled step could pass 1 on a slow frame, hence the cap: at speed 2 and dt 0.2 it would
  // be 1.2.
  float glide = calm ? std::min(1.0f, dt * speed * kCalmGlide) : dt * speed;
  if (myCamera) myCamera->fieldOfView = pf::Lerp(myCamera->fieldOfView, fov, dt * speed * 4);
  pf::Transform& t = transform();
  t.SetPosition(pf::Lerp(t.position(), goal->transform().position() + currentOffeset, glide));
  if (IsFollow) {
    // Aiming comes after the move, so the view is centred from the new position.
    t.LookAt(goal->transform().position());
  } else {
    t.SetRotation(pf::Slerp(t.rotation(), goal->transform().rotation(), glide));
  }
}

const pf::HandlerTable* CutSceneCamera::Handlers() const {
  return pf::RegisteredTable<CutSceneCamera>([] {
    pf::HandlerTable t;
    t.Add("ActivateEffect", &CutSceneCamera::ActivateEffect);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(CutSceneCamera);

void CutSceneCamera::OnFirstFrame() {
  if (effect) Invoke("ActivateEffect", 1);
}

void CutSceneCamera::ActivateEffect() {
  if (effect) effect->SetActive(true);
}

void CutSceneCamera::OnFrame() {
  auto* cam = object().GetComponent<pf::Camera>();
  // The test comes before the subtraction, so the last step may end slightly under 10; at speed
  // 10, going from 60 to 10 takes 5 seconds.
  if (cam && cam->fieldOfView > 10) cam->fieldOfView -= speed * world().time().deltaTime;
}
