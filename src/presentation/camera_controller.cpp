#include "presentation/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
  float fov = calm ? 60 + (currentFOV - 60) * kCalmWidening : currentFOV;
  float glide = calm ? std::min(1.0f, dt * speed * kCalmGlide) : dt * speed;
  if (myCamera) myCamera->fieldOfView = pf::Lerp(myCamera->fieldOfView, fov, dt * speed * 4);
  pf::Transform& t = transform();
  if (IsFollow) {
    t.SetPosition(pf::Lerp(t.position(), goal->transform().position() + currentOffeset, glide));
    t.LookAt(goal->transform().position());
    return;
  }
  GlideAroundTheRing(goal->transform(), glide);
}

// From one station to the other the camera circles the ring, closing the same share of the gap
// each frame in angle, distance and height as a straight glide would in position: the straight
// line from corner to corner crossed the fighters' heads, and the turn halfway along it looked at
// an empty corner. It looks all the while at the point its goal station looks at, the fighters.
void CameraController::GlideAroundTheRing(const pf::Transform& station, float glide) {
  pf::Transform& t = transform();
  const pf::Vec3 from = t.position(), to = station.position() + currentOffeset;
  const float a0 = std::atan2(from.x, from.z), a1 = std::atan2(to.x, to.z);
  float turn = a1 - a0;
  if (turn > std::numbers::pi_v<float>) turn -= 2 * std::numbers::pi_v<float>;
  if (turn < -std::numbers::pi_v<float>) turn += 2 * std::numbers::pi_v<float>;
  const float r0 = std::hypot(from.x, from.z), r1 = std::hypot(to.x, to.z);
  const float a = a0 + turn * glide, r = r0 + (r1 - r0) * glide;
  const pf::Vec3 at = glide >= 1 ? to : pf::Vec3{r * std::sin(a), from.y + (to.y - from.y) * glide, r * std::cos(a)};
  t.SetPosition(at);

  // The point looked at glides too, from where the camera looks now to where the station does.
  const pf::Vec3 forward = station.forward();
  const pf::Vec3 focus = to + forward * std::max(0.0f, pf::Dot(pf::Vec3{} - to, forward));
  const pf::Vec3 seen = from + t.forward() * pf::Distance(from, focus);
  const pf::Vec3 look = pf::Lerp(seen, focus, glide) - at;
  t.SetRotation(pf::Length(look) > 1e-3f ? pf::Quat::LookRotation(look) : station.rotation());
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
